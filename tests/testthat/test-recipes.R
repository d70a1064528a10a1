# step_pp(): the projection learnt in prep() on the training rows is the fit
# of pp_optimize() on them, and bake() projects new rows as predict() does.

train <- c(1:35, 51:85, 101:135)

test_that("bake() gives the projected coordinates of predict() on new rows", {
  skip_if_not_installed("recipes")
  new <- iris[-train, ]
  new[2, "Sepal.Length"] <- NA
  cases <- list(
    list(outcome = "Species", index = "lda", q = 2, options = list()),
    list(outcome = dplyr::vars(Species), index = "pda", q = 1, options = list(lambda = 0.3)),
    list(outcome = "Species", index = "gini", q = 1, options = list(restarts = 2)))
  for (case in cases) {
    info <- paste(case$index, case$q)
    rec <- step_pp(recipes::recipe(Species ~ ., data = iris[train, ]),
                   recipes::all_numeric_predictors(), outcome = case$outcome,
                   index = case$index, q = case$q, options = case$options)
    set.seed(8)
    prepped <- recipes::prep(rec, training = iris[train, ])
    set.seed(8)
    fit <- do.call(pp_optimize, c(list(iris[train, 1:4], iris$Species[train],
                                       index = case$index, q = case$q), case$options))
    baked <- recipes::bake(prepped, new_data = new)
    names <- paste0("PP", seq_len(case$q))
    expect_identical(names(baked), c("Species", names), info = info)
    expect_identical(unname(as.matrix(baked[names])),
                     unname(predict(fit, new, na.action = na.pass)$x), info = info)
    expect_identical(unname(as.matrix(recipes::juice(prepped)[names])), unname(fit$projected),
                     info = info)
  }
  expect_true(is.na(baked$PP1[2]))
})

test_that("the step keeps columns, names them, and says what it is", {
  skip_if_not_installed("recipes")
  rec <- step_pp(recipes::recipe(Species ~ ., data = iris[train, ]),
                 Petal.Length, Petal.Width, outcome = "Species", q = 2,
                 prefix = "z", keep_original_cols = TRUE)
  expect_identical(recipes::tidy(rec, number = 1)$terms, c("Petal.Length", "Petal.Width"))
  expect_output(print(rec), "Projection pursuit \\(lda index, q = 2\\)")
  prepped <- recipes::prep(rec)
  expect_output(print(prepped), "Petal.Length, Petal.Width \\[trained\\]")
  baked <- recipes::bake(prepped, new_data = iris[-train, ])
  expect_identical(names(baked), c(names(iris), "z1", "z2"))
  fit <- pp_optimize(Species ~ Petal.Length + Petal.Width, iris[train, ], q = 2)
  tidied <- recipes::tidy(prepped, number = 1)
  expect_identical(tidied$terms, rep(c("Petal.Length", "Petal.Width"), 2L))
  expect_identical(tidied$value, as.vector(coef(fit)))
  expect_identical(recipes::required_pkgs(prepped), c("recipes", "quorvik"))
})

test_that("the step refuses what it cannot learn from", {
  skip_if_not_installed("recipes")
  rec <- recipes::recipe(Species ~ ., data = iris[train, ])
  expect_error(step_pp(rec, recipes::all_numeric_predictors()), "`outcome`")
  expect_error(step_pp(rec, recipes::all_numeric_predictors(), outcome = "Species",
                       options = list(q = 3)), "`q`")
  two <- step_pp(rec, recipes::all_numeric_predictors(),
                 outcome = c("Species", "Sepal.Width"))
  expect_error(recipes::prep(two), "one column")
  wide <- step_pp(rec, recipes::all_numeric_predictors(), outcome = "Species", q = 5)
  expect_error(recipes::prep(wide), "`q`")
  factors <- step_pp(rec, recipes::all_predictors(), recipes::all_outcomes(),
                     outcome = "Species")
  expect_error(recipes::prep(factors), "numeric|double")
})
