# Wide data (at least as many columns as rows), worked in the span of the
# centred rows: the exact PDA projection against the generalised
# eigenproblem of the p x p matrices, the PDA rating against its formula,
# and the LDA indices, whose within-class scatter is singular there, with
# the perfect separation reported at once.

# Three classes in n rows of p columns, the class shifting the first five.
wide_data_set <- function(n, p, seed = 2) {
  set.seed(seed)
  cl <- factor(rep(c("a", "b", "c"), length.out = n))
  x <- matrix(rnorm(n * p), n, p)
  x[, 1:5] <- x[, 1:5] + as.integer(cl)
  list(x = x, class = cl)
}

# The distance between the spans of two orthonormal bases.
span_distance <- function(a, b) max(abs(tcrossprod(a) - tcrossprod(b)))

test_that("the exact PDA projection of wide data is the p x p eigenproblem's", {
  for (case in list(c(30, 60, 2), c(24, 24, 1), c(20, 200, 2))) {
    d <- wide_data_set(case[1], case[2])
    q <- case[3]
    info <- sprintf("%d x %d, q = %d", case[1], case[2], q)
    for (scale in c(TRUE, FALSE)) {
      fit <- pp_optimize(d$x, d$class, index = "pda", q = q, scale = scale)
      xs <- if (scale) sweep(d$x, 2L, apply(d$x, 2L, sd), "/") else d$x
      expect_lt(span_distance(fit$projection, best_projection(xs, d$class, "pda", q)), 1e-6,
                label = info)
      best <- best_by_eigen(xs, d$class, "pda", q)
      expect_equal(fit$optimum, best, tolerance = 1e-10, info = info)
      # The library's own rating of the projected data reaches the optimum.
      expect_equal(fit$index_value, best, tolerance = 1e-8, info = info)
      expect_equal(pp_optimum(d$x, d$class, "pda", q = q, scale = scale), best,
                   tolerance = 1e-10, info = info)
    }
  }
})

test_that("the PDA rating of wide data is its formula, where the library stops", {
  # 30 x 40: small enough for the formula's p x p determinants in doubles.
  d <- wide_data_set(30, 40)
  for (lambda in c(0.1, 0.7)) {
    expect_equal(pp_index(d$x, d$class, "pda", lambda = lambda),
                 det_index(d$x, d$class, "pda", lambda), tolerance = 1e-10)
  }
  # 100 x 2000: the determinants hold (n lambda)^p = 10^2000, beyond doubles,
  # which the ratio cancels; the value is the projection-free optimum's
  # bound at q = p.
  d <- wide_data_set(100, 2000)
  v <- pp_index(d$x, d$class, "pda")
  expect_true(is.finite(v) && v > 0 && v < 1)
})

test_that("the LDA indices of wide data report the perfect separation at once", {
  set.seed(3)
  g <- factor(rep(c("ALL", "AML"), c(27, 11)))
  y <- matrix(rnorm(38 * 600), 38)
  y[, 1:20] <- y[, 1:20] + 0.8 * (g == "AML")
  for (index in c("lda", "lda_scaled")) for (q in 1:2) {
    info <- sprintf("%s, q = %d", index, q)
    expect_warning(fit <- pp_optimize(y, g, index = index, q = q),
                   "separate perfectly: along 1 orthonormal direction", fixed = TRUE)
    expect_equal(fit$index_value, 1, tolerance = 1e-12, info = info)
    expect_identical(fit$search, "exact", info = info)
    expect_equal(crossprod(fit$projection), diag(q), tolerance = 1e-12, ignore_attr = TRUE,
                 info = info)
    # Along the first direction each class is constant and the means differ.
    z <- fit$projected[, 1L]
    spread <- max(abs(z - ave(z, g)))
    expect_lt(spread, 1e-9 * diff(range(z)), label = info)
    # The second direction carries within-class spread: det(A'(W + B)A) > 0.
    if (q == 2L) expect_gt(stats::var(fit$projected[, 2L]), 1e-6, label = info)
  }
  expect_warning(v <- pp_index(y, g, "lda"), "rank 37 once centred, below its 600 columns",
                 fixed = TRUE)
  expect_identical(v, NA_real_)
})

