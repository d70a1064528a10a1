# Long calls under the user's control: an interrupt (SIGINT) caught as R's
# interrupt condition, workers' searches stopped with it, progress through
# progressr, and one warning instead of "ZERO VARIANCE" lines.

rscript <- function() file.path(R.home("bin"), "Rscript")
r_libs <- function() paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))

# Runs `code` in a child R process that, before each of `rounds` long calls,
# writes its process id to <ready>-<k>; the parent sends SIGINT by that id
# `waits[k]` seconds later and notes when. The child saves its results to
# `result` (an RDS file). Returns them with the times the signals were sent.
interrupt_child <- function(code, rounds, waits, timeout = 400, started = 0L) {
  dir <- tempfile("quorvik-child-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  ready <- file.path(dir, "ready")
  result <- file.path(dir, "result.rds")
  script <- file.path(dir, "child.R")
  writeLines(c(sprintf("ready <- %s; result <- %s; rounds <- %d",
                       deparse(ready), deparse(result), rounds), code), script)
  # Large blocks straight from mmap, so that a freed one leaves the resident
  # memory at once: without it glibc raises its mmap threshold after the
  # first free and later blocks of the R layer stay in the heap, which reads
  # as growth where nothing leaked.
  # The child's temporary directory inside dir, where its restarts mark their
  # start (R/pp_optimize.R): with `started`, each wait begins once that many
  # restarts of the call run, whatever the load of the machine.
  system2(rscript(), script, wait = FALSE,
          env = c(r_libs(), "MALLOC_MMAP_THRESHOLD_=131072", paste0("TMPDIR=", dir)),
          stdout = file.path(dir, "out"), stderr = file.path(dir, "err"))
  sent <- numeric(rounds)
  deadline <- Sys.time() + timeout
  for (k in seq_len(rounds)) {
    flag <- sprintf("%s-%d", ready, k)
    while (!file.exists(flag) || length(pid <- readLines(flag, warn = FALSE)) == 0L) {
      if (Sys.time() > deadline) stop(sprintf("the child did not get ready for call %d: ", k),
                                      paste(readLines(file.path(dir, "err")), collapse = "\n"))
      Sys.sleep(0.05)
    }
    while (length(Sys.glob(file.path(dir, "Rtmp*", "quorvik-stop-*-started-*"))) < started) {
      if (Sys.time() > deadline) stop("the child's restarts did not start: ",
                                      paste(readLines(file.path(dir, "err")), collapse = "\n"))
      Sys.sleep(0.02)
    }
    Sys.sleep(waits[k])
    sent[k] <- as.numeric(Sys.time())
    tools::pskill(as.integer(pid), tools::SIGINT)
  }
  while (!file.exists(result)) {
    if (Sys.time() > deadline) {
      tools::pskill(as.integer(pid))
      stop("the child did not finish: ", paste(readLines(file.path(dir, "err")), collapse = "\n"))
    }
    Sys.sleep(0.1)
  }
  Sys.sleep(0.2)  # the file is complete once the child has renamed it
  c(readRDS(result), list(sent = sent))
}

# The child's side: data whose default search takes many seconds, a short
# reference call, `rounds` interrupted long calls with the time each was
# caught and the resident memory after it, and the reference call again.
child_code <- function(plan_code, restarts) c(
  "library(quorvik)",
  plan_code,
  "rss <- function() {",
  "  line <- grep('^VmRSS:', readLines('/proc/self/status'), value = TRUE)",
  "  as.numeric(gsub('[^0-9]', '', line)) / 1024",
  "}",
  "set.seed(1)",
  "n <- 200000",
  "x <- matrix(rnorm(n * 8), n)",
  "cl <- rep(1:3, length.out = n)",
  "x[, 1] <- x[, 1] + cl",
  "reference <- function() {",
  "  set.seed(3)",
  "  fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2, search = 'cooling', restarts = 2)",
  "  list(fit = fit[c('projection', 'index_value', 'restart_values')], seed = .Random.seed)",
  "}",
  "before <- reference()",
  "caught <- rep(NA_real_, rounds); memory <- rep(NA_real_, rounds); next_call <- rep(NA_real_, rounds)",
  "workers <- list()",
  "for (k in seq_len(rounds)) {",
  "  writeLines(as.character(Sys.getpid()), paste0(ready, '-', k))",
  sprintf(paste("  caught[k] <- tryCatch({ pp_optimize(x, cl, q = 2, search = 'annealing',",
                "restarts = %d); NA_real_ },"), restarts),
  "                        interrupt = function(cond) as.numeric(Sys.time()))",
  "  started <- Sys.time()",
  "  again <- reference()",
  "  next_call[k] <- as.numeric(difftime(Sys.time(), started, units = 'secs'))",
  "  invisible(gc())",
  "  memory[k] <- rss()",
  "  if (!inherits(future::plan(), 'sequential')) {",
  "    # Each worker's own memory, by process id.",
  "    on_workers <- future.apply::future_lapply(1:2, function(i, rss) {",
  "      invisible(gc()); c(Sys.getpid(), rss())",
  "    }, rss = rss)",
  "    for (w in on_workers) workers[[as.character(w[1])]][k] <- w[2]",
  "  }",
  "}",
  "after <- reference()",
  "saveRDS(list(caught = caught, memory = memory, next_call = next_call, workers = workers,",
  "             same = identical(before, after), again = identical(before, again)),",
  "        paste0(result, '.part'))",
  "file.rename(paste0(result, '.part'), result)")

check_interrupted_child <- function(res, label) {
  if (nzchar(Sys.getenv("QUORVIK_SHOW"))) print(list(res$caught - res$sent, res$memory, res$next_call, res$workers))
  latency <- res$caught - res$sent
  expect_false(anyNA(latency), label = paste(label, ": every long call was interrupted"))
  expect_true(all(latency >= 0 & latency < 1),
              label = sprintf("%s: caught within 1 s (latencies %s)", label,
                              paste(format(latency, digits = 2), collapse = ", ")))
  expect_true(res$same, label = paste(label, ": set.seed() reproduces a call after the interrupts"))
  expect_true(res$again, label = paste(label, ": the call right after an interrupt"))
  # A leak of one interrupted search's work arrays is several MB (the
  # projected data alone are 200000 x 2 doubles, 3.2 MB); rounds 3 to 6 add
  # none.
  growth <- max(res$memory[-(1:2)]) - res$memory[2]
  expect_lt(growth, 3, label = sprintf("%s: memory growth over four interrupted calls (MB)", label))
}

test_that("SIGINT stops a long search within a second in a sequential session", {
  skip_on_os("windows")
  # Child R processes interrupted on a timer: run by scripts/test.sh, which
  # sets NOT_CRAN, and left out of R CMD check, which runs after it.
  skip_on_cran()
  res <- interrupt_child(child_code("future::plan(future::sequential)", 1L),
                         rounds = 6, waits = c(2, rep(0.5, 5)))
  check_interrupted_child(res, "restarts = 1")
  res <- interrupt_child(child_code("future::plan(future::sequential)", 3L),
                         rounds = 3, waits = c(2, 0.5, 0.5))
  latency <- res$caught - res$sent
  expect_true(all(latency >= 0 & latency < 1), label = "restarts = 3, sequential plan")
  expect_true(res$same)
})

test_that("SIGINT stops a split rating within its columns, on one thread and on several", {
  skip_on_os("windows")
  # Child R processes interrupted on a timer: run by scripts/test.sh, which
  # sets NOT_CRAN, and left out of R CMD check, which runs after it.
  skip_on_cran()
  # 100000 rows of 50000 classes: a cut costs a pass over the classes, so
  # each call runs for many seconds (the entropy index for minutes) and its
  # columns are long; the checks between columns alone came after seconds
  # to minutes, and the ratings on threads checked nothing.
  calls <- c("pp_index(x, cl, 'gini', threads = 1)", "pp_index(x, cl, 'gini', threads = 3)",
             "pp_index(x, cl, 'entropy', threads = 1)", "pp_index(x, cl, 'entropy', threads = 3)")
  code <- c(
    "library(quorvik)",
    "small <- function() pp_index(round(iris[, 1:4]), iris$Species, 'entropy', threads = 2)",
    "before <- small()",
    "set.seed(1)",
    "n <- 100000",
    "x <- matrix(rnorm(2 * n), n)",
    "cl <- sample(rep(seq_len(50000), length.out = n))",
    sprintf("calls <- %s", paste(deparse(calls), collapse = "")),
    "caught <- rep(NA_real_, rounds)",
    "for (k in seq_len(rounds)) {",
    "  writeLines(as.character(Sys.getpid()), paste0(ready, '-', k))",
    "  caught[k] <- tryCatch({ eval(parse(text = calls[k])); NA_real_ },",
    "                        interrupt = function(cond) as.numeric(Sys.time()))",
    "}",
    "saveRDS(list(caught = caught, again = identical(small(), before)), paste0(result, '.part'))",
    "file.rename(paste0(result, '.part'), result)")
  res <- interrupt_child(code, rounds = length(calls), waits = rep(1, length(calls)))
  latency <- res$caught - res$sent
  if (nzchar(Sys.getenv("QUORVIK_SHOW"))) print(latency)
  expect_false(anyNA(latency), label = "every split rating was interrupted")
  # Measured within 0.02 s; the bound leaves room for a loaded machine.
  expect_true(all(latency >= 0 & latency < 5),
              label = sprintf("caught within 5 s (latencies %s)",
                              paste(format(latency, digits = 2), collapse = ", ")))
  expect_true(res$again, label = "a rating after the interrupts is whole")
})

test_that("SIGINT stops the workers' searches too under plan(multisession)", {
  skip_on_os("windows")
  # Child R processes interrupted on a timer: run by scripts/test.sh, which
  # sets NOT_CRAN, and left out of R CMD check, which runs after it.
  skip_on_cran()
  plan_code <- sprintf(
    "future::plan(future::multisession, workers = 2, rscript_libs = %s)",
    paste(deparse(.libPaths()), collapse = ""))
  # The interrupts come once the restarts run on both workers (an interrupt
  # while they are sent replaces the workers, see below).
  res <- interrupt_child(child_code(plan_code, 4L), rounds = 5, waits = c(2, 1, 1, 1, 1),
                         started = 2L)
  if (nzchar(Sys.getenv("QUORVIK_SHOW"))) print(list(res$caught - res$sent, res$memory, res$next_call, res$workers))
  latency <- res$caught - res$sent
  expect_true(all(latency >= 0 & latency < 1),
              label = sprintf("caught within 1 s (latencies %s)",
                              paste(format(latency, digits = 2), collapse = ", ")))
  expect_true(res$same)
  expect_true(res$again)
  # Each worker had two restarts of some ten seconds or more left: the next
  # call found them free within a few seconds, the workers having stopped.
  expect_true(all(res$next_call < 5),
              label = sprintf("the next call waited %s s",
                              paste(format(res$next_call, digits = 2), collapse = ", ")))
  # Every worker's memory stays flat from the second interrupted call on
  # (a leaked search would hold 3.2 MB of projected data alone).
  expect_length(res$workers, 2L)
  for (w in res$workers) {
    growth <- max(w[-(1:2)]) - w[2]
    expect_lt(growth, 3, label = sprintf("a worker's memory growth over three interrupted calls (MB): %s",
                                         paste(format(w, digits = 5), collapse = ", ")))
  }
})

test_that("an interrupt while the restarts are sent to the workers leaves the plan usable", {
  skip_on_os("windows")
  # Interrupts from 0.6 to 1.3 s into the call: some land before the futures
  # are sent, some while the data go out to the workers (a half written
  # message, after which the next call on the plan waited for ever), some in
  # the searches. Every round's next call must work.
  plan_code <- sprintf(
    "future::plan(future::multisession, workers = 2, rscript_libs = %s)",
    paste(deparse(.libPaths()), collapse = ""))
  res <- interrupt_child(child_code(plan_code, 4L), rounds = 8, waits = seq(0.6, 1.3, by = 0.1))
  expect_false(anyNA(res$caught))
  expect_true(res$again)
  expect_true(res$same)
})

# Counts the progression updates of code, with their amounts and times.
progress_of <- function(code) {
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  updates <- list()
  withCallingHandlers(code, progression = function(p) {
    if (identical(p$type, "update"))
      updates[[length(updates) + 1L]] <<- c(amount = p$amount, time = as.numeric(Sys.time()))
  })
  do.call(rbind, updates)
}

test_that("progress is one progressr step per restart under every plan", {
  for (strategy in c("sequential", "multisession")) {
    old <- if (strategy == "sequential") future::plan(future::sequential) else
      future::plan(future::multisession, workers = 2, rscript_libs = .libPaths())
    set.seed(1)
    updates <- progress_of(pp_optimize(iris[, 1:4], iris$Species, search = "cooling",
                                       restarts = 5))
    future::plan(old)
    expect_identical(nrow(updates), 5L, label = strategy)
    expect_equal(sum(updates[, "amount"]), 5, label = strategy)
  }
  set.seed(1)
  updates <- progress_of(pp_optimize(iris[, 1:4], iris$Species, search = "annealing",
                                     restarts = 1))
  expect_identical(nrow(updates), 1L)
  expect_equal(sum(updates[, "amount"]), 1)
})

test_that("a long single search reports its progress in parts of a step", {
  set.seed(1)
  n <- 100000
  x <- matrix(rnorm(n * 6), n)
  cl <- rep(1:2, length.out = n)
  x[, 1] <- x[, 1] + cl
  set.seed(2)
  started <- as.numeric(Sys.time())
  # The annealing search at this decay makes some 7000 passes, a few seconds
  # (the cooling search stops at 1000 passes, which can take under a second).
  updates <- progress_of(fit <- pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.999,
                                            restarts = 1, threads = 1))
  elapsed <- as.numeric(Sys.time()) - started
  # About one report every half second of searching, and the parts make one
  # step.
  expect_gte(nrow(updates), max(2, floor(elapsed / 2)))
  expect_true(all(updates[, "amount"] > 0))
  expect_equal(sum(updates[, "amount"]), 1)
  # The same search without progress, bit for bit.
  set.seed(2)
  plain <- pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.999, restarts = 1,
                       threads = 1)
  expect_identical(plain$projection, fit$projection)
  # On threads the loop reports too, and the search is the same.
  set.seed(2)
  threaded <- progress_of(on_threads <- pp_optimize(x, cl, q = 2, search = "annealing",
                                                     decay = 0.9995, restarts = 1,
                                                     threads = 2))
  expect_gte(nrow(threaded), 2)
  expect_equal(sum(threaded[, "amount"]), 1)
  set.seed(2)
  expect_identical(pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.9995,
                               restarts = 1, threads = 1)$projection,
                   on_threads$projection)

  # Whatever the progress function draws from R's stream during the search
  # is undone: the search and R's stream after it are the same as with no
  # one listening.
  args <- list(x = x, codes = cl, sizes = tabulate(cl), method = 1L, q = 2L,
               search = "annealing", temperature = 1, decay = 0.995, energy = 0.001,
               r = 1L, lambda = 0.1)
  draws <- 0
  runs <- lapply(list(NULL, function(amount) draws <<- draws + length(stats::runif(3))),
                 function(progress) {
    set.seed(9)
    out <- quorvik:::with_control(do.call(quorvik:::search_native, args), progress)
    list(out = out[c("index", "projection")], seed = .Random.seed)
  })
  expect_gt(draws, 0)
  expect_identical(runs[[2]], runs[[1]])
})

