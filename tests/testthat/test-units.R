# The units of the data through the R functions: the same value in any units
# for every index but PDA, NA with a warning that says why where a value
# cannot be computed, and the rank and integer64 messages.

x4 <- as.matrix(iris[, 1:4])
sp <- iris$Species
unit_free <- c("lda", "lda_scaled", "lr", "gini", "entropy")

# The tolerance of an index of data scaled by a decimal factor: the scaled
# data are rounded, each datum by half an ulp, and the index moves with them
# as it moves with the rounding of its own sums.
tol_units <- function(index, x = x4, cls = sp) {
  switch(index, lda = , lda_scaled = 2 * tol_det(x, cls, index),
         lr = 2 * tol_lr(x), gini = , entropy = 0)
}

test_that("pp_index gives the same value in any units, from 1e-150 to 1e150", {
  scales <- 10^seq(-150, 150, by = 25)
  for (index in unit_free) {
    ref <- pp_index(x4, sp, index, r = 2)
    for (s in c(scales, 1 / 100, 1e38))
      expect_equal(pp_index(x4 * s, sp, index, r = 2), ref, tolerance = tol_units(index),
                   info = paste(index, s))
    # A power of two is an exact change of units: not a bit changes.
    for (e in c(-490, -60, -7, 7, 60, 490))
      expect_identical(pp_index(x4 * 2^e, sp, index, r = 2), ref, info = paste(index, e))
  }
})

test_that("pp_optimum gives the same optimum in any units", {
  for (index in c("lda", "lda_scaled")) for (q in 1:2) {
    ref <- pp_optimum(x4, sp, index, q = q)
    for (s in c(1e-150, 1e-4, 1e38, 1e160))
      expect_equal(pp_optimum(x4 * s, sp, index, q = q), ref, tolerance = tol_units(index),
                   info = paste(index, q, s))
  }
})

test_that("pp_index is silent in any units: no ZERO VARIANCE line, no NaN", {
  out <- stdout_of(paste(
    "library(quorvik); x <- as.matrix(iris[, 1:4])",
    "for (s in c(1e-150, 1e-4, 1 / 100, 1e38, 1e150))",
    "  for (i in c('lda', 'lda_scaled', 'lr', 'gini', 'entropy'))",
    "    cat(i, is.finite(pp_index(x * s, iris$Species, i)), '\\n')", sep = "\n"))
  expect_length(out, 25L)
  expect_true(all(grepl(" TRUE $", out)), info = paste(out, collapse = "\n"))
})

test_that("the PDA index keeps the units of its penalty", {
  # n lambda I is in the squared units of the data: scaled data rate
  # differently, and pp_index passes them to the library as they are.
  for (s in c(1 / 100, 100)) {
    direct <- native("pda", 150L, 4L, 3L, x4 * s, as.integer(sp), 1:3, rep(50L, 3),
                     v = 0, 0.1)$v
    expect_identical(pp_index(x4 * s, sp, "pda"), direct)
  }
  expect_gt(abs(pp_index(x4 / 100, sp, "pda") - pp_index(x4, sp, "pda")), 0.1)
})

test_that("pp_optimize finds the same projection in any units", {
  # The split indices without the informed starts (refine = FALSE): those
  # are made in the units of the data and hold their rounding, and on iris
  # one reaches the index's ceiling and is returned with no search (below).
  for (index in unit_free) for (search in c("cooling", "halving")) {
    refine <- !quorvik:::is_split_index(index)
    set.seed(4)
    ref <- pp_optimize(x4, sp, index, q = 2, search = search, r = 2, restarts = 1,
                       refine = refine)
    info <- paste(index, search)
    # Exact changes of units: the same search, bit for bit.
    for (e in c(-400, -20, 20, 400)) {
      set.seed(4)
      fit <- pp_optimize(x4 * 2^e, sp, index, q = 2, search = search, r = 2, restarts = 1,
                         refine = refine)
      expect_identical(fit$projection, ref$projection, info = paste(info, e))
      expect_identical(fit$index_value, ref$index_value, info = paste(info, e))
    }
    # Units the library alone could not search in (a random start with
    # "ZERO VARIANCE", or NaN): the value found is the same.
    for (s in c(1e-300, 1e-150, 1e-4, 1e38, 1e150, 1e300)) {
      set.seed(4)
      fit <- pp_optimize(x4 * s, sp, index, q = 2, search = search, r = 2, restarts = 1,
                         refine = refine)
      expect_equal(fit$index_value, ref$index_value, tolerance = tol_units(index),
                   info = paste(info, s))
      expect_equal(fit$optimum, ref$optimum, tolerance = tol_units(index),
                   info = paste(info, s))
    }
  }
  # A start at the ceiling, returned as it is, holds the rounding of the
  # units it was made in; its value is the ceiling in any units.
  set.seed(4)
  ref <- pp_optimize(x4, sp, "gini", q = 2, search = "cooling", restarts = 1)
  expect_identical(ref$ceiling_stop$searches, 0L)
  for (e in c(-400, 20)) {
    set.seed(4)
    fit <- pp_optimize(x4 * 2^e, sp, "gini", q = 2, search = "cooling", restarts = 1)
    expect_identical(fit$index_value, ref$index_value, info = e)
    expect_equal(fit$projection, ref$projection, tolerance = 1e-4, info = e)
  }
})

