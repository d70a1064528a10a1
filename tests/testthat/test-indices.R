# The indices through .C: the worked values the C++ tests share
# (tests/cases/worked_values.csv), the "ZERO VARIANCE" line, and agreement
# with the formulas computed in R.

# One determinant or Lr index; `...` is the ninth argument (r or lambda).
index_of <- function(name, x, labels, ids, sizes, ...) {
  x <- as.matrix(x)
  native(name, nrow(x), ncol(x), length(ids), as.double(x), as.integer(labels),
         as.integer(ids), as.integer(sizes), value = 0, ...)$value
}

split_of <- function(name, x, codes, sizes) {
  x <- as.matrix(x)
  native(name, nrow(x), ncol(x), length(sizes), as.double(x), as.integer(codes),
         as.integer(sizes), value = 0)$value
}

iris_x <- as.matrix(iris[, 1:4])
iris_labels <- as.integer(iris$Species)

# Unequal groups labelled 4, 9, 2: the id table does not end in g, so the
# library looks every label up.
set.seed(20240611)
random_ids <- c(4L, 9L, 2L)
random_labels <- sample(rep(random_ids, c(15, 30, 45)))
random_x <- matrix(rnorm(90 * 3), 90) + outer(match(random_labels, random_ids), c(0.6, 0.2, 0))
random_sizes <- tabulate(match(random_labels, random_ids), 3)

test_that("the Lr index with r = 2 takes pow's squares, not the products", {
  # GNU libm's pow(d, 2) for d = 0x1.8000000000003p+1 is one unit below d * d
  # (the exact square lies a hair above a midpoint); R's own d^2 is d * d,
  # so these values are recorded ones. Groups (0, 2d) and (v): the group
  # mean is d, and both within terms are that square.
  skip_if_not(grepl("linux-gnu", R.version$os), "the values are GNU libm's pow")
  d <- as.numeric("0x1.8000000000003p+1")
  lr <- function(v) index_of("discriminant3", c(0, 2 * d, v), c(1, 1, 2), 1:2, c(2, 1), 2L)
  expect_identical(lr(0), as.numeric("0x1.279a74590331dp-1"))
  expect_identical(lr(10), as.numeric("0x1.58dedd1283b9ep+0"))
  expect_identical(lr(-7), as.numeric("0x1.ecac173f0552dp+0"))
})

test_that("the PDA index is the LDA index at lambda 0 and 0 at lambda 1", {
  for (d in list(list(iris_x, iris_labels, 1:3, c(50, 50, 50)),
                 list(random_x, random_labels, random_ids, random_sizes))) {
    lda <- do.call(index_of, c("discriminant1", d))
    expect_identical(do.call(index_of, c("pda", d, 0)), lda)
    expect_identical(do.call(index_of, c("pda", d, 1)), 0)
  }
})

test_that("scaled LDA, Lr and PDA agree with their formulas", {
  cases <- list(iris = list(iris_x, iris_labels, 1:3, c(50L, 50L, 50L)),
                random = list(random_x, random_labels, random_ids, random_sizes))
  for (name in names(cases)) {
    d <- cases[[name]]
    x <- d[[1]]; labels <- d[[2]]; ids <- d[[3]]; sizes <- d[[4]]
    expect_equal(index_of("discriminant2", x, labels, ids, sizes),
                 det_index(x, labels, "lda_scaled", ids = ids),
                 tolerance = tol_det(x, labels, "lda_scaled"), label = name)
    for (r in 1:3)
      expect_equal(index_of("discriminant3", x, labels, ids, sizes, r),
                   lr_formula(x, labels, r, ids), tolerance = tol_lr(x),
                   label = paste(name, "r =", r))
    for (lambda in c(0.1, 0.5, 0.9))
      expect_equal(index_of("pda", x, labels, ids, sizes, lambda),
                   det_index(x, labels, "pda", lambda, ids),
                   tolerance = tol_det(x, labels, "pda", lambda),
                   label = paste(name, "lambda =", lambda))
  }
})