test_that("the span of wide data and the column starts' complements: no n x p or p x p copy", {
  set.seed(5)
  cl <- factor(rep(c("a", "b", "c"), length.out = 20))
  x <- matrix(rnorm(20 * 700), 20) * rep(c(1, 1e3), each = 20 * 350) + 50
  divisors <- apply(x, 2L, sd)
  data <- quorvik:::class_data(x, as.integer(cl), tabulate(as.integer(cl)))
  span <- quorvik:::data_span(data, divisors)
  # Several blocks of columns: the stacked QR against the SVD of the whole
  # centred, scaled copy.
  expect_gt(length(quorvik:::block_starts(20, 700)), 1L)
  centred <- sweep(sweep(x, 2L, colMeans(x)), 2L, divisors, "/")
  s <- svd(centred)
  expect_identical(span$rank, 19L)
  expect_equal(tcrossprod(span$z), tcrossprod(centred), tolerance = 1e-12)
  a <- qr.Q(qr(matrix(rnorm(19 * 2), 19)))
  v <- quorvik:::span_directions(span, a)
  expect_equal(crossprod(v), diag(2), tolerance = 1e-12)
  # V a is the centred data's row direction whose coordinates are a.
  expect_equal(centred %*% v, span$z %*% a, tolerance = 1e-10)
  # ... and lies in the span of the rows.
  rows <- s$v[, 1:19]
  expect_lt(max(abs(v - rows %*% crossprod(rows, v))), 1e-12)
  # Two rows a hair apart: a singular value 1e-9 of the largest, along which
  # V is orthonormal to rounding only as Q W, not as the centred data's
  # transpose times U S^-1.
  near <- x
  near[2, ] <- near[1, ] + 1e-9 * rnorm(700)
  close <- quorvik:::data_span(quorvik:::class_data(near, as.integer(cl),
                                                    tabulate(as.integer(cl))), divisors)
  expect_identical(close$rank, 19L)
  expect_equal(crossprod(quorvik:::span_directions(close, a)), diag(2), tolerance = 1e-12)
  # The trace-ratio start counts W's null directions in the span: W of all
  # p columns has at least q of them, so no start, as the p x p W says.
  expect_true(quorvik:::exact_trace_ratio(data, 2L, divisors)$singular)
  w <- quorvik:::scatter_matrices(data, quorvik:::.lda_settings, divisors)$within
  expect_gte(ncol(quorvik:::within_null_space(w / mean(diag(w)))), 2L)
  # The data in the complement of k columns by the QR's reflections.
  b <- qr.Q(qr(matrix(rnorm(700 * 2), 700)))
  turn <- qr(b)
  expect_equal(quorvik:::complement_data(x, turn, 2L),
               x %*% qr.Q(turn, complete = TRUE)[, -(1:2)], tolerance = 1e-12)
})

test_that("the class-parting regressions of wide data: glm.fit's coefficients, no p x p factor", {
  set.seed(6)
  x <- matrix(rnorm(12 * 40), 12)
  dependent <- x
  dependent[, 2:30] <- dependent[, 1]
  for (data in list(x, dependent)) {
    design <- cbind(1, data)
    y <- rep(c(0, 1, 1), 4)
    full <- suppressWarnings(stats::glm.fit(design, y, family = stats::quasibinomial()))
    kept <- quorvik:::kept_columns(data)
    part <- suppressWarnings(stats::glm.fit(design[, kept], y, family = stats::quasibinomial()))
    w <- numeric(ncol(design))
    w[kept] <- part$coefficients
    expected <- full$coefficients
    expected[is.na(expected)] <- 0
    # The same to the bit where the kept columns come first; else glm.fit's
    # product of the design and the coefficients adds them in another
    # grouping, and the steps on separable classes carry that rounding on.
    if (identical(data, x)) expect_identical(w, expected) else
      expect_equal(w, expected, tolerance = 1e-6)
  }
})