test_that("a default call divides by the standard deviations in any units", {
  # Deviations of 1e-300 square to 0 and those of 1e300 to Inf: the
  # divisors are still the standard deviations, and the exact search finds
  # the projection it finds in the units of iris.
  ref <- pp_optimize(x4, sp, q = 2)
  for (s in c(1e-300, 1e-200, 1e200, 1e300)) {
    fit <- expect_silent(pp_optimize(x4 * s, sp, q = 2))
    expect_equal(fit$scale, ref$scale * s, info = s)
    expect_identical(fit$search, "exact")
    expect_equal(fit$projection, ref$projection, tolerance = 1e-10, info = s)
    expect_equal(fit$index_value, ref$index_value, tolerance = 1e-12, info = s)
  }
})

# Columns in units far from each other: four decimal factors from 1e-300
# to 1e300, and iris with a column of subnormal numbers.
apart <- x4 %*% diag(c(1e-300, 1e300, 1, 1e-150))
colnames(apart) <- colnames(x4)
set.seed(11)
tiny <- rnorm(150) * 1e-310
# The same numbers in ordinary units (2^1030 itself is no double).
ordinary <- list(apart = x4, huge = x4, tiny = cbind(x4, tiny = tiny * 2^515 * 2^515))
extreme <- list(apart = apart, huge = x4 * 1e307, tiny = cbind(x4, tiny = tiny))

test_that("pp_index rates columns in units far apart as in ordinary units", {
  # One power of two could not hold them: the checks saw a false "rank 1"
  # (or, with class sums that overflowed, "rank 0"), the split indices
  # rated the small columns as 0.
  for (name in names(extreme)) for (index in c("lda", "lda_scaled", "pda", "gini", "entropy")) {
    info <- paste(name, index)
    lambda <- 0  # the PDA index without penalty is the LDA index
    ref <- pp_index(ordinary[[name]], sp, index, lambda = lambda)
    v <- expect_silent(pp_index(extreme[[name]], sp, index, lambda = lambda))
    expect_equal(v, ref, tolerance = tol_units(if (index == "pda") "lda" else index,
                                               ordinary[[name]]), info = info)
  }
  # The rank checks see through the units: a column that depends on others
  # still does.
  expect_warning(v <- pp_index(cbind(apart, dep = apart[, 2] + apart[, 3]), sp),
                 "`dep` depends linearly on the others", fixed = TRUE)
  expect_identical(v, NA_real_)
  # Lr and PDA depend on each column's units: their value, or NA naming the
  # column whose squares leave the range of doubles.
  expect_equal(pp_index(apart, sp, "lr"), lr_formula(apart, sp, 1), tolerance = tol_lr(apart))
  expect_warning(v <- pp_index(apart, sp, "pda"),
                 "the half range of `Sepal.Width` lies above 2^400", fixed = TRUE)
  expect_identical(v, NA_real_)
})

