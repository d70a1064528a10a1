# tidy(), glance() and augment() of a fit, against the fit's own parts and
# independent R computations.

test_that("tidy() gives the projection, the coefficients and each direction's index", {
  skip_if_not_installed("generics")
  fit <- pp_optimize(Species ~ ., iris, q = 2)
  wide <- function(t) {
    m <- matrix(t$value, ncol = 2L)
    expect_identical(t$term, rep(colnames(iris)[1:4], 2L))
    expect_identical(t$component, rep(c("PP1", "PP2"), each = 4L))
    m
  }
  expect_identical(wide(generics::tidy(fit)), unname(coef(fit)))
  # The coefficients for the variables as given give the projected rows.
  coefficients <- wide(generics::tidy(fit, matrix = "coef"))
  expect_equal(as.matrix(iris[, 1:4]) %*% coefficients, unname(fit$projected),
               tolerance = 1e-12)
  # Each direction alone, rated by the LDA index's formula.
  directions <- generics::tidy(fit, matrix = "directions")
  expect_identical(directions$component, c("PP1", "PP2"))
  for (j in 1:2)
    expect_equal(directions$value[j], det_index(fit$projected[, j, drop = FALSE], iris$Species),
                 tolerance = 1e-12)
  one <- pp_optimize(Species ~ ., iris)
  expect_identical(generics::tidy(one, matrix = "directions")$value, one$index_value)
  expect_error(generics::tidy(fit, matrix = "loadings"), "matrix")
  expect_error(generics::tidy(fit, digits = 2), "unknown argument")
})

test_that("glance() gives one row of the fit, its training accuracy and the restarts", {
  skip_if_not_installed("generics")
  with_na <- iris
  with_na[c(2, 60), 1] <- NA
  exact <- pp_optimize(Species ~ ., with_na, q = 2)
  # (the glass fragments: on iris an informed start reaches the ceiling of
  # the Gini index, and no search runs)
  glass <- MASS::fgl
  set.seed(4)
  searched <- pp_optimize(glass[, 1:9], glass$type, index = "gini", restarts = 3)
  g <- rbind(generics::glance(exact), generics::glance(searched))
  expect_identical(g$index, c("lda", "gini"))
  expect_identical(g$search, c("exact", "annealing"))
  expect_identical(g$q, c(2L, 1L))
  expect_identical(g$value, c(exact$index_value, searched$index_value))
  expect_identical(g$optimum, c(exact$optimum, NA))
  expect_identical(g$nobs, c(148L, 214L))
  expect_identical(g$classes, c(3L, 6L))
  expect_identical(g$accuracy, c(mean(fitted(exact) == with_na$Species[-c(2, 60)]),
                                 mean(fitted(searched) == glass$type)))
  expect_identical(g$searches, c(1L, length(searched$restart_values)))
  expect_identical(g$agreeing, c(NA, searched$doubt$agree))
})

test_that("augment() adds the class, the projected rows and the posteriors", {
  skip_if_not_installed("generics")
  train <- c(1:40, 51:90, 101:140)
  fit <- pp_optimize(Species ~ ., iris[train, ], q = 2)
  new <- iris[-train, ]
  new[3, "Petal.Width"] <- NA
  p <- predict(fit, new, na.action = na.exclude)
  a <- generics::augment(fit, newdata = new)
  expect_identical(nrow(a), nrow(new))
  expect_identical(as.data.frame(a[names(new)]), new, ignore_attr = "row.names")
  expect_identical(a$.fitted, p$class)
  expect_identical(as.matrix(a[c(".proj1", ".proj2")]), unname(p$x), ignore_attr = TRUE)
  expect_identical(as.matrix(a[paste0(".pred_", levels(iris$Species))]), unname(p$posterior),
                   ignore_attr = TRUE)
  expect_true(is.na(a$.fitted[3]) && is.na(a$.proj1[3]) && !anyNA(a$.fitted[-3]))
  # Without data: the model frame of the training rows, as the fit has them,
  # also when na.exclude would pad the predictions.
  with_na <- iris
  with_na[5, 2] <- NA
  excluded <- pp_optimize(Species ~ ., with_na, q = 2, na.action = na.exclude)
  a <- generics::augment(excluded)
  expect_identical(nrow(a), 149L)
  expect_identical(a$Sepal.Width, with_na$Sepal.Width[-5])
  expect_identical(as.matrix(a[c(".proj1", ".proj2")]), unname(excluded$projected),
                   ignore_attr = TRUE)
  expect_identical(a$.fitted, fitted(excluded)[-5])
  by_data <- generics::augment(excluded, data = with_na)
  expect_identical(nrow(by_data), 150L)
  expect_identical(by_data$.fitted, fitted(excluded))
  # A fit of data as given has no model frame to fall back on.
  plain <- pp_optimize(iris[, 1:4], iris$Species)
  expect_error(generics::augment(plain), "`data` or `newdata`")
  # Rows without column names, taken in order, keep R's names for them.
  unnamed <- generics::augment(plain, data = unname(as.matrix(iris[, 1:4])))
  expect_identical(names(unnamed)[1:5], c(paste0("V", 1:4), ".fitted"))
  expect_identical(unnamed$.fitted, fitted(plain))
})
