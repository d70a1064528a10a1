# The class pass of the R layer's checks and closed forms: the same bits on
# one thread and on two, and the sums of plain R.

test_that("the class pass has the same bits on one and two threads and the sums of plain R", {
  ns <- asNamespace("quorvik")
  set.seed(5)
  n <- 70001L; p <- 16L
  codes <- sample(1:3, n, TRUE)
  sizes <- tabulate(codes, 3L)
  x <- matrix(rnorm(n * p), n) + codes
  one <- ns$class_sums(x, codes, sizes, threads = 1L)
  expect_identical(ns$class_sums(x, codes, sizes, threads = 2L), one)
  means <- rowsum(x, codes, reorder = TRUE) / sizes
  dev <- x - means[codes, ]
  expect_equal(one$means, means, tolerance = 1e-13, ignore_attr = TRUE)
  expect_equal(one$within, crossprod(dev), tolerance = 1e-12)
  expect_equal(one$within_scaled, crossprod(dev / sqrt(sizes[codes])), tolerance = 1e-12)
  expect_equal(sqrt(one$total / (n - 1)), apply(x, 2L, sd), tolerance = 1e-12)
  expect_identical(c(one$minimum, one$maximum), c(apply(x, 2L, min), apply(x, 2L, max)))
  expect_equal(one$spread, apply(abs(dev), 2L, max), tolerance = 1e-13)
  # A call on two threads gives the fit of one, bit for bit, and spans
  # what MASS::lda's discriminant directions span.
  cl <- factor(codes)
  fit <- pp_optimize(x, cl, q = 2, threads = 2, scale = FALSE)
  one <- pp_optimize(x, cl, q = 2, threads = 1, scale = FALSE)
  expect_identical(fit$projection, one$projection)
  lda <- qr.Q(qr(MASS::lda(x, cl)$scaling))
  expect_lt(max(abs(tcrossprod(lda) - tcrossprod(fit$projection))), 1e-8)
})
