# Honest accuracy: pp_cv() against the fold loop written out with
# pp_optimize() and predict(), its folds and its reproducibility under every
# plan, and CV = TRUE of pp_optimize() against MASS::lda(CV = TRUE) and
# against a fit per row.

crab_data <- function() {
  skip_if_not_installed("MASS")
  crabs <- MASS::crabs
  crabs$group <- interaction(crabs$sp, crabs$sex, sep = ":")
  crabs
}
crab_vars <- c("FL", "RW", "CL", "CW", "BD")

# The held-out posteriors of a fit of `fit_rows(train)` on each fold's
# training rows, predicted for its held-out rows.
by_hand <- function(folds, fit_rows, newdata) {
  posterior <- NULL
  for (i in sort(unique(folds))) {
    test <- which(folds == i)
    p <- predict(fit_rows(which(folds != i)), newdata[test, , drop = FALSE])$posterior
    if (is.null(posterior))
      posterior <- matrix(NA_real_, nrow(newdata), ncol(p), dimnames = list(NULL, colnames(p)))
    posterior[test, ] <- p
  }
  posterior
}

test_that("pp_cv's held-out posteriors and accuracy are those of the fold loop by hand", {
  crabs <- crab_data()
  cases <- list(
    list(data = iris, class = iris$Species, folds = 10,
         cv = function(folds) pp_cv(Species ~ ., iris, q = 2, folds = folds),
         fit = function(rows) pp_optimize(Species ~ ., iris[rows, ], q = 2)),
    list(data = crabs[crab_vars], class = crabs$group, folds = 5,
         cv = function(folds) {
           pp_cv(crabs[crab_vars], crabs$group, index = "pda", q = 2, lambda = 0.2,
                 folds = folds)
         },
         fit = function(rows) {
           pp_optimize(crabs[rows, crab_vars], crabs$group[rows], index = "pda", q = 2,
                       lambda = 0.2)
         }))
  for (case in cases) {
    set.seed(7)
    cv <- case$cv(case$folds)
    folds <- cv$folds
    # stratified: within each class and overall, fold sizes differ by one at most
    expect_identical(sort(unique(folds)), seq_len(case$folds))
    expect_lte(diff(range(table(folds))), 1L)
    expect_true(all(apply(table(case$class, folds), 1L, function(r) diff(range(r)) <= 1L)))
    ref <- by_hand(folds, case$fit, case$data)
    expect_equal(unname(cv$posterior), unname(ref), tolerance = 1e-12)
    predicted <- factor(colnames(ref)[max.col(ref, "first")], levels(case$class))
    expect_identical(cv$class, predicted)
    expect_identical(cv$accuracy, mean(predicted == case$class))
    expect_identical(cv$fold_accuracy,
                     as.vector(tapply(predicted == case$class, folds, mean)))
    expect_identical(cv$confusion, table(class = case$class, predicted = predicted))
    # the folds given back give the same result; another seed, other folds
    expect_identical(case$cv(folds)$posterior, cv$posterior)
    set.seed(8)
    expect_false(identical(case$cv(case$folds)$folds, folds))
  }
})

test_that("leave-one-out is k = n, a fold per row; rows left out by na.action keep their place", {
  x <- iris[c(1:20, 51:70, 101:120), 1:4]
  cls <- droplevels(iris$Species[c(1:20, 51:70, 101:120)])
  loo <- pp_cv(x, cls, q = 2, folds = "loo")
  expect_identical(loo$folds, seq_len(60))
  expect_true(loo$loo)
  expect_identical(pp_cv(x, cls, q = 2, folds = 60)$posterior, loo$posterior)
  x[c(3, 30), 2] <- NA
  out <- pp_cv(x, cls, q = 2, folds = "loo", na.action = na.exclude)
  expect_identical(dim(out$posterior), c(60L, 3L))
  expect_true(all(is.na(out$posterior[c(3, 30), ])))
  expect_identical(out$folds[c(3, 30)], c(NA_integer_, NA_integer_))
  expect_identical(sum(out$confusion), 58L)
  expect_equal(out$posterior[-c(3, 30), ],
               pp_cv(x[-c(3, 30), ], cls[-c(3, 30)], q = 2, folds = "loo")$posterior,
               tolerance = 1e-12)
  # the folds of the result, with their NA, are taken back as they are
  expect_identical(pp_cv(x, cls, q = 2, folds = out$folds, na.action = na.exclude)$posterior,
                   out$posterior)
})

