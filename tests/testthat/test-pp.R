# The R functions users call: argument checks, the result object and its
# methods, and agreement with the native entry points.

x4 <- iris[, 1:4]
sp <- iris$Species
# Classes of unequal sizes (50, 20, 35).
uneven_rows <- c(1:50, 51:70, 101:135)

test_that("bad arguments stop in R with a message naming the argument", {
  df_chr <- data.frame(a = 1:4, b = letters[1:4])
  with_na <- as.matrix(x4); with_na[3, 2] <- NA
  with_inf <- as.matrix(x4); with_inf[5, 1] <- Inf
  dependent <- cbind(as.matrix(x4), sum = rowSums(x4))
  constant <- cbind(as.matrix(x4[, 1:2]), one = 1)
  cases <- list(
    list(quote(pp_index(df_chr, c(1, 1, 2, 2))),
         "`x` must have numeric columns only; not numeric: b"),
    list(quote(pp_index(letters, sp)), "`x` must be a numeric matrix"),
    list(quote(pp_index(with_na, sp, na.action = na.fail)),
         "`x` must hold finite values only; row 3, column 2 (Sepal.Width) is NA"),
    list(quote(pp_index(with_inf, sp)),
         "`x` must hold finite values only; row 5, column 1 (Sepal.Length) is Inf"),
    list(quote(pp_index(x4[1, ], sp[1])), "`x` must have at least two rows"),
    list(quote(pp_index(x4, sp[-1])), "`class` must have one entry per row of `x` (150), not 149"),
    list(quote(pp_index(x4, replace(sp, 7, NA), na.action = na.fail)),
         "`class` must not contain NA"),
    list(quote(pp_index(x4, rep("a", 150))), "`class` must have at least two different classes"),
    list(quote(pp_index(x4, as.list(sp))),
         "`class` must be a factor, character, integer or logical"),
    list(quote(pp_index(x4, sp, index = "ldx")), "`index` must be one of \"lda\""),
    list(quote(pp_optimize(x4, sp, index = "ld")),
         "`index = \"ld\"` is ambiguous: it begins \"lda\", \"lda_scaled\"."),
    list(quote(pp_index(x4, sp, r = 0)), "`r` must be a whole number from 1 to 100"),
    list(quote(pp_index(x4, sp, r = 1.5)), "`r` must be a whole number from 1 to 100"),
    list(quote(pp_index(x4, sp, lambda = 1)), "`lambda` must be a number in [0, 1)"),
    list(quote(pp_index(x4, sp, lambda = -0.1)), "`lambda` must be a number in [0, 1)"),
    list(quote(pp_optimize(x4, sp, q = 0)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimize(x4, sp, q = 5)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimize(x4, sp, q = 1.5)), "`q` must be a whole number"),
    list(quote(pp_optimize(dependent, sp, q = 5)),
         paste0("`x` has rank 4 once centred, below `q` = 5: ",
                "every projection would have a column without variance (`")),
    list(quote(pp_optimize(constant, sp, q = 3, index = "lda_scaled")),
         "`x` has rank 2 once centred, below `q` = 3"),
    list(quote(pp_optimize(x4, sp, search = "walk")), "`search` must be one of \"cooling\""),
    list(quote(pp_optimize(x4, sp, energy = Inf)),
         "`energy` must be a finite, non-negative number"),
    list(quote(pp_optimize(x4, sp, lambda = 2)), "`lambda` must be a number in [0, 1)")
  )
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})

