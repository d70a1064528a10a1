# The three searches as R calls them: reproducible from set.seed, drawing a
# known number of deviates from R's generator, returning an orthonormal
# projection, and on iris coming close to the best LDA index any projection
# reaches.

iris_x <- as.matrix(iris[, 1:4])
iris_labels <- as.integer(iris$Species)

# One search on iris. decay and temperature are not read by optimize3;
# energy only by optimize2. NAOK lets NaN arguments through to the library.
search_iris <- function(name, q, method = 1L, decay = 0.99, temperature = 1,
                        energy = 1, start = double(4 * q)) {
  common <- list(150L, 4L, 3L, iris_x, iris_labels, 1:3, rep(50L, 3), as.integer(method),
                 decay, temperature, as.integer(q), index = 0, projection = start)
  tail_args <- if (name == "optimize2") list(energy, 2L, 0.5) else list(2L, 0.5)
  res <- do.call(native, c(list(name), common, tail_args, NAOK = TRUE))
  list(index = res$index, projection = matrix(res$projection, 4, q))
}

seed_after <- function(seed, deviates) {
  set.seed(seed)
  rnorm(deviates)
  .Random.seed
}

test_that("the same seed gives the same search, whatever the projection holds on entry", {
  for (name in c("optimize1", "optimize3")) {
    set.seed(42)
    a <- search_iris(name, 2)
    set.seed(42)
    b <- search_iris(name, 2, start = rep(NaN, 8))
    expect_identical(a, b, label = name)
  }
})

test_that("optimize3 does not read the decay or the temperature", {
  set.seed(7)
  a <- search_iris("optimize3", 2, decay = NaN, temperature = NaN)
  set.seed(7)
  b <- search_iris("optimize3", 2, decay = 0.5, temperature = -3)
  expect_identical(a, b)
})

test_that("a search leaves R's generator p q deviates on per rating", {
  p <- 4
  q <- 2
  set.seed(11)
  search_iris("optimize1", q, decay = 0.9, temperature = 1)  # 66 passes
  expect_identical(.Random.seed, seed_after(11, p * q * (1 + 66)))

  # Method 0 rates nothing, so nothing beats the start: 8 (2p + 1) passes of
  # four candidates.
  set.seed(12)
  search_iris("optimize3", q, method = 0L)
  expect_identical(.Random.seed, seed_after(12, p * q * (1 + 4 * 8 * (2 * p + 1))))

  # Method 0: every difference is 0, so the passes end with the cooling.
  set.seed(13)
  search_iris("optimize2", q, method = 0L, decay = 0.9, temperature = 1)
  expect_identical(.Random.seed, seed_after(13, p * q * (1 + 66)))
})

test_that("the returned projection is orthonormal to single precision", {
  for (name in c("optimize1", "optimize2", "optimize3")) {
    for (q in 1:3) {
      set.seed(q)
      a <- search_iris(name, q)$projection
      expect_lt(max(abs(crossprod(a) - diag(q))), tol_single(4), label = paste(name, "q", q))
    }
  }
})

test_that("on iris every search comes within 1% of the best LDA index, never above it", {
  for (q in 1:2) {
    best <- best_by_eigen(iris_x, iris_labels, "lda", q)
    for (name in c("optimize1", "optimize2", "optimize3")) {
      set.seed(100 + q)
      found <- search_iris(name, q)$index
      label <- paste(name, "q", q)
      expect_gt(found, 0.99 * best, label = label)
      # The LDA index depends only on the column space of the projection.
      expect_lte(found, best * (1 + tol_det(iris_x, iris_labels)), label = label)
    }
  }
})

test_that("optimize2 repeats itself in a fresh process, where its own generator starts at 0", {
  code <- paste(
    "x <- as.matrix(iris[, 1:4]); set.seed(5)",
    "r <- .C('optimize2', 150L, 4L, 3L, x, as.integer(iris$Species), 1:3, rep(50L, 3),",
    "  1L, 0.99, 1, 2L, index = 0, projection = double(8), 1000, 2L, 0.5, PACKAGE = 'quorvik')",
    "cat(sprintf('%a', c(r$index, r$projection)), sep = '\\n')",
    sep = "\n")
  code <- paste("library(quorvik)", code, sep = "\n")
  first <- stdout_of(code)
  second <- stdout_of(code)
  expect_length(first, 9)
  expect_identical(first, second)
})
