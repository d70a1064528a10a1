# Searches on several threads: the same projection, index value and state of
# R's generator as on one, for every search and index, with one search or
# with restarts, and the threads argument and option checked.

# Data large enough that the library hands ratings to threads (at least 1000
# numbers): three classes apart on six variables, one rounded to give ties.
set.seed(42)
tx <- matrix(rnorm(300 * 6), 300, 6) + rep(c(0, 0.8, 1.6), each = 100)
tx[, 1] <- round(tx[, 1])
tcl <- factor(rep(c("a", "b", "c"), each = 100))

# One call from a fixed seed: its result and the generator state after it.
fit_on <- function(threads, ...) {
  set.seed(7)
  fit <- pp_optimize(tx, tcl, threads = threads, ...)
  list(projection = fit$projection, value = fit$index_value,
       values = fit$restart_values, seed = .Random.seed)
}

test_that("every search and index gives the same bits on 1, 2, 3 and 4 threads", {
  for (index in c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"))
    for (search in c("cooling", "annealing", "halving")) {
      # Quicker schedules than the defaults keep the test short.
      one <- fit_on(1L, index = index, search = search, q = 2, restarts = 1,
                    decay = 0.95, temperature = 1)
      for (threads in 2:4)
        expect_identical(fit_on(threads, index = index, search = search, q = 2,
                                restarts = 1, decay = 0.95, temperature = 1), one,
                         info = paste(index, search, threads, "threads"))
    }
})

test_that("the annealing's draws ahead below its floor are undone under every generator", {
  # Below its temperature floor the annealing on threads draws ahead from a
  # saved .Random.seed and sets it back; under Box-Muller (whose held-back
  # deviate is not in .Random.seed) it does not draw ahead.
  kinds <- list(c("Mersenne-Twister", "Inversion"), c("L'Ecuyer-CMRG", "Inversion"),
                c("Knuth-TAOCP-2002", "Kinderman-Ramage"), c("Mersenne-Twister", "Box-Muller"),
                c("Wichmann-Hill", "Ahrens-Dieter"))
  old <- RNGkind()
  on.exit(RNGkind(old[1], old[2], old[3]))
  for (kind in kinds) {
    RNGkind(kind[1], kind[2])
    one <- fit_on(1L, index = "lr", search = "annealing", q = 1, restarts = 1,
                  decay = 0.9, temperature = 0.5, energy = 0.2)
    expect_identical(fit_on(4L, index = "lr", search = "annealing", q = 1, restarts = 1,
                            decay = 0.9, temperature = 0.5, energy = 0.2), one,
                     info = paste(kind, collapse = " / "))
    expect_identical(RNGkind()[1:2], kind)
  }
})

test_that("restarts give the same bits on any number of threads", {
  one <- fit_on(1L, index = "gini", q = 1, restarts = 3, decay = 0.95)
  expect_identical(fit_on(4L, index = "gini", q = 1, restarts = 3, decay = 0.95), one)
})

test_that("a default split call gives the same bits on 1 and 2 threads", {
  # the shorter searches, the adaptive rounds and the column-by-column starts
  one <- fit_on(1L, index = "entropy", q = 2)
  expect_identical(fit_on(2L, index = "entropy", q = 2), one)
})

test_that("the option quorvik.threads is the default, and NULL takes the cores", {
  one <- fit_on(1L, index = "lr", q = 2, restarts = 1, decay = 0.95)
  old <- options(quorvik.threads = 3L)
  on.exit(options(old))
  expect_identical(fit_on(getOption("quorvik.threads"), index = "lr", q = 2,
                          restarts = 1, decay = 0.95), one)
  set.seed(7)
  by_option <- pp_optimize(tx, tcl, index = "lr", q = 2, restarts = 1, decay = 0.95)
  expect_identical(by_option$projection, one$projection)
  options(quorvik.threads = NULL)
  expect_identical(fit_on(NULL, index = "lr", q = 2, restarts = 1, decay = 0.95), one)
})

test_that("threads outside 1 to 256 are refused with a message naming the argument", {
  for (bad in list(0, -1, 2.5, 257, NA, "2", c(1, 2), Inf))
    expect_error(pp_optimize(tx, tcl, threads = bad), "`threads`", info = format(bad))
})

test_that("pp_index gives the same split index values on any number of threads", {
  wide <- cbind(tx, round(tx * 3), tx[, 1])
  for (index in c("gini", "entropy")) {
    one <- pp_index(wide, tcl, index, threads = 1L)
    expect_identical(pp_index(wide, tcl, index, threads = 3L), one, info = index)
    expect_identical(pp_index(wide, tcl, index, threads = 8L), one, info = index)
    # Untied columns: the value of cartgini and cartentropy.
    untied <- tx[, -1]
    codes <- as.integer(tcl)
    expect_identical(pp_index(untied, tcl, index, threads = 3L),
                     .C(if (index == "gini") "cartgini" else "cartentropy",
                        nrow(untied), ncol(untied), 3L, as.double(untied), codes,
                        tabulate(codes), value = 0, PACKAGE = "quorvik")$value,
                     info = index)
  }
  expect_identical(pp_index(tx, tcl, "lda", threads = 4L), pp_index(tx, tcl, "lda"))
  expect_error(pp_index(tx, tcl, "gini", threads = 0), "`threads`")
})

test_that("R's BLAS runs on one thread within a call and gets its count back", {
  blas <- function() quorvik:::native_blas_threads()
  skip_if(blas() < 2L, "R's BLAS has no thread count to hold")
  old <- blas()
  set.seed(3)
  n <- 5000
  x <- matrix(rnorm(n * 30), n) + rep(c(0, 0.7, 1.4), length.out = n)
  cl <- rep(1:3, length.out = n)
  # The R-level stages of a halving search (scaling, sphering, the exact
  # starts, the ratings of the results) are matrix products: on a threaded
  # BLAS they used ten times the CPU of the elapsed time with threads = 1.
  used <- system.time(pp_optimize(x, cl, "lda", q = 2, search = "halving", restarts = 1,
                                  threads = 1))
  expect_lt(used[["user.self"]] + used[["sys.self"]], 1.5 * used[["elapsed"]] + 0.2)
  expect_identical(blas(), old)
  # Seen from inside the call, and after an error and a jump out of it.
  old_options <- options(progressr.enable = TRUE)
  on.exit(options(old_options))
  inside <- integer()
  long <- function() {
    pp_optimize(x, cl, "gini", q = 1, search = "annealing", restarts = 1, decay = 0.995,
                threads = 2)
  }
  withCallingHandlers(long(), progression = function(p) inside <<- c(inside, blas()))
  expect_true(length(inside) > 0L && all(inside == 1L))
  expect_identical(blas(), old)
  expect_error(withCallingHandlers(long(), progression = function(p) {
    if (identical(p$type, "update")) stop("handler failed")
  }), "handler failed")
  expect_identical(blas(), old)
  withRestarts(withCallingHandlers(long(), progression = function(p) {
    if (identical(p$type, "update")) invokeRestart("leave")
  }), leave = function() NULL)
  expect_identical(blas(), old)
})

test_that("a request above 8 threads is taken as 8 with a message, with the same result", {
  expect_message(big <- fit_on(256, index = "lr", q = 2, search = "annealing"),
                 "`threads` = 256: a search or rating runs on at most 8 threads")
  expect_identical(big, fit_on(8, index = "lr", q = 2, search = "annealing"))
  expect_identical(quorvik:::check_threads(256), 8L)
  expect_message(value <- pp_index(tx, tcl, "entropy", threads = 100), "at most 8 threads")
  expect_identical(value, pp_index(tx, tcl, "entropy", threads = 1))
  expect_silent(pp_index(tx, tcl, "entropy", threads = 8))
  expect_silent(pp_index(tx, tcl, "entropy", threads = NULL))
})

test_that("the default count takes no more threads than the cores free, and one at least", {
  avail <- quorvik:::available_cores()
  expect_identical(avail, as.integer(parallelly::availableCores()))
  for (free in c(0L, 1L, 3L, 64L))
    expect_identical(quorvik:::call_threads(NULL, free = free),
                     max(1L, min(avail, quorvik:::native_max_threads(), free)), info = free)
  expect_identical(quorvik:::call_threads(4L, free = 0L), 4L)
  free <- quorvik:::native_free_cores()
  expect_true(free >= 0L && free <= parallel::detectCores())
})

test_that("a polished Lr call whose polish shares its rows among threads gives the same bits", {
  set.seed(3)
  big <- matrix(rnorm(700 * 4), 700, 4) + rep(c(0, 1, 2), length.out = 700)
  cl <- factor(rep(1:3, length.out = 700))
  fit <- function(threads) {
    set.seed(9)
    f <- pp_optimize(big, cl, index = "lr", q = 2, restarts = 1, decay = 0.9, threads = threads)
    list(f$projection, f$index_value, .Random.seed)
  }
  one <- fit(1L)
  for (threads in 2:3) expect_identical(fit(threads), one, info = threads)
})

test_that("an Lr call on many rows gives the same bits on 1, 2, 3 and 4 threads", {
  # Five blocks of rows for the polish's value and gradient, whose sums go to
  # the threads; the value reported stays the library's rating on all rows.
  set.seed(5)
  n <- 2600
  big <- matrix(rnorm(n * 5), n, 5) + rep(c(0, 0.8, 1.6), length.out = n)
  cl <- factor(rep(c("a", "b", "c"), length.out = n))
  for (search in c("annealing", "halving")) {
    fit <- function(threads) {
      set.seed(9)
      f <- pp_optimize(big, cl, index = "lr", q = 2, search = search, restarts = 1,
                       decay = 0.95, threads = threads)
      list(f$projection, f$index_value, .Random.seed)
    }
    one <- fit(1L)
    for (threads in 2:4) expect_identical(fit(threads), one, info = paste(search, threads))
    set.seed(9)
    f <- pp_optimize(big, cl, index = "lr", q = 2, search = search, restarts = 1, decay = 0.95)
    expect_identical(f$index_value, pp_index(predict(f, big)$x, cl, "lr"), info = search)
  }
})
