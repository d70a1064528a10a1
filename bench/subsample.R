# Default calls of the searched indices on large data, for the subsample's
# size: the value (the library's rating on all rows) and the time of one call,
# one thread. Run it once per library, side by side:
#
#   R_LIBS=<library> Rscript bench/subsample.R <label> <data> <n> <indices> [seed] [control]
#
# <data> is "sim" (p = 20, three classes of shares 0.5, 0.3, 0.2 whose means
# differ along five columns, q = 2) or "shuttle" (mlbench::Shuttle, 58000 rows
# of 9 variables in 7 classes, the smallest of 11 rows, q = 2), replicated
# with noise to n rows when n is larger than the set. <indices> is a comma
# list; [control] an R expression for `control`, e.g. "list(subsample = FALSE)".
# One line per call on stdout: label, data, n, index, seed, value, seconds.
suppressPackageStartupMessages(library(quorvik))
args <- commandArgs(TRUE)
label <- args[1]; set <- args[2]; n <- as.numeric(args[3])
indices <- strsplit(args[4], ",")[[1]]
seed <- if (length(args) >= 5) as.integer(args[5]) else 1L
control <- if (length(args) >= 6) eval(parse(text = args[6])) else list()

sim_data <- function(n, p = 20) {
  set.seed(100)
  cl <- sample(1:3, n, replace = TRUE, prob = c(0.5, 0.3, 0.2))
  x <- matrix(stats::rnorm(n * p), n, p)
  shift <- rbind(c(0, 0, 0, 0, 0), c(1.2, 0.6, 0, 0.4, 0), c(0.3, 1.5, 0.8, 0, 0.5))
  x[, 1:5] <- x[, 1:5] + shift[cl, ]
  list(x = x, class = factor(letters[cl]))
}
shuttle_data <- function(n) {
  e <- new.env()
  utils::data("Shuttle", package = "mlbench", envir = e)
  x <- as.matrix(e$Shuttle[, 1:9]) + 0
  class <- droplevels(e$Shuttle$Class)
  if (n <= nrow(x)) {
    set.seed(100)
    rows <- sort(sample.int(nrow(x), n))
    return(list(x = x[rows, ], class = class[rows]))
  }
  # Replicated with noise of a tenth of each column's spread.
  set.seed(100)
  rows <- rep_len(seq_len(nrow(x)), n)
  spread <- apply(x, 2L, stats::sd)
  list(x = x[rows, ] + matrix(stats::rnorm(n * 9), n, 9) * rep(spread / 10, each = n),
       class = class[rows])
}
d <- if (set == "sim") sim_data(n) else shuttle_data(n)
for (index in indices) {
  set.seed(seed)
  t <- system.time(fit <- pp_optimize(d$x, d$class, index = index, q = 2, threads = 1,
                                      control = control))[["elapsed"]]
  cat(sprintf("%s %s %d %s %d %.10g %.2f\n", label, set, as.integer(n), index, seed,
              fit$index_value, t))
}
