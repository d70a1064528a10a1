test_that("the LDA index of iris is 1 minus Wilks' lambda", {
  x <- as.matrix(iris[, 1:4])
  fit <- summary(manova(x ~ iris$Species), test = "Wilks")
  wilks <- fit$stats[1, "Wilks"]
  res <- native("discriminant1", 150L, 4L, 3L, x, as.integer(iris$Species),
                1:3, c(50L, 50L, 50L), index = 0)$index
  expect_equal(res, 1 - wilks, tolerance = 1e-12)
})
