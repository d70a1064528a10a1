# The ceiling of the split indices: the highest value one cut per column can
# reach with the class sizes given.

test_that("the ceiling is the best cut over every way of counting rows to one side", {
  # Every vector of class counts below a cut, not only the pure partings:
  # the ceiling's claim that a cut splitting no class is best.
  cases <- list(c(3, 2, 4), c(1, 1), c(5, 1, 1, 2), c(2, 2, 2, 2), c(4, 3, 3, 1, 2))
  for (sizes in cases) {
    below <- as.matrix(expand.grid(lapply(sizes, function(s) 0:s)))
    above <- matrix(sizes, nrow(below), length(sizes), byrow = TRUE) - below
    for (index in c("gini", "entropy")) {
      best <- min(parting_impurity(below, above, index))
      expected <- if (index == "gini") 1 - best else 1 - best / log(length(sizes))
      expect_equal(quorvik:::split_ceiling(sizes, index)$value, expected,
                   tolerance = 1e-12, info = paste(index, toString(sizes)))
    }
  }
})

test_that("the knapsack over class sizes finds the best pure parting", {
  # Against every parting of the classes into two groups, for uneven sizes,
  # where the best parting is not the even one; and many classes, beyond any
  # enumeration, against the closed forms of equal sizes.
  cases <- list(c(50, 50, 50, 50), c(30, 5, 7, 40, 2), c(9, 1, 1, 1), 3:14)
  for (sizes in cases) {
    g <- length(sizes)
    sides <- as.matrix(expand.grid(rep(list(0:1), g - 1L)))[-1L, , drop = FALSE]
    below <- cbind(0, sides) * matrix(sizes, nrow(sides), g, byrow = TRUE)
    above <- matrix(sizes, nrow(below), g, byrow = TRUE) - below
    for (index in c("gini", "entropy")) {
      best <- min(parting_impurity(below, above, index))
      expected <- if (index == "gini") 1 - best else 1 - best / log(g)
      top <- quorvik:::split_ceiling(sizes, index)
      expect_equal(top$value, expected, tolerance = 1e-12, info = paste(index, toString(sizes)))
      expect_identical(sum(top$groups), g)
    }
  }
  expect_equal(quorvik:::split_ceiling(rep(10, 26), "entropy")$value, 1 - log(13) / log(26))
  expect_equal(quorvik:::split_ceiling(rep(10, 26), "gini")$value, 20 / 260)
  # 1e5 classes (one at a time the knapsack took hours), equal and mixed
  expect_equal(quorvik:::split_ceiling(rep(2, 1e5), "gini")$value, 2 / 1e5)
  mixed <- quorvik:::split_ceiling(c(rep(2, 5e4), rep(3, 5e4), 7), "gini")
  expect_identical(sum(mixed$groups), 100001L)
  crabs <- MASS::crabs
  group <- interaction(crabs$sp, crabs$sex)
  for (index in c("gini", "entropy"))
    expect_equal(quorvik:::split_ceiling(tabulate(group), index)$value, 0.5)
  # The library's rating of data that part the four crab classes into two
  # pure groups of two reaches it; no projection of the crabs rates higher.
  two_groups <- matrix(as.numeric(crabs$sp == "O"), ncol = 1) + 0
  expect_equal(pp_index(two_groups, group, index = "entropy"), 0.5, tolerance = 1e-12)
  expect_equal(pp_index(two_groups, group, index = "gini"), 0.5, tolerance = 1e-12)
  lda <- pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")], group, q = 2)
  expect_lt(pp_index(lda$projected, group, index = "entropy"), 0.5)
})

test_that("the ceiling's sentence names the value and the parting, for split indices only", {
  set.seed(1)
  fit <- pp_optimize(Species ~ ., iris, index = "entropy", search = "halving", restarts = 1)
  expect_identical(quorvik:::ceiling_note(fit), paste(
    "The entropy index is at most 0.5794 with these 3 classes: one cut per column parts",
    "them at best into two pure groups (2 and 1 classes)."))
  expect_null(quorvik:::ceiling_note(pp_optimize(Species ~ ., iris)))
})

test_that("a call stops its searches once an informed start reaches the ceiling", {
  # iris: the exact LDA start parts setosa from the others, the ceiling, so
  # no search runs; crabs (q = 2): no start is there, but a search from one
  # gets there, so no random restart runs (the informed searches: the LDA
  # and Lr starts, two pairs of class-parting directions and the column
  # starts).
  crabs <- MASS::crabs
  cases <- list(
    list(x = iris[, 1:4], class = iris$Species, q = 1, searches = 0L, line = "no search ran"),
    list(x = crabs[, 4:8], class = interaction(crabs$sp, crabs$sex), q = 2,
         searches = 4L + quorvik:::.column_starts_polished,
         line = "no random restart ran"))
  for (case in cases) {
    info <- case$line
    set.seed(1)
    fit <- pp_optimize(case$x, case$class, index = "gini", q = case$q)
    top <- quorvik:::split_ceiling(tabulate(as.integer(case$class)), "gini")$value
    expect_identical(fit$restarts, 0L, info = info)
    expect_identical(fit$ceiling_stop$searches, case$searches, info = info)
    expect_identical(length(fit$restart_values), max(1L, case$searches), info = info)
    expect_equal(fit$index_value, top, tolerance = 1e-12, info = info)
    expect_identical(fit$index_value, pp_index(fit$projected, case$class, index = "gini"),
                     info = info)
    # (the lines wrapped)
    shown <- function(object) {
      gsub("\\s+", " ", paste(utils::capture.output(print(object)), collapse = " "))
    }
    expect_match(shown(fit), case$line, fixed = TRUE, info = info)
    expect_match(shown(summary(fit)), case$line, fixed = TRUE, info = info)
  }
  # The searches that ran are those of the call that runs every restart:
  # each search keeps the stream drawn for it before any ran. (Without the
  # rule that stops at the ceiling the informed searches come last.)
  ns <- asNamespace("quorvik")
  rule <- ns$at_ceiling
  unlockBinding("at_ceiling", ns)
  on.exit({
    assign("at_ceiling", rule, envir = ns)
    lockBinding("at_ceiling", ns)
  })
  assign("at_ceiling", function(value, ceiling) FALSE, envir = ns)
  set.seed(1)
  every <- pp_optimize(cases[[2]]$x, cases[[2]]$class, index = "gini", q = 2)
  expect_gt(every$restarts, 0L)
  expect_identical(every$restart_values[every$restarts + seq_len(every$informed)],
                   fit$restart_values)
})
