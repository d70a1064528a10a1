# Searches on a subsample of the rows (R/subsample.R): the rows drawn, the
# confirmation on all rows, and the control that sets the size.

# 1200 rows in classes of 1000, 190 and 10, apart along the first two columns.
subsample_fixture <- function() {
  set.seed(11)
  codes <- rep(1:3, c(1000, 190, 10))
  x <- matrix(rnorm(1200 * 4), 1200, 4)
  x[, 1:2] <- x[, 1:2] + cbind(c(0, 1.5, 0.5), c(0, 0.5, 2))[codes, ]
  list(x = x, class = factor(c("big", "mid", "few")[codes], c("big", "mid", "few")))
}

test_that("the subsample keeps every class, its share and a floor, drawn from R's stream", {
  codes <- rep(1:3, c(1000, 190, 10))
  set.seed(5)
  rows <- quorvik:::subsample_rows(codes, c(1000L, 190L, 10L), 300)
  set.seed(5)
  expect_identical(quorvik:::subsample_rows(codes, c(1000L, 190L, 10L), 300), rows)
  expect_false(is.unsorted(rows, strictly = TRUE))
  # Shares of 250, 48 and 2 rows; the floor of 100 raises the second, the
  # third keeps all its 10.
  expect_identical(tabulate(codes[rows], 3L), c(250L, 100L, 10L))
  # At most `size` rows: all of them, and no random number drawn.
  set.seed(5)
  before <- .Random.seed
  expect_null(quorvik:::subsample_rows(codes, c(1000L, 190L, 10L), 1200))
  expect_identical(.Random.seed, before)
  # More classes than the size holds at two rows: never one row of a class
  # (its within-class spread is 0), and all rows where two of each are all.
  many <- rep(1:600, each = 3)
  rows <- quorvik:::subsample_rows(many, rep(3L, 600), 1000)
  expect_identical(tabulate(many[rows], 600L), rep(2L, 600))
  expect_null(quorvik:::subsample_rows(rep(1:600, each = 2), rep(2L, 600), 1000))
})

test_that("a subsampled search is rated on all rows and reproducible under every plan", {
  d <- subsample_fixture()
  run <- function(index, threads) {
    set.seed(21)
    pp_optimize(d$x, d$class, index = index, q = 2, restarts = 2, threads = threads,
                control = list(subsample = 300))
  }
  for (index in c("lr", "gini")) {
    fit <- run(index, 1L)
    expect_identical(fit$subsample$rows, 360L, label = index)
    expect_identical(fit$subsample$of, 1200L, label = index)
    # The value reported and every restart's value are ratings on all rows.
    expect_identical(fit$index_value,
                     pp_index(predict(fit, d$x)$x, d$class, index), label = index)
    expect_gte(fit$index_value, max(fit$restart_values))
    old <- future::plan(future::multisession, workers = 2, rscript_libs = .libPaths())
    parallel <- tryCatch(run(index, 2L), finally = future::plan(old))
    expect_identical(parallel[c("projection", "index_value", "restart_values")],
                     fit[c("projection", "index_value", "restart_values")], label = index)
    shown <- c(capture.output(print(fit)), capture.output(print(summary(fit))))
    expect_length(grep("the searches ran on 360 of the 1200 rows", shown, fixed = TRUE), 2L)
  }
})

test_that("`control$subsample` turns the subsample off or sets its size", {
  d <- subsample_fixture()
  fits <- lapply(list(FALSE, TRUE, 1200), function(subsample) {
    set.seed(8)
    fit <- pp_optimize(d$x, d$class, index = "lr", q = 2, restarts = 2,
                       control = list(subsample = subsample))
    list(fit = fit[c("projection", "index_value", "restart_values", "subsample")],
         after = .Random.seed)
  })
  # 1200 rows are at most the default size and the size asked for: the
  # searches of all rows, the same bits and the same random numbers drawn.
  expect_null(fits[[1]]$fit$subsample)
  expect_identical(fits[[2]], fits[[1]])
  expect_identical(fits[[3]], fits[[1]])
  for (bad in list(50, 1.5, NA, "all", c(300, 400)))
    expect_error(pp_optimize(d$x, d$class, index = "lr", control = list(subsample = bad)),
                 "`control$subsample` must be TRUE, FALSE or a whole number", fixed = TRUE,
                 info = deparse(bad))
})

test_that("a subsampled split search makes its informed starts from all rows", {
  # The class floors of the subsample weigh its small classes up, and starts
  # made there led the split searches to lower peaks; the Lr index's starts
  # come from the rows searched.
  d <- subsample_fixture()
  ns <- asNamespace("quorvik")
  made <- ns$informed_starts
  seen <- integer(0)
  unlockBinding("informed_starts", ns)
  on.exit({
    assign("informed_starts", made, envir = ns)
    lockBinding("informed_starts", ns)
  })
  assign("informed_starts", function(data, ...) {
    seen <<- c(seen, nrow(data$x))
    made(data, ...)
  }, envir = ns)
  for (index in c("gini", "entropy", "lr")) {
    set.seed(21)
    fit <- pp_optimize(d$x, d$class, index = index, q = 2, restarts = 2,
                       control = list(subsample = 300))
    expect_identical(fit$subsample$rows, 360L, label = index)
  }
  expect_identical(seen, c(1200L, 1200L, 360L))
})