test_that("a search whose every rating vanishes gives one warning and no stdout line", {
  # Constant columns and a PDA penalty so small that the penalised total
  # scatter of every projection, n * lambda, is below 1e-8.
  code <- paste(
    "library(quorvik)",
    "x <- cbind(a = rep(2, 60), b = rep(-1, 60)); cl <- rep(1:3, 20)",
    "warned <- character(0)",
    "keep <- function(w) { warned <<- c(warned, conditionMessage(w)); invokeRestart('muffleWarning') }",
    "for (restarts in c(1, 3)) {",
    "  set.seed(1)",
    "  withCallingHandlers(pp_optimize(x, cl, 'pda', lambda = 1e-12, search = 'cooling',",
    "                                  restarts = restarts), warning = keep)",
    "}",
    "value <- withCallingHandlers(pp_index(x, cl, 'pda', lambda = 1e-12), warning = keep)",
    "cat('value', value, '\\n')",
    "cat(sprintf('warning: %s\\n', warned), sep = '')",
    "cat('direct\\n')",
    "invisible(.C('pda', 60L, 2L, 3L, x, cl, 1:3, c(20L, 20L, 20L), 0, 1e-12, PACKAGE = 'quorvik'))",
    sep = "\n")
  out <- stdout_of(code)
  warnings <- grep("^warning: ", out, value = TRUE)
  expect_length(warnings, 3L)  # one per call
  # A cooling search of 688 passes rates 689 projections.
  expect_match(warnings[1], "All 689 ratings of the PDA index had a vanished denominator",
               fixed = TRUE)
  expect_match(warnings[2], "All 2,067 ratings of the PDA index", fixed = TRUE)
  expect_match(warnings[3], "The pda index cannot be computed: its denominator vanished",
               fixed = TRUE)
  expect_true("value NA " %in% out)
  # The only line is the direct .C call's, after "direct".
  expect_identical(out[out == "ZERO VARIANCE"], "ZERO VARIANCE")
  expect_identical(out[length(out)], "ZERO VARIANCE")
  expect_identical(out[length(out) - 1L], "direct")
})

