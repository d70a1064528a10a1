# Scaled LDA, Lr, PDA and split-impurity indices through .C: worked values,
# the "ZERO VARIANCE" line, and agreement with the formulas computed in R.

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

# Group means (one row per id), their deviations from the overall means, and
# the observations' deviations from their group means.
class_parts <- function(x, labels, ids) {
  x <- as.matrix(x)
  code <- match(labels, ids)
  sizes <- tabulate(code, length(ids))
  means <- rowsum(x, code, reorder = TRUE) / sizes
  list(sizes = sizes, between = sweep(means, 2, colMeans(x)),
       within = x - means[code, , drop = FALSE], code = code)
}

scaled_lda_formula <- function(x, labels, ids) {
  d <- class_parts(x, labels, ids)
  w2 <- Reduce(`+`, lapply(seq_along(ids), function(c) {
    crossprod(d$within[d$code == c, , drop = FALSE]) / d$sizes[c]
  }))
  b2 <- crossprod(d$between)
  1 - det(w2) / det(w2 + b2)
}

pda_formula <- function(x, labels, ids, lambda) {
  d <- class_parts(x, labels, ids)
  w <- crossprod(d$within)
  b <- crossprod(d$between * sqrt(d$sizes))
  penalty <- diag(nrow(as.matrix(x)) * lambda, ncol(w))
  1 - det((1 - lambda) * w + penalty) / det((1 - lambda) * (w + b) + penalty)
}

lr_formula <- function(x, labels, ids, r) {
  d <- class_parts(x, labels, ids)
  sum(d$sizes * abs(d$between)^r)^(1 / r) / sum(abs(d$within)^r)^(1 / r)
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

test_that("the scaled LDA index has its worked values", {
  expect_identical(index_of("discriminant2", c(1, 2, 4, 5), c(1, 1, 2, 2), 1:2, c(2, 2)), 0.9)
  expect_equal(index_of("discriminant2", c(1, 2, 3, 7), c(1, 1, 1, 2), 1:2, c(3, 1)),
               1 - (2 / 3) / (2 / 3 + 15.625), tolerance = 1e-15)
  # An empty third group adds o^2 = 9 to B2 but nothing to the LDA index.
  expect_identical(index_of("discriminant2", c(1, 2, 4, 5), c(1, 1, 2, 2), 1:3, c(2, 2, 0)),
                   1 - 0.5 / 14)
  expect_identical(index_of("discriminant1", c(1, 2, 4, 5), c(1, 1, 2, 2), 1:3, c(2, 2, 0)), 0.9)
})

test_that("the Lr index has its worked values", {
  lr <- function(r) index_of("discriminant3", c(1, 2, 3, 7), c(1, 1, 1, 2), 1:2, c(3, 1), r)
  expect_identical(lr(1L), 3.75)
  expect_equal(lr(2L), sqrt(18.75) / sqrt(2), tolerance = 1e-15)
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
                 scaled_lda_formula(x, labels, ids), tolerance = 1e-12, label = name)
    for (r in 1:3)
      expect_equal(index_of("discriminant3", x, labels, ids, sizes, r),
                   lr_formula(x, labels, ids, r), tolerance = 1e-12,
                   label = paste(name, "r =", r))
    for (lambda in c(0.1, 0.5, 0.9))
      expect_equal(index_of("pda", x, labels, ids, sizes, lambda),
                   pda_formula(x, labels, ids, lambda), tolerance = 1e-12,
                   label = paste(name, "lambda =", lambda))
  }
})