test_that("a class absent from a fold's training rows gets posterior 0; its warning comes once", {
  cls <- factor(as.character(iris$Species), c(levels(iris$Species), "odd"))
  cls[150] <- "odd"
  folds <- rep_len(1:5, 150)
  warned <- character()
  cv <- withCallingHandlers(
    pp_cv(iris[, 1:4], cls, q = 2, folds = folds, prior = c(0.3, 0.3, 0.3, 0.1)),
    warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  # the call's own warning, and one for the four folds whose fits had the row
  expect_identical(sum(grepl("\"odd\" has a single row", warned)), 2L)
  expect_identical(sum(grepl("in 4 of 5 fold fits", warned)), 1L)
  expect_identical(cv$posterior[150, "odd"], c(odd = 0))
  # the fold of row 150 is fitted with the prior of the other classes, rescaled
  train <- folds != 5
  fit <- suppressWarnings(pp_optimize(iris[train, 1:4], droplevels(cls[train]), q = 2,
                                      prior = c(1, 1, 1) / 3))
  expect_equal(cv$posterior[150, 1:3], predict(fit, iris[150, 1:4])$posterior[1, ],
               tolerance = 1e-12)
})

test_that("a seed gives the same folds and searches under sequential and multisession plans", {
  crabs <- crab_data()
  run <- function() {
    set.seed(21)
    pp_cv(crabs[crab_vars], crabs$group, index = "lr", q = 2, restarts = 2, folds = 3)
  }
  old <- future::plan(future::sequential)
  on.exit(future::plan(old))
  sequential <- run()
  future::plan(future::multisession, workers = 2, rscript_libs = .libPaths())
  parallel <- run()
  future::plan(future::sequential)
  expect_identical(parallel[c("posterior", "folds", "class")],
                   sequential[c("posterior", "folds", "class")])
  # one progress step per fold, none from the searches within
  steps <- numeric()
  old_enable <- options(progressr.enable = TRUE)
  withCallingHandlers(run(), progression = function(p) {
    if (identical(p$type, "update")) steps <<- c(steps, p$amount)
  })
  options(old_enable)
  expect_identical(steps, c(1, 1, 1))
})

test_that("CV = TRUE gives MASS::lda's leave-one-out posteriors, and a fit per row elsewhere", {
  crabs <- crab_data()
  x <- as.matrix(iris[, 1:4])
  # q = g - 1: the closed form
  for (case in list(
    list(fit = pp_optimize(Species ~ ., iris, q = 2, CV = TRUE),
         ref = MASS::lda(Species ~ ., iris, CV = TRUE)),
    list(fit = pp_optimize(crabs[crab_vars], crabs$group, q = 3, CV = TRUE),
         ref = MASS::lda(crabs[crab_vars], crabs$group, CV = TRUE)),
    list(fit = pp_optimize(x, iris$Species, q = 3, prior = c(0.5, 0.3, 0.2), CV = TRUE),
         ref = MASS::lda(x, iris$Species, prior = c(0.5, 0.3, 0.2), CV = TRUE)))) {
    expect_equal(case$fit$posterior, case$ref$posterior, tolerance = 1e-10)
    expect_identical(case$fit$class, case$ref$class)
  }
  # the closed form itself, not a fit per row that stands in for it
  codes <- as.integer(crabs$group)
  expect_equal(unname(quorvik:::loo_posterior(as.matrix(crabs[crab_vars]), codes,
                                              tabulate(codes), rep(0.25, 4))),
               unname(MASS::lda(crabs[crab_vars], crabs$group, CV = TRUE)$posterior),
               tolerance = 1e-10)
  # a constant column (weight 0) leaves the closed form: fits per row, which
  # give the posteriors without it, and the fit's warning once
  warned <- character()
  constant <- withCallingHandlers(pp_optimize(cbind(x, k = 1), iris$Species, q = 2, CV = TRUE),
                                  warning = function(w) {
                                    warned <<- c(warned, conditionMessage(w))
                                    invokeRestart("muffleWarning")
                                  })
  expect_length(warned, 1L)
  expect_equal(constant$posterior, pp_optimize(x, iris$Species, q = 2, CV = TRUE)$posterior,
               tolerance = 1e-10)
  # each against the fit of the other rows: the closed form, and the fits per
  # row of the indices and q it does not cover
  rows <- c(1:30, 51:90, 101:150)
  for (case in list(list(index = "lda", q = 2), list(index = "lda", q = 1),
                    list(index = "lda_scaled", q = 2), list(index = "pda", q = 2))) {
    cls <- droplevels(iris$Species[rows])
    prior <- c(0.2, 0.3, 0.5)
    cv <- pp_optimize(x[rows, ], cls, index = case$index, q = case$q, prior = prior, CV = TRUE)
    ref <- t(vapply(seq_along(rows), function(i) {
      fit <- pp_optimize(x[rows[-i], ], cls[-i], index = case$index, q = case$q, prior = prior)
      predict(fit, x[rows[i], , drop = FALSE])$posterior[1, ]
    }, numeric(3)))
    expect_equal(unname(cv$posterior), unname(ref), tolerance = 1e-10, info = case$index)
  }
})

test_that("CV and folds stop with a message naming them", {
  cases <- list(
    list(quote(pp_optimize(iris[, 1:4], iris$Species, index = "gini", CV = TRUE)),
         "the Gini index is searched here. Use pp_cv()"),
    list(quote(pp_optimize(iris[, 1:4], iris$Species, search = "annealing", CV = TRUE)),
         "the LDA index is searched here. Use pp_cv()"),
    list(quote(pp_optimize(iris[, 1:4], iris$Species, CV = NA)), "`CV` must be TRUE or FALSE"),
    list(quote(pp_cv(iris[, 1:4], iris$Species, CV = TRUE)), "`CV` is an argument of pp_optimize"),
    list(quote(pp_cv(iris[, 1:4], iris$Species, folds = 1)), "`folds` must be \"loo\""),
    list(quote(pp_cv(iris[, 1:4], iris$Species, folds = 151)), "a whole number from 2 to the 150"),
    list(quote(pp_cv(iris[, 1:4], iris$Species, folds = 1:10)), "one for each of the 150 rows"),
    list(quote(pp_cv(iris[, 1:4], iris$Species, folds = rep(1, 150))),
         "at least two different labels"),
    list(quote(pp_cv(iris[, 1:4], iris$Species, q = 9)),
         "the fit of fold 1 of 10 failed: `q` must be a whole number"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})
