# Restarts of pp_optimize: how close the stochastic searches come to the best
# LDA index, with the default scaling and polish and bare (on the data as
# given, unpolished), and what eight restarts cost run one after another and
# on two workers. bench/quality.R has the table for every index.
# Run: R_LIBS=build-r/rlib Rscript bench/restarts.R [quality] [timing]
# (both parts when no part is named).
library(quorvik)

parts <- commandArgs(trailingOnly = TRUE)
if (length(parts) == 0L) parts <- c("quality", "timing")

crabs <- MASS::crabs
fgl <- MASS::fgl
data_sets <- list(
  iris = list(x = iris[, 1:4], class = iris$Species),
  crabs = list(x = crabs[, c("FL", "RW", "CL", "CW", "BD")],
               class = interaction(crabs$sp, crabs$sex)),
  fgl = list(x = fgl[, 1:9], class = fgl$type))

# The searches compared: annealing with the defaults and bare, from four
# restarts and a single start, and the other two searches bare.
bare <- list(scale = FALSE, refine = FALSE)
setups <- list(
  "annealing, 4 restarts" = list(search = "annealing"),
  "annealing, 4 restarts, bare" = c(list(search = "annealing"), bare),
  "annealing, 1 start" = list(search = "annealing", restarts = 1),
  "annealing, 1 start, bare" = c(list(search = "annealing", restarts = 1), bare),
  "cooling, 1 start, bare" = c(list(search = "cooling", restarts = 1), bare),
  "cooling, 4 restarts, bare" = c(list(search = "cooling"), bare),
  "halving, 4 restarts, bare" = c(list(search = "halving"), bare))

seeds <- 1:5

quality <- function() {
  rows <- list()
  for (name in names(data_sets)) for (q in 1:2) for (setup in names(setups)) {
    d <- data_sets[[name]]
    optimum <- pp_optimum(d$x, d$class, "lda", q = q)
    start <- proc.time()[["elapsed"]]
    found <- vapply(seeds, function(seed) {
      set.seed(seed)
      do.call(pp_optimize, c(list(d$x, d$class, index = "lda", q = q),
                             setups[[setup]]))$index_value
    }, numeric(1))
    seconds <- (proc.time()[["elapsed"]] - start) / length(seeds)
    rows[[length(rows) + 1L]] <- data.frame(
      data = name, q = q, search = setup,
      worst = min(found) / optimum, median = stats::median(found) / optimum,
      seconds = seconds)
  }
  table <- do.call(rbind, rows)
  cat(sprintf("Found / optimum of the LDA index over seeds %s (future::plan sequential)\n\n",
              paste(range(seeds), collapse = "-")))
  cat("| data | q | search | worst | median | s / call |\n|---|---|---|---|---|---|\n")
  with(table, cat(sprintf("| %s | %d | %s | %.5f | %.5f | %.3f |\n",
                          data, q, search, worst, median, seconds), sep = ""))
  invisible(table)
}

# restarts = 8 of the default search with q = 2, under each plan: on crabs,
# where one search takes some 0.04 s, and on simulated data (2000 rows, 8
# variables, 5 classes) where it takes some 0.2 s.
simulated <- function() {
  set.seed(9)
  n <- 2000L; p <- 8L
  class <- factor(sample(letters[1:5], n, replace = TRUE))
  x <- matrix(stats::rnorm(n * p), n, p) + outer(as.integer(class), stats::runif(p, 0, 0.5))
  list(x = x, class = class)
}

# The two plans take turns, in three rounds of three calls each, so that a
# change in the load of the machine touches both alike; the workers are
# started afresh each round, outside the timed calls.
timing <- function(rounds = 3L, reps = 3L) {
  cases <- list(crabs = data_sets$crabs, simulated = simulated())
  one_call <- function(d) {
    set.seed(1)
    pp_optimize(d$x, d$class, q = 2, search = "annealing", restarts = 8)
  }
  time_case <- function(d) {
    fit <- one_call(d)  # warm-up: the workers load the package
    seconds <- vapply(seq_len(reps), function(i)
      system.time(fit <<- one_call(d))[["elapsed"]], numeric(1))
    list(seconds = seconds, fit = fit)
  }
  plans <- list(sequential = function() future::plan(future::sequential),
                multisession = function() future::plan(future::multisession, workers = 2))
  on.exit(future::plan(future::sequential))
  seconds <- list(); fits <- list(); startup <- numeric(0)
  for (round in seq_len(rounds)) for (name in names(plans)) {
    startup <- c(startup, system.time(plans[[name]]())[["elapsed"]])
    for (case in names(cases)) {
      run <- time_case(cases[[case]])
      key <- paste(name, case)
      seconds[[key]] <- c(seconds[[key]], run$seconds)
      fits[[key]] <- run$fit
    }
  }
  cat(sprintf(paste("q = 2, restarts = 8: median of %d calls per plan (%d rounds, plans",
                    "taking turns); %d cores, load %s\n"),
              rounds * reps, rounds, parallel::detectCores(),
              paste(readLines("/proc/loadavg", warn = FALSE), collapse = " ")))
  cat("| data | sequential s | multisession, 2 workers s | speed-up | same result |\n")
  cat("|---|---|---|---|---|\n")
  for (case in names(cases)) {
    s1 <- stats::median(seconds[[paste("sequential", case)]])
    s2 <- stats::median(seconds[[paste("multisession", case)]])
    cat(sprintf("| %s | %.3f | %.3f | %.2f | %s |\n", case, s1, s2, s1 / s2,
                identical(coef(fits[[paste("sequential", case)]]),
                          coef(fits[[paste("multisession", case)]]))))
  }
  cat(sprintf("\nstarting the 2 workers took %.2f s (median)\n",
              stats::median(startup[seq(2L, length(startup), by = 2L)])))
  lat <- system.time(for (i in 1:10) future::value(future::future(NULL)))[["elapsed"]] / 10
  cat(sprintf("one empty future on a worker takes %.3f s there and back\n", lat))
}

if ("quality" %in% parts) quality()
if ("timing" %in% parts) { cat("\n"); timing() }
