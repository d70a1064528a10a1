# pp_caret(): caret's train() tunes q and the index by resampling, each
# candidate scored as a fold loop by hand scores it.

test_that("train() scores each candidate as pp_optimize() and predict() do by hand", {
  skip_if_not_installed("caret")
  grid <- expand.grid(q = 1:2, index = c("lda", "pda"), stringsAsFactors = FALSE)
  set.seed(11)
  control <- caret::trainControl(method = "cv", number = 3, classProbs = TRUE)
  tuned <- caret::train(iris[, 1:4], iris$Species, method = pp_caret(), tuneGrid = grid,
                        trControl = control)
  expect_identical(nrow(tuned$results), 4L)
  for (k in seq_len(nrow(grid))) {
    held_out <- vapply(tuned$control$index, function(rows) {
      fit <- pp_optimize(iris[rows, 1:4], iris$Species[rows], index = grid$index[k],
                         q = grid$q[k])
      mean(predict(fit, iris[-rows, 1:4])$class == iris$Species[-rows])
    }, numeric(1))
    row <- tuned$results$q == grid$q[k] & tuned$results$index == grid$index[k]
    expect_equal(tuned$results$Accuracy[row], mean(held_out), tolerance = 1e-12,
                 info = paste(grid$index[k], grid$q[k]))
  }
  best <- tuned$finalModel
  expect_s3_class(best, "pp_projection")
  expect_identical(c(best$q, best$index), c(tuned$bestTune$q, tuned$bestTune$index))
  new <- iris[c(3, 70, 120), ]
  expect_identical(predict(tuned, new), predict(best, new)$class)
  expect_equal(as.matrix(predict(tuned, new, type = "prob")), predict(best, new)$posterior,
               ignore_attr = TRUE)
})

test_that("the default candidates are quick fits, at most one direction per variable", {
  model <- pp_caret()
  two <- model$grid(iris[, 1:2], iris$Species, len = 3)
  expect_identical(two$q, rep(1:2, 3L))
  expect_identical(unique(two$index), c("lda", "lda_scaled", "pda"))
  set.seed(2)
  drawn <- model$grid(iris[, 1:4], iris$Species, len = 5, search = "random")
  expect_true(all(drawn$q %in% 1:4) && all(drawn$index %in% quorvik:::index_names()))
  expect_identical(model$sort(two)$q, rep(1:2, each = 3L))
  expect_error(model$fit(iris[, 1:4], iris$Species, wts = rep(1, 150),
                         param = two[1, ]), "weights")
})