test_that("the checks made in the class pass keep the order, messages and warnings of the checks", {
  x <- as.matrix(x4)
  with_inf <- replace(x, cbind(4, 3), Inf)
  inf <- "`x` must hold finite values only; row 4, column 3 (Petal.Length) is Inf."
  single <- replace(as.integer(sp), 1, 9L)
  # A value of x is named before anything wrong with the classes, and
  # before their warnings.
  for (cl in list(replace(sp, 2, NA), sp[-1], single, rep("a", 150)))
    expect_error(expect_no_warning(pp_index(with_inf, cl, na.action = na.fail)), inf,
                 fixed = TRUE)
  expect_error(pp_optimize(with_inf, sp, q = 0), inf, fixed = TRUE)
  # NaN is missing: the default na.action drops its row.
  expect_identical(pp_index(replace(x, cbind(7, 1), NaN), sp), pp_index(x[-7, ], sp[-7]))
  # Finite values whose class sums overflow are no missing values.
  expect_equal(pp_index(x * 1e306, sp), pp_index(x, sp), tolerance = 1e-12)
  # A class warning comes once; a factor's unused levels are dropped.
  said <- character(0)
  withCallingHandlers(pp_index(x, single), warning = function(w) {
    said <<- c(said, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_identical(said, "Class \"9\" has a single row: its within-class scatter is zero.")
  f <- factor(sp, levels = c("setosa", "none", "versicolor", "virginica"))
  expect_identical(pp_optimize(x, f, q = 2)$levels, levels(sp))
  # The pass is the one the rows' data carry on.
  d <- quorvik:::prepare_rows(x, sp, stats::na.omit)
  expect_identical(quorvik:::rows_data(d)$cache, d$cache)
  expect_identical(quorvik:::class_pass(quorvik:::rows_data(d)),
                   quorvik:::class_sums(x, d$codes, d$sizes))
})

test_that("tuning values that would switch a search off are refused with their range", {
  temperature <- "`temperature` must be a number in (0.001, 10000]."
  decay <- "`decay` must be a number in (0, 1)."
  r <- "`r` must be a whole number from 1 to 100."
  restarts <- "`restarts` must be a whole number from 1 to 1000."
  energy <- "`energy` must be a finite, non-negative number."
  cases <- list(
    # No pass at all (the cooling search stops at 0.001) ...
    list(temperature = 0), list(temperature = 0.001), list(temperature = -1),
    # ... or steps that overflow the single-precision orthonormalisation and
    # a cooling that cannot end before the 500000-pass limit.
    list(temperature = 1e300), list(temperature = 10001), list(temperature = Inf),
    list(temperature = NaN), list(temperature = "1"),
    # A decay of 1 or more never cools or grows the temperature; 0 or less
    # ends a search after one pass.
    list(decay = 0), list(decay = 1), list(decay = 2), list(decay = -0.5),
    list(decay = NA_real_), list(decay = c(0.9, 0.99)),
    list(cooling = 2),
    # r so large that the r-th powers overflow and the index is NaN.
    list(r = 1e9), list(r = 101), list(r = 0),
    list(restarts = 1e9), list(restarts = 1001),
    list(energy = -1), list(energy = Inf))
  for (case in cases) {
    name <- names(case)
    expected <- switch(name, cooling = , decay = decay, temperature = temperature,
                       r = r, restarts = restarts, energy = energy)
    expect_error(suppressWarnings(do.call(pp_optimize, c(list(x4, sp), case))),
                 expected, fixed = TRUE, info = deparse(case))
  }
  expect_error(pp_index(x4, sp, "lr", r = 1e9), r, fixed = TRUE)
  # The edges of the ranges are searches.
  set.seed(1)
  for (case in list(list(temperature = 0.0011), list(temperature = 1e4),
                    list(decay = 1e-9), list(decay = 1 - 1e-9, search = "cooling"),
                    list(r = 100, index = "lr"), list(energy = 0)))
    # r = 100 rates many candidates by a vanished within-class part, with
    # the warning that says so.
    expect_s3_class(suppressWarnings(do.call(pp_optimize, c(list(x4, sp, restarts = 1), case))),
                    "pp_projection")
})

test_that("`cooling =` still sets the decay, with a deprecation warning", {
  set.seed(3)
  expect_warning(old <- pp_optimize(x4, sp, search = "cooling", cooling = 0.9, restarts = 1),
                 "`cooling` is deprecated; use `decay`", fixed = TRUE)
  set.seed(3)
  new <- pp_optimize(x4, sp, search = "cooling", decay = 0.9, restarts = 1)
  expect_identical(old[c("projection", "index_value", "tuning")],
                   new[c("projection", "index_value", "tuning")])
  expect_identical(new$tuning$decay, 0.9)
})

test_that("`control =` gives the tuning arguments by name, checked as the arguments are", {
  set.seed(3)
  listed <- pp_optimize(x4, sp, index = "gini",
                        control = list(search = "cooling", decay = 0.9, restarts = 2, threads = 1))
  set.seed(3)
  given <- pp_optimize(x4, sp, index = "gini", search = "cooling", decay = 0.9, restarts = 2,
                       threads = 1)
  expect_identical(listed[c("projection", "index_value", "search", "restart_values", "tuning")],
                   given[c("projection", "index_value", "search", "restart_values", "tuning")])
  bad <- list(
    list(control = list(q = 2), "`control` has `q`; it takes `search`"),
    list(control = list(decay = 0.9), decay = 0.9, "`decay` given both as an argument"),
    list(control = list(0.9), "`control` must be a list of named"),
    list(control = list(decay = 2), "`decay`"))
  for (case in bad) {
    message <- case[[length(case)]]
    expect_error(do.call(pp_optimize, c(list(x4, sp), case[-length(case)])), message,
                 fixed = TRUE)
  }
})

test_that("a class of a single row is taken, with a warning that its scatter is zero", {
  one <- factor(c("solo", as.character(sp[-1])))
  expect_warning(v <- pp_index(x4, one, "gini"),
                 "Class \"solo\" has a single row: its within-class scatter is zero.",
                 fixed = TRUE)
  expect_true(is.finite(v))
  many <- as.character(sp)
  many[1:7] <- letters[1:7]
  expect_warning(pp_index(x4, many, "gini"),
                 "Classes \"a\", \"b\", \"c\", \"d\", \"e\", ... have a single row each",
                 fixed = TRUE)
  expect_no_warning(pp_index(x4, sp, "gini"))
})

test_that("the R method codes select the index of their name", {
  # A plain search (on x as given, unpolished) rates with the native code of
  # its index; pp_index() rates with the index entry of the same name. Unequal
  # classes tell the LDA index from the scaled one.
  x <- x4[uneven_rows, ]; cls <- sp[uneven_rows]
  for (index in c("lda", "lda_scaled", "lr", "pda", "gini", "entropy")) {
    set.seed(9)
    fit <- pp_optimize(x, cls, index, q = 2, search = "cooling", lambda = 0.3, restarts = 1,
                       scale = FALSE, refine = FALSE)
    expect_identical(fit$index_value,
                     pp_index(project_in_order(x, coef(fit)), cls, index, lambda = 0.3),
                     info = index)
  }
})

test_that("a split index reports the rating of the projection it returns", {
  # On unscaled data too, where the data searched are the data given: the
  # value is pp_index() of the data through the returned projection, not the
  # search's own rating of its own product.
  for (index in c("gini", "entropy")) {
    set.seed(4)
    fit <- pp_optimize(x4, sp, index, q = 2, search = "cooling", decay = 0.9, restarts = 1,
                       scale = FALSE)
    expect_identical(fit$index_value, pp_index(as.matrix(x4) %*% coef(fit), sp, index),
                     info = index)
  }
})

test_that("classes of every accepted kind code the same groups", {
  lab <- as.character(sp)
  ref <- pp_index(x4, sp)
  expect_identical(pp_index(x4, lab), ref)
  expect_identical(pp_index(x4, as.integer(sp) * 10L), ref)
  expect_identical(pp_index(as.matrix(x4), factor(lab, levels = c(unique(lab), "unused"))), ref)
  two <- iris$Sepal.Length > 5.8
  expect_identical(pp_index(x4, two), pp_index(x4, as.integer(two)))
})

test_that("numbers with many different values as classes give one warning", {
  warned <- function(expr) {
    said <- character(0)
    withCallingHandlers(expr, warning = function(w) {
      said <<- c(said, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    said
  }
  length35 <- paste("The classes are numbers with 35 different values among 150 rows,",
                    "each taken as a class of its own; if they are meant as classes,",
                    "give them as a factor.")
  single <- "have a single row each: their within-class scatter is zero."
  x110 <- as.matrix(x4[1:110, ])
  cases <- list(
    list(quote(pp_optimize(Sepal.Length ~ ., iris)), length35),
    list(quote(pp_index(iris[, 2:4], iris$Sepal.Length)), length35),
    list(quote(pp_optimum(iris[, 2:4], iris$Sepal.Length, index = "pda")), length35),
    # As a factor, as characters, or few numbers for the rows: no warning of
    # numbers, only that of the classes with a single row.
    list(quote(pp_index(iris[, 2:4], factor(iris$Sepal.Length))), single),
    list(quote(pp_index(iris[, 2:4], as.character(iris$Sepal.Length))), single),
    list(quote(pp_index(x4, rep(1:12, length.out = 150))), character(0)),
    # More than 10 values, and more than one for every 10 rows.
    list(quote(pp_index(x110, rep(1:11, 10))), character(0)),
    list(quote(pp_index(x110[-1, ], rep(1:11, 10)[-1])),
         "The classes are numbers with 11 different values among 109 rows"))
  for (case in cases) {
    said <- warned(eval(case[[1]]))
    if (length(case[[2]])) {
      expect_length(said, 1L)
      expect_match(said, case[[2]], fixed = TRUE, all = TRUE, info = deparse(case[[1]]))
    } else {
      expect_identical(said, character(0), info = deparse(case[[1]]))
    }
  }
})

test_that("pp_index equals the native value for every index", {
  # The split indices on untied columns, where only the cuts between
  # distinct values, which pp_index() rates, are the cuts cartgini and
  # cartentropy rate (iris repeats values across species).
  x <- as.matrix(x4); g <- as.integer(sp); sizes <- c(50L, 50L, 50L)
  untied <- x + outer(seq_len(150), 1:4) * 1e-7
  expect_true(all(apply(untied, 2, anyDuplicated) == 0))
  direct <- c(
    lda = native("discriminant1", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0)$v,
    lda_scaled = native("discriminant2", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0)$v,
    lr = native("discriminant3", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0, 2L)$v,
    pda = native("pda", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0, 0.3)$v,
    gini = native("cartgini", 150L, 4L, 3L, untied, g, sizes, v = 0)$v,
    entropy = native("cartentropy", 150L, 4L, 3L, untied, g, sizes, v = 0)$v)
  for (i in names(direct))
    expect_identical(pp_index(if (i %in% c("gini", "entropy")) untied else x4, sp, index = i,
                              r = 2, lambda = 0.3), direct[[i]], info = i)
})

test_that("the caller's objects are left as they were", {
  x <- x4; cls <- sp
  x_copy <- x; cls_copy <- cls
  set.seed(1)
  pp_optimize(x, cls, q = 2, search = "halving")
  pp_index(x, cls, index = "gini")
  expect_identical(x, x_copy)
  expect_identical(cls, cls_copy)
})

test_that("pp_optimize returns a projection object its methods understand", {
  set.seed(42)
  fit <- pp_optimize(x4, sp, q = 2)
  expect_s3_class(fit, "pp_projection")
  a <- coef(fit)
  expect_identical(dimnames(a), list(colnames(x4), c("PP1", "PP2")))
  expect_equal(crossprod(a), diag(2), tolerance = tol_single(4), ignore_attr = TRUE)
  expect_identical(fit$levels, levels(sp))
  # Orthonormal for the standardised variables; the coefficients for the
  # variables as given project the data the same way.
  b <- coef(fit, original = TRUE)
  expect_equal(b, a / apply(x4, 2, sd))
  expect_identical(fit$index_value, pp_index(predict(fit, x4)$x, sp))
  expect_identical(predict(fit)$x, fit$projected)
  expect_equal(predict(fit, x4)$x, as.matrix(x4) %*% b)
  expect_equal(predict(fit, x4[, 4:1])$x, as.matrix(x4) %*% b)  # matched by name
  expect_equal(predict(fit, unname(as.matrix(x4)))$x, as.matrix(x4) %*% b, ignore_attr = TRUE)
  expect_error(predict(fit, x4[, 1:3]), "`newdata` lacks the variables: Petal.Width", fixed = TRUE)
  expect_output(print(fit), "Index value: 0.97")
  png(tmp <- tempfile(fileext = ".png"))
  for (q in 1:3) {
    f <- pp_optimize(x4, sp, q = q, search = "halving")
    expect_identical(plot(f), f)
  }
  dev.off()
  unlink(tmp)
})

test_that("every search is reproducible from set.seed", {
  for (search in c("cooling", "annealing", "halving")) {
    set.seed(7); a <- pp_optimize(x4, sp, q = 2, search = search)
    set.seed(7); b <- pp_optimize(x4, sp, q = 2, search = search)
    expect_identical(coef(a), coef(b), info = search)
    expect_identical(a$index_value, b$index_value, info = search)
  }
})