test_that("a vanished denominator writes ZERO VARIANCE and the value 0", {
  constant <- 'rep(3, 4), c(1L, 1L, 2L, 2L), 1:2, c(2L, 2L), value = 0'
  calls <- c(
    scaled = sprintf('.C("discriminant2", 4L, 1L, 2L, %s, PACKAGE = "quorvik")', constant),
    lr = sprintf('.C("discriminant3", 4L, 1L, 2L, %s, 2L, PACKAGE = "quorvik")', constant),
    pda = sprintf('.C("pda", 4L, 1L, 2L, %s, 0, PACKAGE = "quorvik")', constant),
    lr_empty = paste('.C("discriminant3", 0L, 1L, 1L, double(0), integer(0), 1L, 0L,',
                     'value = 0, 1L, PACKAGE = "quorvik")'))
  for (name in names(calls)) {
    out <- stdout_of(sprintf('library(quorvik); cat(sprintf("value %%.17g\\n", %s$value))',
                             calls[[name]]))
    expect_true("ZERO VARIANCE" %in% out, label = name)
    expect_true("value 0" %in% out, label = name)
  }
})

test_that("Gini and entropy indices have their worked values", {
  alternating <- 1 - (0.75 * log(3) - 0.5 * log(2)) / log(2)
  both <- function(x, codes, sizes)
    c(split_of("cartgini", x, codes, sizes), split_of("cartentropy", x, codes, sizes))
  expect_identical(both(c(0.1, 0.2, 0.3, 0.4), c(1, 1, 2, 2), c(2, 2)), c(1, 1))
  expect_equal(both(c(0.1, 0.2, 0.3, 0.4), c(1, 2, 1, 2), c(2, 2)), c(2 / 3, alternating),
               tolerance = 1e-15)
  expect_identical(both(cbind(c(2, 3, 4, 1), 1:4), c(1, 1, 1, 2), c(3, 1)), c(1, 1))
  # Four equal values leave the sort with codes 1, 2, 1, 2 below the cuts.
  expect_equal(both(rep(5, 4), c(1, 1, 2, 2), c(2, 2)), c(2 / 3, alternating),
               tolerance = 1e-15)
  g1 <- both(c(0.3, 0.1, 0.4, 0.2), c(1, 1, 1, 1), 4)
  expect_identical(g1[1], 1)
  expect_true(is.nan(g1[2]))
})

test_that("the split indices write nothing on a constant column", {
  for (name in c("cartgini", "cartentropy")) {
    out <- stdout_of(sprintf(paste(
      'library(quorvik); v <- .C("%s", 4L, 1L, 2L, rep(3, 4), c(1L, 1L, 2L, 2L),',
      'c(2L, 2L), value = 0, PACKAGE = "quorvik")$value; cat("done\\n")'), name))
    expect_identical(out, "done", label = name)
  }
})

# The lowest weighted impurity over all cuts of a column, and the whole set,
# computed from the sorted codes; the worst column rates the data.
best_impurity <- function(x, codes, g, impurity) {
  n <- nrow(x)
  sizes <- tabulate(codes, g)
  k <- seq_len(n - 1)
  per_column <- apply(x, 2, function(v) {
    left <- apply(outer(codes[order(v)], seq_len(g), "=="), 2, cumsum)[k, , drop = FALSE]
    right <- matrix(sizes, n - 1, g, byrow = TRUE) - left
    cuts <- k / n * impurity(left / k) + (n - k) / n * impurity(right / (n - k))
    min(impurity(matrix(sizes / n, 1)), cuts)
  })
  max(per_column)
}
gini_impurity <- function(p) 1 - rowSums(p^2)
entropy_impurity <- function(p) -rowSums(ifelse(p > 0, p * log(p), 0))

test_that("Gini and entropy indices rate the best cut of the worst column", {
  set.seed(7)
  codes <- sample(rep(1:3, c(20, 30, 40)))
  # Column 1 separates well, column 3 not at all; no ties.
  x <- matrix(rnorm(90 * 3), 90) + outer(codes, c(2, 0.7, 0))
  sizes <- tabulate(codes, 3)
  expect_equal(split_of("cartgini", x, codes, sizes),
               1 - best_impurity(x, codes, 3, gini_impurity), tolerance = 1e-12)
  expect_equal(split_of("cartentropy", x, codes, sizes),
               1 - best_impurity(x, codes, 3, entropy_impurity) / log(3), tolerance = 1e-12)
  # The well-separating column alone rates higher than all three together.
  expect_gt(split_of("cartgini", x[, 1], codes, sizes), split_of("cartgini", x, codes, sizes))
})
