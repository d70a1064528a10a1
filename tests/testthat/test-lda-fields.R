# A fit as a discriminant model: the fields and arguments it shares with
# MASS::lda (prior, counts, means, scaling, svd, N, lev; predict's prior and
# dimen), against MASS::lda itself, and the model frame and matrix of
# formula fits.

crab_data <- function() {
  crabs <- MASS::crabs
  crabs$group <- interaction(crabs$sp, crabs$sex)
  crabs
}

test_that("the exact LDA fit of q = g - 1 holds the fields of MASS::lda and its posteriors", {
  skip_if_not_installed("MASS")
  crabs <- crab_data()
  cases <- list(
    list(fit = quote(pp_optimize(Species ~ ., iris, q = 2)),
         lda = quote(MASS::lda(Species ~ ., iris))),
    list(fit = quote(pp_optimize(group ~ FL + RW + CL + CW + BD, crabs, q = 3)),
         lda = quote(MASS::lda(group ~ FL + RW + CL + CW + BD, crabs))),
    # a prior at fit time weighs the rule; in the full discriminant space
    # the posteriors still agree
    list(fit = quote(pp_optimize(group ~ FL + RW + CL + CW + BD, crabs, q = 3,
                                 prior = c(0.1, 0.2, 0.3, 0.4))),
         lda = quote(MASS::lda(group ~ FL + RW + CL + CW + BD, crabs,
                               prior = c(0.1, 0.2, 0.3, 0.4)))),
    list(fit = quote(pp_optimize(iris[, 1:4], iris$Species, q = 2, scale = FALSE)),
         lda = quote(MASS::lda(iris[, 1:4], iris$Species))))
  for (case in cases) {
    fit <- eval(case$fit)
    ref <- eval(case$lda)
    info <- deparse(case$fit)
    for (name in c("prior", "counts", "means", "N", "lev"))
      expect_equal(fit[[name]], ref[[name]], tolerance = 1e-12, info = paste(info, name))
    expect_equal(fit$svd, ref$svd, tolerance = 1e-10, info = info)
    expect_equal(fit$scaling, coef(fit, original = TRUE))
    expect_equal(predict(fit)$posterior, predict(ref)$posterior, tolerance = 1e-10, info = info)
    new <- if (fit$N == 150) iris[c(1, 60, 120), 1:4] else crabs[c(3, 70, 140, 199), ]
    expect_equal(predict(fit, new)$posterior, predict(ref, new)$posterior,
                 tolerance = 1e-10, info = info)
    even <- rep(1 / length(fit$lev), length(fit$lev))
    expect_equal(predict(fit, new, prior = even)$posterior,
                 predict(ref, new, prior = even)$posterior, tolerance = 1e-10, info = info)
    # The leading projected columns span MASS's leading discriminants, which
    # a prior at fit time turns: the same rule on fewer dimensions only
    # with the prior of the rows.
    if (is.null(case$fit$prior)) {
      for (dimen in seq_len(fit$q - 1L)) {
        ours <- predict(fit, new, dimen = dimen)
        theirs <- predict(ref, new, dimen = dimen)
        expect_equal(ours$posterior, theirs$posterior, tolerance = 1e-10, info = info)
        expect_identical(ncol(ours$x), dimen)
      }
    }
  }
})

test_that("prior and dimen are checked, and the fit's prior is predict's default", {
  fit <- pp_optimize(Species ~ ., iris, q = 2, prior = c(0.5, 0.25, 0.25))
  expect_identical(fit$prior, c(setosa = 0.5, versicolor = 0.25, virginica = 0.25))
  expect_identical(predict(fit), predict(fit, prior = fit$prior))
  expect_false(identical(predict(fit)$posterior,
                         predict(fit, prior = c(1, 1, 1) / 3)$posterior))
  # the prior weighs the rule, not the search
  plain <- pp_optimize(Species ~ ., iris, q = 2)
  expect_identical(fit$projection, plain$projection)
  expect_identical(fit$index_value, plain$index_value)
  cases <- list(
    list(quote(pp_optimize(Species ~ ., iris, prior = c(0.5, 0.5))),
         "`prior` must be 3 non-negative probabilities summing to 1, one per class."),
    list(quote(pp_optimize(Species ~ ., iris, prior = c(a = 0.5, b = 0.25, c = 0.25))),
         "`prior` must be named after the classes: setosa, versicolor, virginica."),
    list(quote(predict(plain, dimen = 3)), "`dimen` must be a whole number from 1 to q = 2."),
    list(quote(predict(plain, dimen = 1.5)), "`dimen` must be a whole number from 1 to q = 2."))
  for (case in cases) expect_error(eval(case[[1L]]), case[[2L]], fixed = TRUE)
})

test_that("model.frame and model.matrix give back the data of a formula fit", {
  crabs <- crab_data()
  cases <- list(
    list(fit = quote(pp_optimize(Species ~ ., iris, q = 2)),
         frame = quote(model.frame(Species ~ ., iris))),
    list(fit = quote(pp_optimize(sp ~ log(FL) + CW + sex, crabs, subset = FL > 12, q = 1)),
         frame = quote(model.frame(sp ~ log(FL) + CW + sex, crabs, subset = FL > 12))))
  for (case in cases) {
    fit <- eval(case$fit)
    frame <- eval(case$frame)
    expect_equal(model.frame(fit), frame, ignore_attr = "terms", info = deparse(case$fit))
    x <- model.matrix(fit)
    expect_identical(colnames(x), colnames(fit$means))
    expect_identical(nrow(x), fit$N)
    # the means of the variables the search worked on
    expect_equal(rowsum(x, fit$class) / fit$counts, fit$means, ignore_attr = TRUE)
  }
  # The default method's fit has no model frame to give.
  fit <- pp_optimize(iris[, 1:4], iris$Species)
  expect_error(model.frame(fit), "model.frame() needs a fit of the formula method",
               fixed = TRUE)
  expect_error(model.matrix(fit), "model.matrix() needs a fit of the formula method",
               fixed = TRUE)
})
