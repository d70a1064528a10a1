# The errors and warnings of the package say which of the user's calls raised
# them, however deep the check that found the problem.

test_that("an error or warning carries the call of the user's function", {
  fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
  formula_fit <- pp_optimize(Species ~ ., iris, q = 2)
  lone <- iris[c(1:50, 51, 101:150), ]
  lone$Species <- droplevels(lone$Species)
  constant <- cbind(iris[, 1:2], flat = 1)
  cases <- list(
    quote(pp_optimize(iris[, 1:4], iris$Species, q = 9)),
    quote(pp_optimize(Species ~ ., iris, index = "nope")),
    quote(pp_optimize(iris[, 1:4], iris$Species, control = list(bad = 1))),
    quote(pp_index(iris[, 1:4], iris$Species, r = 0)),
    quote(pp_index(Species ~ ., iris, lambda = 2)),
    quote(pp_optimum(iris[, 1:4], iris$Species, q = 9)),
    # checks deep inside the new rows, reached from predict() and plot()
    quote(predict(fit, newdata = iris[, 1:2])),
    quote(predict(formula_fit, newdata = data.frame(Sepal.Length = "a"))),
    quote(plot(fit, newdata = iris[, 1:2])),
    quote(plot(fit, legend = "yes")),
    quote(summary(fit, 1)),
    quote(coef(fit, bad = 1)),
    quote(model.matrix(fit)),
    # warnings
    quote(pp_optimize(Species ~ ., lone)),
    quote(pp_index(constant, iris$Species)))
  if (requireNamespace("ggplot2", quietly = TRUE))
    cases <- c(cases, quote(ggplot2::autoplot(fit, legend = "yes")))
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({
    dev.off()
    unlink(tmp)
  })
  for (case in cases) {
    raised <- tryCatch(eval(case), error = function(e) e, warning = function(w) w)
    expect_s3_class(raised, "condition")
    expect_identical(conditionCall(raised), case, info = deparse(case))
  }
})
