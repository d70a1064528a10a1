# The numerical helpers R can call (orthonormal, iszero) and the argument
# checks that the registration table makes R itself perform.

orthonormal <- function(a) {
  a <- as.matrix(a) * 1.0
  matrix(native("orthonormal", a, nrow(a), ncol(a))[[1]], nrow(a))
}

test_that("orthonormal normalises with a single-precision norm", {
  # sqrt(2) in single precision is 1.41421353816986083984375.
  expect_identical(orthonormal(c(1, 1)), matrix(1 / 1.41421353816986083984375, 2, 1))
  # Further from the double-precision value than double rounding explains.
  expect_false(isTRUE(all.equal(orthonormal(c(1, 1))[1], sqrt(0.5), tolerance = tol_ops(64))))
})

test_that("orthonormal holds the coefficients in single precision", {
  q <- orthonormal(cbind(c(3, 4), c(1, 0)))
  expect_identical(q[, 1], c(0.6, 0.8))
  expect_equal(q[, 2], c(0.8, -0.6), tolerance = 2^-24)
  expect_gt(max(abs(q[, 2] - c(0.8, -0.6))), tol_ops(64))
})

test_that("a dependent column turns NaN and takes every later column along", {
  q <- orthonormal(cbind(c(1, 0), c(2, 0), c(0, 1)))
  expect_identical(q[, 1], c(1, 0))
  expect_true(all(is.nan(q[, 2:3])))
})

test_that("random matrices come out orthonormal to single precision", {
  set.seed(3)
  for (p in 2:8) {
    a <- matrix(rnorm(p * (p %/% 2 + 1)), p)
    q <- orthonormal(a)
    expect_lt(max(abs(crossprod(q) - diag(ncol(q)))), tol_single(p))
    # Gram-Schmidt of the given columns: Q'A is upper triangular.
    r <- crossprod(q, a) / rep(sqrt(colSums(a^2)), each = ncol(q))
    expect_lt(max(abs(r[lower.tri(r)])), tol_single(p))
  }
})

test_that("orthonormal without rows changes nothing", {
  expect_identical(native("orthonormal", c(3, 4), 0L, 2L)[[1]], c(3, 4))
})

test_that("iszero writes the magnitude sum", {
  cases <- list(
    list(n = 2L, p = 2L, x = c(1, -2, 3, -4), sum = 10),
    list(n = 0L, p = 2L, x = c(5, 5), sum = 0),
    list(n = 2L, p = 0L, x = c(5, 5), sum = 0),
    list(n = 2L, p = 2L, x = c(0, -0, 0, 0), sum = 0),
    # Row by row: 1 + 1 before 2^53, then the last 1 rounds up to 2^53 + 4.
    list(n = 2L, p = 2L, x = c(1, 2^53, 1, 1), sum = 2^53 + 4)
  )
  for (case in cases) {
    expect_identical(native("iszero", case$n, case$p, case$x, sum = -1)$sum, case$sum)
  }
  # R refuses a NaN argument unless told it is fine.
  nan_sum <- .C("iszero", 2L, 1L, c(1, NaN), sum = -1, NAOK = TRUE, PACKAGE = "quorvik")$sum
  expect_true(is.nan(nan_sum))
})

test_that("the registration rejects wrong argument types and counts", {
  x <- c(1, 2, 4, 5)
  good <- list(4L, 1L, 2L, x, c(1L, 1L, 2L, 2L), 1:2, c(2L, 2L), 0)
  call_lda <- function(args) do.call(native, c(list("discriminant1"), args))
  bad_type <- list(
    list(pos = 1L, value = 4, what = "double where an int is expected"),
    list(pos = 4L, value = 1:4, what = "int where a double is expected"),
    list(pos = 5L, value = c(1, 1, 2, 2), what = "double labels"),
    list(pos = 8L, value = 0L, what = "int result"),
    list(pos = 6L, value = c("1", "2"), what = "character table")
  )
  for (case in bad_type) {
    args <- good
    args[[case$pos]] <- case$value
    expect_error(call_lda(args), paste("wrong type for argument", case$pos), fixed = TRUE,
                 info = case$what)
  }
  expect_error(call_lda(good[-8]), "Incorrect number of arguments (7), expecting 8",
               fixed = TRUE)
  expect_error(call_lda(c(good, list(0))), "expecting 8", fixed = TRUE)
  expect_error(native("iszero", 2L, 2L, c(1, 2, 3, 4)), "expecting 4", fixed = TRUE)
  expect_error(native("orthonormal", c(1, 1), 2, 1L), "wrong type for argument 2", fixed = TRUE)
  expect_error(native("orthonormal", 1:2, 2L, 1L), "wrong type for argument 1", fixed = TRUE)
  # The library is still usable after the refusals.
  expect_identical(call_lda(good)[[8]], 1 - 1 / 10)
})

test_that("only the registered entry points can be called by name", {
  registered <- names(getDLLRegisteredRoutines("quorvik")$.C)
  expect_true(all(c("discriminant1", "discriminant2", "discriminant3", "pda", "cartgini",
                    "cartentropy", "optimize1", "optimize2", "optimize3", "orthonormal",
                    "iszero", "quorvik_search") %in% registered))
  for (name in registered) {
    expect_true(is.loaded(name, PACKAGE = "quorvik"), info = name)
    expect_identical(getNativeSymbolInfo(name, PACKAGE = "quorvik")$name, name, info = name)
  }
  # The helpers that take counts or scalars by value are not reachable: a
  # pointer in their place crashed R while dynamic lookup was on.
  by_value <- c("ludcomp", "sort_data", "sort_group", "swap_data", "swap_group",
                "countgroup", "countngroup", "zero", "zero_int", "initrandom",
                "uniformrandom", "normalrandom", "normal_fill", "normal_fill1")
  for (name in by_value) {
    expect_false(is.loaded(name, PACKAGE = "quorvik"), info = name)
    expect_error(.C(name, 1, PACKAGE = "quorvik"), "not available", info = name)
  }
  expect_error(.C("ludcomp", c(1, 2, 3, 4), 2L, integer(1), det = 0, PACKAGE = "quorvik"),
               "\"ludcomp\" not available for .C() for package \"quorvik\"", fixed = TRUE)
  # Called by name, every entry point works as before, with or without PACKAGE.
  expect_identical(.C("discriminant1", 4L, 1L, 2L, c(1, 2, 4, 5), c(1L, 1L, 2L, 2L), 1:2,
                      c(2L, 2L), v = 0, PACKAGE = "quorvik")$v, 0.9)
  expect_identical(.C("iszero", 2L, 1L, c(1, -2), s = 0)$s, 3)
})