test_that("a vanished denominator writes ZERO VARIANCE to R's console and the value 0", {
  # A constant column: no total scatter, and for the Lr index no within part.
  constant <- list(4L, 1L, 2L, rep(3, 4), c(1L, 1L, 2L, 2L), 1:2, c(2L, 2L), value = 0)
  calls <- list(
    scaled = c("discriminant2", constant),
    lr = c("discriminant3", constant, 2L),
    pda = c("pda", constant, 0),
    lr_empty = list("discriminant3", 0L, 1L, 1L, double(0), integer(0), 1L, 0L,
                    value = 0, 1L))
  for (name in names(calls)) {
    said <- capture.output(out <- do.call(native, calls[[name]]))
    expect_identical(said, "ZERO VARIANCE", label = name)
    expect_identical(out$value, 0, label = name)
  }
})

test_that("every index has the worked values of tests/cases/worked_values.csv", {
  numbers <- function(s) as.numeric(strsplit(s, " ", fixed = TRUE)[[1]])
  for (k in seq_len(nrow(cases <- worked_values()))) {
    row <- cases[k, ]
    split <- row$entry %in% c("cartgini", "cartentropy")
    counts <- as.integer(c(row$n, row$p, row$g))
    x <- numbers(row$x)
    labels <- as.integer(numbers(row$labels))
    sizes <- as.integer(numbers(row$sizes))
    value <- if (split) {
      native(row$entry, counts[1], counts[2], counts[3], x, labels, sizes, value = 0)$value
    } else {
      ninth <- if (row$entry == "discriminant3") list(as.integer(row$parameter)) else
        if (row$entry == "pda") list(as.numeric(row$parameter)) else list()
      do.call(native, c(list(row$entry, counts[1], counts[2], counts[3], x, labels,
                             as.integer(numbers(row$ids)), sizes, value = 0), ninth))$value
    }
    expected <- as.numeric(row$value)
    allowed <- as.numeric(row$roundings) * 2^-53
    if (is.nan(expected)) {
      expect_true(is.nan(value), label = row$case)
    } else if (allowed == 0) {
      expect_identical(value, expected, label = row$case)
    } else {
      expect_lte(abs(value - expected), allowed, label = row$case)
    }
  }
})

test_that("Gini and entropy rate four equal values as the sort leaves their codes", {
  alternating <- 1 - (0.75 * log(3) - 0.5 * log(2)) / log(2)
  both <- function(x, codes, sizes) {
    c(split_of("cartgini", x, codes, sizes), split_of("cartentropy", x, codes, sizes))
  }
  # Four equal values leave the sort with codes 1, 2, 1, 2 below the cuts.
  expect_equal(both(rep(5, 4), c(1, 1, 2, 2), c(2, 2)), c(2 / 3, alternating),
               tolerance = tol_ops(16))
})

test_that("the split indices write nothing on a constant column", {
  for (name in c("cartgini", "cartentropy")) {
    said <- capture.output(v <- native(name, 4L, 1L, 2L, rep(3, 4), c(1L, 1L, 2L, 2L), c(2L, 2L),
                                  value = 0))
    expect_identical(said, character(0), label = name)
  }
})

test_that("Gini and entropy indices rate the best cut of the worst column", {
  set.seed(7)
  codes <- sample(rep(1:3, c(20, 30, 40)))
  # Column 1 separates well, column 3 not at all; no ties.
  x <- matrix(rnorm(90 * 3), 90) + outer(codes, c(2, 0.7, 0))
  sizes <- tabulate(codes, 3)
  # Each impurity is a sum over 3 groups of a few operations.
  expect_equal(split_of("cartgini", x, codes, sizes),
               1 - best_impurity(x, codes, 3, "gini"), tolerance = tol_ops(32))
  expect_equal(split_of("cartentropy", x, codes, sizes),
               1 - best_impurity(x, codes, 3, "entropy") / log(3), tolerance = tol_ops(32))
  # The well-separating column alone rates higher than all three together.
  expect_gt(split_of("cartgini", x[, 1], codes, sizes), split_of("cartgini", x, codes, sizes))
})