test_that("a default search of columns in units far apart finds what it finds in ordinary units", {
  # The standardised data are the same up to rounding; the coefficients for
  # the variables as given over- or underflowed (NA/NaN/Inf in .C).
  cases <- expand.grid(data = c("apart", "tiny"), index = c("lda", "lr", "gini"),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    name <- cases$data[i]; index <- cases$index[i]
    info <- paste(name, index)
    # (the Gini index without setosa, where no informed start is at the
    # ceiling and the searches run)
    rows <- if (index == "gini") sp != "setosa" else TRUE
    cls <- droplevels(sp[rows])
    set.seed(i); ref <- pp_optimize(ordinary[[name]][rows, ], cls, index, q = 2, restarts = 1)
    set.seed(i); fit <- expect_silent(pp_optimize(extreme[[name]][rows, ], cls, index, q = 2,
                                                  restarts = 1))
    expect_equal(fit$index_value, ref$index_value, tolerance = 1e-6, info = info)
    expect_equal(fit$projection, ref$projection, tolerance = 1e-4, info = info)
    expect_equal(predict(fit, extreme[[name]][rows, ])$x, fit$projected, info = info)
    expect_true(all(is.finite(fit$projected)), info = info)
  }
  # The default optimum of the PDA index is that of the standardised
  # variables, whatever their units (it was NA for data in units of 1e-200,
  # whose squares underflowed before the division).
  for (s in c(1e-200, 1e200))
    expect_equal(pp_optimum(x4 * s, sp, "pda", q = 2), pp_optimum(x4, sp, "pda", q = 2),
                 tolerance = 1e-12, info = s)
  # scale = FALSE: the variables as given. Columns 2^800 apart are searched
  # (the exact LDA projection reaches the optimum of ordinary units); columns
  # 1e600 apart are more than doubles can weigh in one orthonormal
  # projection, and the call says which.
  wide <- x4 %*% diag(2^c(-400, 400, 0, -200))
  colnames(wide) <- colnames(x4)
  fit <- expect_silent(pp_optimize(wide, sp, scale = FALSE))
  expect_equal(fit$index_value, pp_optimum(x4, sp, scale = FALSE), tolerance = 1e-10)
  for (index in c("lda", "gini", "lr"))
    expect_error(pp_optimize(apart, sp, index, scale = FALSE, restarts = 1),
                 "the half ranges of `Sepal.Width` (2^996) and `Sepal.Length` (2^-996)",
                 fixed = TRUE)
  expect_error(pp_optimum(apart, sp, scale = FALSE), "scale = FALSE", fixed = TRUE)
  # The PDA penalty is in the units of the data: squares that overflow are
  # named before any search (it ran, warned falsely of a singular scatter
  # and returned NaN), and the same data standardised are searched.
  expect_error(pp_optimize(x4 * 2^700, sp, "pda", scale = FALSE, restarts = 1),
               paste0("the half range of `Sepal.Length`, `Sepal.Width`, `Petal.Length`, ",
                      "`Petal.Width` lies above 2^400"),
               fixed = TRUE)
  expect_equal(expect_silent(pp_optimize(x4 * 2^700, sp, "pda"))$index_value,
               pp_optimize(x4, sp, "pda")$index_value, tolerance = 1e-12)
})

test_that("collinear or constant columns give NA with a warning naming them", {
  set.seed(2)
  noise <- rnorm(150) * 1e-9
  dependent <- "has rank 4 once centred, below its 5 columns:"
  cases <- list(
    list(cbind(x4, 2 * x4[, 1] + x4[, 2]), dependent),
    list(cbind(2 * x4[, 1] + x4[, 2], x4), dependent),
    list(cbind(x4[, 1:2], 2 * x4[, 1] + x4[, 2], x4[, 3:4]), dependent),
    list(cbind(x4, twice = 2 * x4[, 1] + x4[, 2] + noise), dependent),
    list(cbind(x4, twice = 2 * x4[, 1] + x4[, 2] + noise),
         "`twice` depends linearly on the others"),
    list(cbind(x4, one = 1), "`x` has constant columns (`one`)"),
    list(cbind(zero = 0, x4, one = 1), "`x` has constant columns (`zero`, `one`)"),
    list(cbind(one = rep(1, 150), two = 2), "every column of `x` is constant"),
    # A column constant within every class: no within-class spread.
    list(cbind(x4, code = as.integer(sp)),
         "the within-class scatter of `x` is singular (rank 4 of 5)"))
  for (case in cases) for (index in c("lda", "lda_scaled")) {
    info <- paste(index, case[[2]])
    expect_warning(v <- pp_index(case[[1]], sp, index), case[[2]], fixed = TRUE, info = info)
    expect_identical(v, NA_real_, info = info)
  }
  # Without a penalty the PDA index is the LDA index, with the same trouble.
  expect_warning(v <- pp_index(cases[[1]][[1]], sp, "pda", lambda = 0), dependent, fixed = TRUE)
  expect_identical(v, NA_real_)
  # The other indices rate such data.
  for (index in c("lr", "gini", "entropy", "pda"))
    expect_true(is.finite(pp_index(cases[[1]][[1]], sp, index)), info = index)
})

