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
child_code <- function(plan_code, restarts) {
  c(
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
    "caught <- rep(NA_real_, rounds); memory <- rep(NA_real_, rounds)",
    "next_call <- rep(NA_real_, rounds)",
    "workers <- list()",
    "for (k in seq_len(rounds)) {",
    "  writeLines(as.character(Sys.getpid()), paste0(ready, '-', k))",
    sprintf(paste("  caught[k] <- tryCatch({ pp_optimize(x, cl, q = 2, search = 'annealing',",
                  "restarts = %d, control = list(subsample = FALSE)); NA_real_ },"),
            restarts),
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
}

check_interrupted_child <- function(res, label) {
  if (nzchar(Sys.getenv("QUORVIK_SHOW")))
    print(list(res$caught - res$sent, res$memory, res$next_call, res$workers))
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
  # A million rows in 48 columns: each call runs for one to three seconds
  # here, most of it in the native rating, and its columns are long; the
  # checks between columns alone once came after seconds to minutes (when a
  # cut cost a pass over the classes), and the ratings on threads checked
  # nothing.
  calls <- c("pp_index(x, cl, 'gini', threads = 1)", "pp_index(x, cl, 'gini', threads = 3)",
             "pp_index(x, cl, 'entropy', threads = 1)", "pp_index(x, cl, 'entropy', threads = 3)")
  code <- c(
    "library(quorvik)",
    "small <- function() pp_index(round(iris[, 1:4]), iris$Species, 'entropy', threads = 2)",
    "before <- small()",
    "set.seed(1)",
    "n <- 1000000",
    "x <- matrix(rnorm(48 * n), n)",
    "cl <- sample(rep(seq_len(1000), length.out = n))",
    sprintf("calls <- %s", paste(deparse(calls), collapse = "")),
    "caught <- rep(NA_real_, rounds)",
    "for (k in seq_len(rounds)) {",
    "  writeLines(as.character(Sys.getpid()), paste0(ready, '-', k))",
    "  caught[k] <- tryCatch({ eval(parse(text = calls[k])); NA_real_ },",
    "                        interrupt = function(cond) as.numeric(Sys.time()))",
    "}",
    "saveRDS(list(caught = caught, again = identical(small(), before)), paste0(result, '.part'))",
    "file.rename(paste0(result, '.part'), result)")
  res <- interrupt_child(code, rounds = length(calls), waits = rep(0.6, length(calls)))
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
  if (nzchar(Sys.getenv("QUORVIK_SHOW")))
    print(list(res$caught - res$sent, res$memory, res$next_call, res$workers))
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
    expect_lt(growth, 3, label = sprintf(
      "a worker's memory growth over three interrupted calls (MB): %s",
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

test_that("SIGINT stops pp_cv's folds within a second, under every plan", {
  skip_on_os("windows")
  skip_on_cran()
  # Folds of many seconds each, with restarts within; under multisession the
  # interrupt comes once a fold runs on each worker. The next call finds the
  # workers free.
  for (plan_code in c("future::plan(future::sequential)", sprintf(
    "future::plan(future::multisession, workers = 2, rscript_libs = %s)",
    paste(deparse(.libPaths()), collapse = "")))) {
    res <- interrupt_child(c(
      "library(quorvik)", plan_code,
      "set.seed(1); n <- 100000; x <- matrix(rnorm(n * 6), n)",
      "cl <- rep(1:3, length.out = n); x[, 1] <- x[, 1] + cl",
      "writeLines(as.character(Sys.getpid()), paste0(ready, '-1'))",
      "caught <- tryCatch({ pp_cv(x, cl, index = 'lr', q = 2, search = 'annealing',",
      "  restarts = 2, folds = 4); NA_real_ }, interrupt = function(cond) as.numeric(Sys.time()))",
      "started <- Sys.time(); again <- pp_cv(iris[, 1:4], iris$Species, folds = 4)$accuracy",
      "next_call <- as.numeric(difftime(Sys.time(), started, units = 'secs'))",
      "saveRDS(list(caught = caught, next_call = next_call, again = again),",
      "        paste0(result, '.part'))",
      "file.rename(paste0(result, '.part'), result)"),
      rounds = 1, waits = 1, started = if (grepl("multisession", plan_code)) 2L else 1L)
    latency <- res$caught - res$sent
    expect_true(!is.na(latency) && latency >= 0 && latency < 1,
                label = sprintf("%s: caught within 1 s (%s)", plan_code, format(latency)))
    expect_lt(res$next_call, 5, label = plan_code)
    expect_gt(res$again, 0.9, label = plan_code)
  }
})

# Runs `code` (lines) in a child R: Rscript, or R reading it as an
# interactive session would. Returns its standard output and error.
r_child <- function(code, interactive = FALSE) {
  dir <- tempfile("quorvik-child-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  script <- file.path(dir, "child.R")
  writeLines(code, script)
  out <- file.path(dir, "out"); err <- file.path(dir, "err")
  if (interactive)
    system2(file.path(R.home("bin"), "R"), c("--interactive", "--no-save", "-q"),
            stdin = script, stdout = out, stderr = err, env = r_libs())
  else
    system2(rscript(), script, stdout = out, stderr = err, env = r_libs())
  list(out = readLines(out, warn = FALSE), err = readLines(err, warn = FALSE))
}

# The CPU seconds a process has used, NA once it has ended.
cpu_seconds <- function(pid) {
  stat <- suppressWarnings(tryCatch(readLines(file.path("/proc", pid, "stat"), n = 1L),
                                    error = function(e) character()))
  if (!length(stat)) return(NA_real_)
  fields <- strsplit(sub("^.*\\) ", "", stat), " ")[[1L]]
  if (fields[1L] == "Z") return(NA_real_)
  # utime and stime, fields 14 and 15 of the line, in clock ticks
  sum(as.numeric(fields[12:13])) / 100
}

test_that("the workers end their searches when the caller's R ends under Rscript", {
  skip_on_os("windows")
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/stat"))
  plan_code <- sprintf(
    "future::plan(future::multisession, workers = 2, rscript_libs = %s)",
    paste(deparse(.libPaths()), collapse = ""))
  # SIGINT: R ends within a tenth of a second and removes its temporary
  # directory, the stop file with it; SIGKILL: R removes nothing.
  for (signal in c(tools::SIGINT, tools::SIGKILL)) {
    dir <- tempfile("quorvik-child-")
    dir.create(dir)
    ready <- file.path(dir, "ready"); workers <- file.path(dir, "workers")
    writeLines(c("library(quorvik)", plan_code,
                 "pids <- unlist(future.apply::future_lapply(1:2, function(i) Sys.getpid()))",
                 sprintf("writeLines(as.character(pids), %s)", deparse(workers)),
                 "set.seed(1); n <- 20000; x <- matrix(rnorm(n * 6), n)",
                 "cl <- rep(1:2, length.out = n); x[, 1] <- x[, 1] + cl",
                 sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(ready)),
                 "pp_optimize(x, cl, index = 'gini', search = 'annealing', restarts = 4,",
                 "            decay = 0.9999, refine = FALSE, control = list(subsample = FALSE))"),
               file.path(dir, "child.R"))
    system2(rscript(), file.path(dir, "child.R"), wait = FALSE,
            env = c(r_libs(), paste0("TMPDIR=", dir)),
            stdout = file.path(dir, "out"), stderr = file.path(dir, "err"))
    deadline <- Sys.time() + 120
    while ((!file.exists(ready) || !file.exists(workers) ||
            length(Sys.glob(file.path(dir, "Rtmp*", "quorvik-stop-*-started-*"))) < 2L) &&
           Sys.time() < deadline)
      Sys.sleep(0.05)
    main <- as.integer(readLines(ready))
    pids <- as.integer(readLines(workers))
    Sys.sleep(1)
    sent <- Sys.time()
    tools::pskill(main, signal)
    # The first half second from which both workers use less than a fifth of
    # a CPU (or have ended).
    idle_at <- NA
    while (is.na(idle_at) && Sys.time() < sent + 20) {
      before <- vapply(pids, cpu_seconds, numeric(1))
      Sys.sleep(0.5)
      used <- vapply(pids, cpu_seconds, numeric(1)) - before
      if (all(is.na(used) | used < 0.1))
        idle_at <- as.numeric(difftime(Sys.time(), sent, units = "secs")) - 0.5
    }
    for (pid in pids) tools::pskill(pid, tools::SIGKILL)
    unlink(dir, recursive = TRUE)
    expect_true(!is.na(idle_at) && idle_at < 2,
                label = sprintf("signal %d: the workers stopped %s s after the caller",
                                signal, format(idle_at, digits = 2)))
  }
})

test_that("a time limit ends a search as R's own error, caught by tryCatch, printed nowhere", {
  skip_on_cran()
  res <- r_child(c(
    "library(quorvik)",
    "future::plan(future::sequential)",
    "set.seed(1); n <- 100000; x <- matrix(rnorm(n * 6), n)",
    "cl <- rep(1:2, length.out = n); x[, 1] <- x[, 1] + cl",
    "for (restarts in c(1, 3)) {",
    "  started <- Sys.time()",
    "  got <- tryCatch({",
    "    setTimeLimit(elapsed = 1, transient = TRUE)",
    "    pp_optimize(x, cl, index = 'gini', q = 2, search = 'cooling', decay = 0.995,",
    "                restarts = restarts, refine = FALSE, threads = 1,",
    "                control = list(subsample = FALSE))",
    "    'finished'",
    "  }, error = function(e) paste('error:', conditionMessage(e)),",
    "  interrupt = function(i) 'interrupt')",
    "  setTimeLimit()",
    "  cat(restarts, got, format(as.numeric(Sys.time() - started, units = 'secs')), '\\n')",
    "}"))
  for (restarts in c(1, 3)) {
    line <- grep(sprintf("^%d ", restarts), res$out, value = TRUE)
    expect_match(line, "error: reached elapsed time limit", fixed = TRUE,
                 label = sprintf("restarts = %d: %s", restarts, paste(res$out, collapse = "; ")))
    took <- as.numeric(sub(".* ", "", trimws(line)))
    expect_lt(took, 2.5, label = sprintf("restarts = %d: seconds until the error", restarts))
  }
  expect_false(any(grepl("time limit", res$err)),
               label = paste("standard error:", paste(res$err, collapse = "; ")))
})

test_that("no call leaves a sink, a handler, an option or R's BLAS threads changed", {
  skip_on_cran()
  # Global progress handlers act in interactive sessions only; their stdout
  # buffer is a sink, which a call that did not finish its progressor left
  # open (nothing printed any more). The session snapshots its state before
  # and after a call that ends normally, one that ends by an error (a time
  # limit) and one that is interrupted (SIGINT during the search).
  res <- r_child(interactive = TRUE, c(
    "library(quorvik)",
    "for (p in c('future', 'future.apply', 'progressr', 'parallelly')) loadNamespace(p)",
    "progressr::handlers(global = TRUE)",
    "state <- function() list(sinks = sink.number(), options = options(),",
    "  handlers = length(globalCallingHandlers()),",
    "  blas = tryCatch(quorvik:::native_blas_threads(), error = function(e) NA))",
    "before <- state()",
    "f <- pp_optimize(iris[, 1:4], iris$Species, q = 2, search = 'annealing', restarts = 2)",
    "normal <- state()",
    "set.seed(1); n <- 100000; x <- matrix(rnorm(n * 6), n)",
    "cl <- rep(1:2, length.out = n); x[, 1] <- x[, 1] + cl",
    "long <- function(restarts) pp_optimize(x, cl, index = 'gini', q = 2, search = 'cooling',",
    "  decay = 0.995, restarts = restarts, threads = 1, control = list(subsample = FALSE))",
    "e <- tryCatch({ setTimeLimit(elapsed = 2, transient = TRUE); long(2) },",
    "              error = function(e) 'error')",
    "setTimeLimit()",
    "failed <- state()",
    "i <- tryCatch(withCallingHandlers(long(1), progression = function(p)",
    "  if (identical(p$type, 'update')) tools::pskill(Sys.getpid(), tools::SIGINT)),",
    "  interrupt = function(i) 'interrupted')",
    "interrupted <- state()",
    "cat('ends:', e, i, '\\n')",
    "for (s in list(normal, failed, interrupted)) cat('same:', identical(s, before), '\\n')",
    "print('still printing')"))
  expect_true("ends: error interrupted " %in% res$out, label = paste(res$out, collapse = "\n"))
  expect_identical(sum(res$out == "same: TRUE "), 3L, label = paste(res$out, collapse = "\n"))
  expect_true(any(res$out == "[1] \"still printing\""))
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

# progressr's handlers draw whole steps: a search is 10000 of them.
steps <- 10000

test_that("progress is whole steps, 1000 per restart, under every plan", {
  for (strategy in c("sequential", "multisession")) {
    old <- if (strategy == "sequential") future::plan(future::sequential) else
      future::plan(future::multisession, workers = 2, rscript_libs = .libPaths())
    set.seed(1)
    updates <- progress_of(pp_optimize(iris[, 1:4], iris$Species, search = "cooling",
                                       restarts = 5))
    future::plan(old)
    # At least one update per restart (a polish longer than a quarter second
    # adds some), in whole steps.
    expect_gte(nrow(updates), 5L, label = strategy)
    expect_true(all(updates[, "amount"] == round(updates[, "amount"])), label = strategy)
    expect_identical(sum(updates[, "amount"]), 5 * steps, label = strategy)
  }
  set.seed(1)
  updates <- progress_of(pp_optimize(iris[, 1:4], iris$Species, search = "annealing",
                                     restarts = 1))
  expect_gte(nrow(updates), 1L)
  expect_identical(sum(updates[, "amount"]), steps)
  # With informed starts their making has a search's share too, and the
  # share of those that came out NULL is reported with it: with q = 2 at
  # most eight on these 150 rows (two exact projections, two class-parting
  # pairs, the starts built column by column).
  set.seed(1)
  updates <- progress_of(fit <- pp_optimize(iris[, 1:4], iris$Species, "gini", q = 2,
                                            search = "halving", restarts = 2))
  informed <- 4L + quorvik:::.column_starts_polished
  expect_identical(sum(updates[, "amount"]), (1 + 2 + informed) * steps)
  expect_true(all(updates[, "amount"] == round(updates[, "amount"])))
})

test_that("a long single search reports its progress in parts of a step", {
  set.seed(1)
  n <- 40000
  x <- matrix(rnorm(n * 6), n)
  cl <- rep(1:2, length.out = n)
  x[, 1] <- x[, 1] + cl
  # The searches on all 40000 rows, not on a subsample of them.
  all_rows <- list(subsample = FALSE)
  set.seed(2)
  started <- as.numeric(Sys.time())
  # The annealing search at this decay makes some 7000 passes, about two
  # seconds on 40000 rows, four report intervals (the cooling search stops at
  # 1000 passes, which can take under a second).
  updates <- progress_of(fit <- pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.999,
                                            restarts = 1, threads = 1, control = all_rows))
  elapsed <- as.numeric(Sys.time()) - started
  # About one report every half second of searching, in whole steps that
  # make one search's. Under the coverage counts (scripts/coverage.sh) the
  # time goes to the counting, not to the search, and is no measure.
  if (!nzchar(Sys.getenv("QUORVIK_COVERAGE")))
    expect_gte(nrow(updates), max(2, floor(elapsed / 2)))
  expect_true(all(updates[, "amount"] > 0))
  expect_true(all(updates[, "amount"] == round(updates[, "amount"])))
  expect_identical(sum(updates[, "amount"]), steps)
  # The same search without progress, bit for bit.
  set.seed(2)
  plain <- pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.999, restarts = 1,
                       threads = 1, control = all_rows)
  expect_identical(plain$projection, fit$projection)
  # On threads the loop reports too, and the search is the same.
  set.seed(2)
  threaded <- progress_of(on_threads <- pp_optimize(x, cl, q = 2, search = "annealing",
                                                     decay = 0.9995, restarts = 1,
                                                     threads = 2, control = all_rows))
  expect_gte(nrow(threaded), 2)
  expect_identical(sum(threaded[, "amount"]), steps)
  set.seed(2)
  expect_identical(pp_optimize(x, cl, q = 2, search = "annealing", decay = 0.9995,
                               restarts = 1, threads = 1, control = all_rows)$projection,
                   on_threads$projection)

  # Whatever the progress function draws from R's stream during the search
  # is undone: the search and R's stream after it are the same as with no
  # one listening. The decay of the first search makes it long enough for
  # reports.
  args <- list(x = x, codes = cl, sizes = tabulate(cl), method = 1L, q = 2L,
               search = "annealing", temperature = 1, decay = 0.999, energy = 0.001,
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

# n rows of p normal columns in three classes, shifted apart along the first.
shifted_classes <- function(n, p) {
  set.seed(1)
  x <- matrix(rnorm(n * p), n)
  cl <- rep(1:3, length.out = n)
  x[, 1] <- x[, 1] + cl
  list(x = x, class = cl)
}

# The bar of a call begun at `started` (seconds) that has just ended moved
# at least every two seconds: its updates, the start and the end.
expect_bar_moves <- function(started, updates) {
  ended <- as.numeric(Sys.time())
  gaps <- diff(c(started, updates[, "time"], ended))
  expect_lt(max(gaps), 2, label = sprintf("the longest wait for the bar (%.2f s of %.1f s)",
                                          max(gaps), ended - started))
}

test_that("progress moves at least every two seconds, the starts' making included", {
  # Three classes, q = 1, the entropy index: the making of the informed
  # starts (exact projections, the best direction in their plane, the
  # class-parting regressions) precedes five searches, whose annealing share
  # creeps once it has cooled. 5000 rows make a call of some eight seconds,
  # four times the longest wait allowed.
  d <- shifted_classes(5000, 6)
  set.seed(2)
  started <- as.numeric(Sys.time())
  updates <- progress_of(pp_optimize(d$x, d$class, "entropy", q = 1, search = "annealing",
                                     restarts = 1, threads = 1))
  expect_bar_moves(started, updates)
  expect_identical(sum(updates[, "amount"]), (1 + 1 + 4) * steps)
})

test_that("the work on all rows after a subsample's searches moves the same bar", {
  # 40000 rows searched on 1000 of them: the annealing hop from the winner
  # on all rows takes some four seconds after the searches, and the bar
  # moves through it and ends at its total.
  d <- shifted_classes(40000, 4)
  set.seed(2)
  total <- NULL
  types <- character()
  started <- as.numeric(Sys.time())
  updates <- withCallingHandlers(
    progress_of(pp_optimize(d$x, d$class, "gini", q = 1, restarts = 1, threads = 1,
                            control = list(subsample = 1000))),
    progression = function(p) {
      types <<- c(types, p$type)
      if (identical(p$type, "initiate")) total <<- p$steps
    })
  # A handler stops listening at the bar's finish: no update comes after it.
  finished <- match("finish", types, nomatch = length(types))
  expect_false("update" %in% types[seq_along(types) > finished])
  expect_bar_moves(started, updates)
  expect_identical(sum(updates[, "amount"]), as.numeric(total))
  expect_gte(total, quorvik:::.search_steps * 4 + quorvik:::.subsample_steps)
})

test_that("a search whose every rating vanishes gives one warning and no stdout line", {
  # Constant columns and a PDA penalty so small that the penalised total
  # scatter of every projection, n * lambda, is below 1e-8.
  code <- paste(
    "library(quorvik)",
    "x <- cbind(a = rep(2, 60), b = rep(-1, 60)); cl <- rep(1:3, 20)",
    "warned <- character(0)",
    "keep <- function(w) {",
    "  warned <<- c(warned, conditionMessage(w))",
    "  invokeRestart('muffleWarning')",
    "}",
    "for (restarts in c(1, 3)) {",
    "  set.seed(1)",
    "  withCallingHandlers(pp_optimize(x, cl, 'pda', lambda = 1e-12, search = 'cooling',",
    "                                  restarts = restarts), warning = keep)",
    "}",
    "value <- withCallingHandlers(pp_index(x, cl, 'pda', lambda = 1e-12), warning = keep)",
    "cat('value', value, '\\n')",
    "cat(sprintf('warning: %s\\n', warned), sep = '')",
    "cat('direct\\n')",
    "invisible(.C('pda', 60L, 2L, 3L, x, cl, 1:3, c(20L, 20L, 20L), 0, 1e-12,",
    "             PACKAGE = 'quorvik'))",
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
  within_search <- function(p) identical(p$type, "update") && p$amount < steps
  # A Gini search here lasts some twenty seconds, long enough for a report
  # within it (they come every half second) on any machine; the handlers
  # below end it at the first one.
  long <- function() {
    pp_optimize(x, cl, index = "gini", q = 2, search = "cooling", decay = 0.995, restarts = 1,
                threads = 1, refine = FALSE, control = list(subsample = FALSE))
  }
  # An error in a handler is raised once the search has returned.
  expect_error(withCallingHandlers(long(), progression = function(p) {
    if (within_search(p)) stop("handler failed")
  }), "handler failed")
  # A jump to a restart outside the call passes through the library, which
  # returns its memory and saves the generator state before R goes on.
  jumped <- withRestarts(
    withCallingHandlers(long(), progression = function(p) {
      if (within_search(p)) invokeRestart("leave")
    }),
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