test_that("pp_index rates the split indices over the cuts between distinct values only", {
  # Cuts between equal values, whose side depends on where the sorts leave
  # the tied rows, made the value depend on the row order and the class
  # names; pp_index() rates only the cuts a threshold makes, on one thread
  # and on several, and the exported functions keep every position.
  x <- matrix(c(0, 0, 0, 0, 0, 1, 1, 0))
  cl <- factor(c("b", "b", "b", "b", "a", "b", "b", "a"))
  r_iris <- round(iris[, 1:4])
  cases <- list(
    list(what = "tied rows", x = x, class = cl),
    list(what = "rows reversed", x = x[8:1, , drop = FALSE], class = cl[8:1]),
    list(what = "levels swapped", x = x, class = factor(cl, levels = c("b", "a"))),
    list(what = "constant column", x = matrix(1, 8), class = factor(rep(c("a", "b"), 4))),
    list(what = "iris", x = iris[, 1:4], class = iris$Species),
    list(what = "iris and a constant column", x = cbind(iris[, 1:4], k = 1),
         class = iris$Species),
    list(what = "round(iris)", x = r_iris, class = iris$Species),
    list(what = "round(iris), classes renamed", x = r_iris,
         class = factor(iris$Species, labels = c("z", "y", "x"))),
    list(what = "round(iris), levels reversed", x = r_iris,
         class = factor(iris$Species, levels = rev(levels(iris$Species)))))
  values <- list()
  for (case in cases) for (index in c("gini", "entropy")) {
    expected <- threshold_index(case$x, case$class, index)
    for (threads in c(1L, 3L)) {
      v <- pp_index(case$x, case$class, index = index, threads = threads)
      # A few operations per class and cut.
      expect_equal(v, expected, tolerance = tol_ops(64),
                   info = paste(case$what, index, threads))
    }
    values[[paste(case$what, index)]] <- v
  }
  expect_equal(values[["tied rows gini"]], 2 / 3, tolerance = tol_ops(16))
  expect_identical(values[["constant column gini"]], 0.5)
  # The constant column is the worst a column can be: the whole set.
  expect_equal(values[["iris and a constant column gini"]], 1 / 3, tolerance = tol_ops(16))
  for (index in c("gini", "entropy"))
    expect_equal(values[[paste("round(iris), classes renamed", index)]],
                 values[[paste("round(iris)", index)]], tolerance = tol_ops(64))
  # The exported function rates every position of its sort, ties included.
  codes <- as.integer(cl)
  expect_equal(split_of("cartgini", x, codes, tabulate(codes)), 5 / 6, tolerance = tol_ops(16))
  expect_equal(split_of("cartgini", x[8:1], codes[8:1], tabulate(codes)), 0.75,
               tolerance = tol_ops(16))
})

# The R layer's table of indices against the library's public header: the same
# names with the same codes, and each name rating as the header's entry point
# of its code does (untied columns, where every cut lies between distinct
# values and the split indices of pp_index() are those of the entry points).
test_that("the table of indices agrees with the header's names, codes and entry points", {
  header <- readLines(system.file("include", "quorvik.h", package = "quorvik"))
  enum <- regmatches(header, regexec("^\\s*(QUORVIK_[A-Z_]+) = ([0-9]+),?", header))
  enum <- do.call(rbind, enum[lengths(enum) == 3L])
  codes <- stats::setNames(as.integer(enum[, 3L]), enum[, 2L])
  rows <- regmatches(header, regexec('X\\("([a-z_]+)", (QUORVIK_[A-Z_]+), ([a-z0-9]+)\\)', header))
  rows <- do.call(rbind, rows[lengths(rows) == 4L])
  table <- quorvik:::.indices
  indices <- rows[rows[, 3L] %in% names(codes) & !startsWith(rows[, 4L], "optimize"), ,
                  drop = FALSE]
  expect_setequal(indices[, 2L], table$name)
  expect_identical(table$code, unname(codes[indices[match(table$name, indices[, 2L]), 3L]]))
  x <- random_x
  codes_of <- match(random_labels, random_ids)
  entry <- stats::setNames(indices[, 4L], indices[, 2L])
  for (name in table$name) {
    setting <- switch(name, lr = list(1L), pda = list(0.1), list())
    native_value <- if (table$family[table$name == name] == "split")
      split_of(entry[[name]], x, codes_of, random_sizes)
    else do.call(index_of, c(entry[[name]], list(x, codes_of, 1:3, random_sizes), setting))
    expect_equal(pp_index(x, codes_of, index = name), native_value, tolerance = 1e-12,
                 info = name)
  }
})