test_that("the Lr index gives NA with a warning when its within part is 0 or a power overflows", {
  tight <- cbind(as.integer(sp), 0.1 * as.integer(sp) + 0.3)
  expect_warning(v <- pp_index(tight, sp, "lr"), "every row of `x` equals its class mean",
                 fixed = TRUE)
  expect_identical(v, NA_real_)
  expect_error(pp_optimize(tight, sp, "lr"), "every row of `x` equals its class mean",
               fixed = TRUE)
  # Classes 1e6 times further apart than their spread: the 100th powers of
  # the between part leave the range of doubles.
  set.seed(3)
  far <- cbind(as.integer(sp) * 1e6 + rnorm(150), rnorm(150))
  expect_warning(v <- pp_index(far, sp, "lr", r = 100), "leave the range of doubles",
                 fixed = TRUE)
  expect_identical(v, NA_real_)
  expect_true(is.finite(pp_index(far, sp, "lr", r = 2)))
})

test_that("pp_optimize names the dependent columns when q exceeds the rank", {
  twice <- cbind(x4, twice = 2 * x4[, 1] + x4[, 2])
  expect_error(pp_optimize(twice, sp, q = 5),
               "`x` has rank 4 once centred, below `q` = 5", fixed = TRUE)
  expect_error(pp_optimize(twice, sp, q = 5), "`twice` depends linearly on the others",
               fixed = TRUE)
  expect_error(pp_optimize(cbind(x4[, 1:2], one = 1), sp, q = 3, index = "lda_scaled"),
               "constant columns (`one`)", fixed = TRUE)
  # Up to the rank the search runs.
  set.seed(1)
  expect_s3_class(pp_optimize(twice, sp, q = 4, restarts = 1, search = "halving"),
                  "pp_projection")
})

test_that("integer64 columns are refused with a message naming x", {
  skip_if_not_installed("bit64")
  wide <- data.frame(big = bit64::as.integer64(1:150), iris[, 2:4])
  for (f in list(pp_index, pp_optimize, pp_optimum))
    expect_error(f(wide, sp), "`x` must not hold integer64 columns (big)", fixed = TRUE)
  # Through the formula interface too: the model frame's integer64 column
  # was read as tiny doubles (Lr 2.62 where the same column as double gives
  # 4.25) and made pp_optimize warn of a dependent column, then fail in .C.
  d <- iris
  d$i <- bit64::as.integer64(round(iris$Petal.Length * 10))
  for (f in list(pp_index, pp_optimize, pp_optimum))
    expect_error(f(Species ~ ., d), "`data` must not hold integer64 columns (i)", fixed = TRUE)
  expect_error(pp_index(Species ~ Sepal.Width + i, d, subset = 1:100),
               "integer64 columns (i)", fixed = TRUE)
  m <- bit64::as.integer64(1:300)
  dim(m) <- c(150L, 2L)
  expect_error(pp_index(m, sp), "`x` must not hold integer64 columns", fixed = TRUE)
})

test_that("the standardised data searched come from the given data when a power of two is exact", {
  ns <- asNamespace("quorvik")
  divisors <- function(x) ns$check_scale(TRUE, ns$class_data(x, rep(1L, nrow(x)), nrow(x)))
  # Tiny, subnormal, huge and ordinary data, with exponents up to 1000.
  cases <- list(list(x4, 496L), list(x4 * 1e-310, 1000L), list(x4 * 2^-1070, 60L),
                list(x4 * 1e200, 300L), list(-x4, 1L))
  for (case in cases) {
    x <- case[[1]]; e <- case[[2]]
    d <- divisors(x)
    rated <- ns$scaled_data(d, e)
    expect_true(ns$exact_power(x, rated, e))
    expect_identical(ns$standardise(x, rated / 2^e), ns$standardise(ns$scaled_data(x, e), rated))
  }
  # A power that would overflow the data, or a negative one, is refused.
  expect_false(ns$exact_power(x4 * 1e300, divisors(x4) * 2^100, 100L))
  expect_false(ns$exact_power(x4, divisors(x4) * 2^-3, -3L))
})
