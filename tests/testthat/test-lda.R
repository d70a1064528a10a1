# The LDA index through .C (its worked values are rows of
# tests/cases/worked_values.csv): the zero-variance report, and agreement
# with Wilks' lambda computed by R itself.

lda <- function(x, labels, ids = sort(unique(labels)),
                sizes = as.integer(table(factor(labels, levels = ids)))) {
  x <- as.matrix(x)
  native("discriminant1", nrow(x), ncol(x), length(ids), x * 1.0,
         as.integer(labels), as.integer(ids), as.integer(sizes), index = -7)$index
}

test_that("labels are looked up in the group-id table", {
  x <- cbind(c(1, 2, 4, 5, 3), c(0.5, -1, 3, 2.5, 0))
  expect_identical(lda(x, c(30L, 40L, 30L, 40L, 30L), ids = c(30L, 40L)),
                   lda(x, c(1L, 2L, 1L, 2L, 1L)))
})

test_that("a vanished total scatter gives 0 and one ZERO VARIANCE line", {
  # The line goes to R's console, where capture.output() sees it.
  said <- function(x, p) capture.output(v <- lda(matrix(x, 4L, p), c(1, 1, 2, 2)))
  expect_identical(capture.output(v <- lda(c(3, 3, 3, 3), c(1, 1, 2, 2))), "ZERO VARIANCE")
  expect_identical(v, 0)
  # The constant column second: the zero pivot comes last, det(W + B) = 0.
  expect_identical(said(c(1, 2, 4, 5, 3, 3, 3, 3), 2L), "ZERO VARIANCE")
  # The constant column first: NaN determinants, no report.
  expect_identical(said(c(3, 3, 3, 3, 1, 2, 4, 5), 2L), character(0))
  expect_identical(said(c(1, 2, 4, 5), 1L), character(0))
})

test_that("NaN determinants give a NaN index", {
  expect_true(is.nan(lda(cbind(c(3, 3, 3, 3), c(1, 2, 4, 5)), c(1, 1, 2, 2))))
  expect_identical(lda(cbind(c(1, 2, 4, 5), c(3, 3, 3, 3)), c(1, 1, 2, 2)), 0)
  # Three single observations in two columns: W = 0 has a NaN determinant.
  expect_true(is.nan(lda(cbind(c(0, 1, 0), c(0, 0, 1)), 1:3)))
})

test_that("the LDA index of iris is 1 minus Wilks' lambda", {
  x <- as.matrix(iris[, 1:4])
  fit <- summary(manova(x ~ iris$Species), test = "Wilks")
  wilks <- fit$stats[1, "Wilks"]
  res <- native("discriminant1", 150L, 4L, 3L, x, as.integer(iris$Species),
                1:3, c(50L, 50L, 50L), index = 0)$index
  expect_equal(res, 1 - wilks, tolerance = tol_det(x, iris$Species))
})

test_that("random data give 1 - det(W) / det(W + B)", {
  set.seed(17)
  for (p in 1:4) {
    labels <- sample(rep(1:3, c(7, 11, 5)))
    x <- matrix(rnorm(length(labels) * p), ncol = p) + outer(labels, seq_len(p)) * 0.4
    expect_equal(lda(x, labels), det_index(x, labels), tolerance = tol_det(x, labels))
  }
})

test_that("the caller's arrays come back unchanged", {
  x <- cbind(c(0.3, 1.7, 2.2, 4.1), c(-1, 0.4, 0.9, 2.5))
  res <- native("discriminant1", 4L, 2L, 2L, x, c(7L, 7L, 9L, 9L), c(7L, 9L),
                c(2L, 2L), index = 0)
  expect_identical(res[[4]], x)
  expect_identical(res[[5]], c(7L, 7L, 9L, 9L))
  expect_identical(res[[6]], c(7L, 9L))
  expect_identical(res[[7]], c(2L, 2L))
  expect_identical(unname(res[1:3]), list(4L, 2L, 2L))
})
