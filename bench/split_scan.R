# Default calls of pp_optimize() with a split index on two real data sets:
#   R_LIBS=build/rlib Rscript bench/split_scan.R sat|letter [repeats] [index]
# sat: mlbench's Satellite, first 2000 rows (2000 x 36, six classes);
# letter: LetterRecognition, first 3000 rows in raw units (3000 x 16, 26
# classes). Prints each call's time and value, then the least time.
library(quorvik)
library(mlbench)
args <- commandArgs(TRUE)
which <- args[1]
repeats <- if (length(args) > 1L) as.integer(args[2]) else 3L
index <- if (length(args) > 2L) args[3] else "gini"
if (which == "letter") {
  data(LetterRecognition)
  d <- LetterRecognition[1:3000, ]
  x <- as.matrix(d[, -1])
  cl <- d$lettr
} else {
  data(Satellite)
  d <- Satellite[1:2000, ]
  x <- as.matrix(d[, 1:36])
  cl <- d$classes
}
times <- numeric(repeats)
for (i in seq_len(repeats)) {
  set.seed(i)
  times[i] <- system.time(fit <- pp_optimize(x, cl, index = index))[["elapsed"]]
  cat(sprintf("repeat %d: %.2f s, value %.10g\n", i, times[i], fit$index_value))
}
cat(sprintf("%s, %s: least %.2f s\n", which, index, min(times)))
