# How soon a SIGINT stops a split-index rating of pp_index(): each call runs
# in a child R process, which the parent signals `wait` seconds after the
# child reports its process id; the child notes when tryCatch(interrupt = )
# caught it. A call the signal does not stop within LIMIT seconds (default
# 60) is killed and reported so.
#   R_LIBS=build/rlib Rscript bench/split_interrupts.R [repeats]
libs <- paste(.libPaths(), collapse = ":")
limit <- as.numeric(Sys.getenv("LIMIT", "60"))
repeats <- if (length(commandArgs(TRUE))) as.integer(commandArgs(TRUE)[1]) else 3L

run_case <- function(setup, call, wait) {
  dir <- tempfile("split-interrupt-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  ready <- file.path(dir, "ready"); result <- file.path(dir, "result")
  writeLines(c("library(quorvik)", setup,
               sprintf("writeLines(as.character(Sys.getpid()), '%s')", ready),
               "t0 <- Sys.time()",
               sprintf(paste("caught <- tryCatch({ %s; c(NA, as.numeric(Sys.time() - t0,",
                             "units = 'secs')) }, interrupt = function(e) c(as.numeric(Sys.time()), NA))"),
                       call),
               sprintf("saveRDS(caught, '%s.part'); file.rename('%s.part', '%s')",
                       result, result, result)),
             file.path(dir, "child.R"))
  system2(file.path(R.home("bin"), "Rscript"), file.path(dir, "child.R"), wait = FALSE,
          env = paste0("R_LIBS=", libs), stdout = FALSE, stderr = FALSE)
  while (!file.exists(ready) || length(pid <- readLines(ready, warn = FALSE)) == 0L)
    Sys.sleep(0.01)
  Sys.sleep(wait)
  sent <- as.numeric(Sys.time())
  tools::pskill(as.integer(pid), tools::SIGINT)
  while (!file.exists(result)) {
    Sys.sleep(0.01)
    if (as.numeric(Sys.time()) - sent > limit) {
      tools::pskill(as.integer(pid), tools::SIGKILL)
      return(sprintf("not stopped %.0f s after the SIGINT (killed)", limit))
    }
  }
  Sys.sleep(0.05)
  r <- readRDS(result)
  if (is.na(r[1])) sprintf("not interrupted; the call took %.2f s", r[2])
  else sprintf("caught %.3f s after the SIGINT", r[1] - sent)
}

classes_1e5 <- paste("set.seed(1); n <- 1e5; x <- matrix(rnorm(2 * n), n);",
                     "cl <- sample(rep(seq_len(5e4), length.out = n))")
classes_2e5 <- paste("set.seed(1); n <- 2e5; x <- matrix(rnorm(2 * n), n);",
                     "cl <- sample(rep(seq_len(1e5), length.out = n))")
rows_4e6 <- paste("set.seed(1); n <- 4e6; x <- matrix(rnorm(2 * n), n);",
                  "cl <- rep(1:3, length.out = n); x[, 1] <- x[, 1] + cl")
cases <- list(
  list("Gini, 1e5 x 2, 50000 classes", classes_1e5, "gini", 3),
  list("entropy, 2e5 x 2, 100000 classes", classes_2e5, "entropy", 3),
  list("Gini, 4e6 x 2, three classes", rows_4e6, "gini", 0.45),
  list("Gini, 4e6 x 2, three classes", rows_4e6, "gini", 0.55))
for (case in cases) for (threads in c(1L, 4L)) for (k in seq_len(repeats))
  cat(sprintf("%s, threads %d, SIGINT at %.2f s: %s\n", case[[1]], threads, case[[4]],
              run_case(case[[2]], sprintf("pp_index(x, cl, '%s', threads = %d)", case[[3]],
                                          threads), case[[4]])))