test_that("pp_index gives NA with one warning where the denominator vanishes", {
  # Cases the checks in R let through reach the library, whose count gives
  # the warning: the PDA index with a penalty, on data without spread.
  flat <- cbind(a = rep(1, 150), b = rep(3, 150))
  for (lambda in c(1e-12, 1e-11)) {
    warned <- 0
    value <- withCallingHandlers(pp_index(flat, iris$Species, "pda", lambda = lambda),
                                 warning = function(w) {
                                   warned <<- warned + 1
                                   expect_match(conditionMessage(w), "singular", fixed = TRUE)
                                   invokeRestart("muffleWarning")
                                 })
    expect_identical(value, NA_real_)
    expect_identical(warned, 1)
  }
  # Defined values stay as they were, without a warning.
  expect_silent(v <- pp_index(iris[, 1:4], iris$Species, "pda", lambda = 0.3))
  expect_identical(v, native("pda", 150L, 4L, 3L, as.matrix(iris[, 1:4]),
                             as.integer(iris$Species), 1:3, c(50L, 50L, 50L), value = 0,
                             0.3)$value)
})

test_that("a progress handler that errors or jumps away ends the search cleanly", {
  set.seed(1)
  n <- 100000
  x <- matrix(rnorm(n * 6), n)
  cl <- rep(1:2, length.out = n)
  x[, 1] <- x[, 1] + cl
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  within_search <- function(p) identical(p$type, "update") && p$amount < 1
  # A Gini search here lasts some twenty seconds, long enough for a report
  # within it (they come every half second) on any machine; the handlers
  # below end it at the first one.
  long <- function() pp_optimize(x, cl, index = "gini", q = 2, search = "cooling",
                                 decay = 0.995, restarts = 1, threads = 1)
  # An error in a handler is raised once the search has returned.
  expect_error(withCallingHandlers(long(), progression = function(p)
    if (within_search(p)) stop("handler failed")), "handler failed")
  # A jump to a restart outside the call passes through the library, which
  # returns its memory and saves the generator state before R goes on.
  jumped <- withRestarts(
    withCallingHandlers(long(), progression = function(p)
      if (within_search(p)) invokeRestart("leave")),
    leave = function() "left")
  expect_identical(jumped, "left")
  # The session goes on: the same seed gives the same search as ever.
  set.seed(7)
  a <- pp_optimize(iris[, 1:4], iris$Species, search = "halving", restarts = 1)
  set.seed(7)
  b <- pp_optimize(iris[, 1:4], iris$Species, search = "halving", restarts = 1)
  expect_identical(a$projection, b$projection)
  expect_null(quorvik:::.control$progress)
})
