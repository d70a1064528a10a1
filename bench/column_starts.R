# Default calls of the split indices under other values of the tuned
# constants, for choosing them: one process per variant, the variants run
# side by side (at once, one thread each), each over the same cases and
# seeds. A line per call to stdout: variant, data, index, q, seed, value
# against the best known (bench/best_known.csv), seconds.
#   OPENBLAS_NUM_THREADS=1 R_LIBS=<library> Rscript bench/column_starts.R \
#     <variant> <constant=value,...|-> <data:index:q,...> <seeds>
# e.g. `new2 column_starts=2 ionosphere:entropy:2,sonar:gini:3 1:4`; a
# constant is named without its leading dot, `-` keeps the library's own.
suppressMessages(library(quorvik))
source("bench/data_sets.R")
args <- commandArgs(trailingOnly = TRUE)
variant <- args[1]
if (args[2] != "-") for (s in strsplit(args[2], ",")[[1]]) {
  kv <- strsplit(s, "=")[[1]]
  name <- paste0(".", kv[1])
  old <- get(name, envir = asNamespace("quorvik"))
  value <- as.numeric(kv[2])
  # (the decays: that of the annealing)
  if (length(old) > 1L) value <- replace(old, 1L, value)
  if (is.integer(old)) value <- as.integer(value)
  utils::assignInNamespace(name, value, "quorvik")
}
cases <- strsplit(strsplit(args[3], ",")[[1]], ":")
seeds <- eval(parse(text = args[4]))
known <- utils::read.csv("bench/best_known.csv")
for (case in cases) {
  d <- data_sets[[case[1]]]
  q <- as.integer(case[3])
  best <- max(known$best[known$data == case[1] & known$index == case[2] & known$r == 1 &
                           known$q == q])
  for (seed in seeds) {
    set.seed(seed)
    t <- system.time(fit <- pp_optimize(d$x, d$class, index = case[2], q = q))[["elapsed"]]
    cat(sprintf("%s,%s,%s,%d,%d,%.5f,%.3f,%.17g\n", variant, case[1], case[2], q, seed,
                fit$index_value / best, t, fit$index_value))
  }
}
