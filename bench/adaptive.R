# Default calls of the split indices, one row per call with every search's
# value, for the adaptive restarts: run the same list of calls with two
# libraries side by side (one process each, one thread) and compare.
#   OPENBLAS_NUM_THREADS=1 R_LIBS=<library> Rscript bench/adaptive.R <out.csv> \
#     [sets] [seeds] [q] [cap]
# sets: comma-separated names of bench/data_sets.R (default the four small
# held-out sets), seeds and q as R ranges ("1:4", "1:3"); cap: the adaptive
# restarts' cap set for this run (the first round and the rounds unchanged),
# so that a run with a high cap holds every lower cap's calls as its prefix.
library(quorvik)
source("bench/data_sets.R")
args <- commandArgs(trailingOnly = TRUE)
out <- args[1]
sets <- if (length(args) > 1L) strsplit(args[2], ",")[[1]] else
  c("zoo", "sonar", "biopsy", "ionosphere")
seeds <- if (length(args) > 2L) eval(parse(text = args[3])) else 1:4
qs <- if (length(args) > 3L) eval(parse(text = args[4])) else 1:3
if (length(args) > 4L && exists(".restart_cap", asNamespace("quorvik")))
  utils::assignInNamespace(".restart_cap", as.integer(args[5]), "quorvik")
done <- if (file.exists(out)) utils::read.csv(out) else NULL
for (s in sets) for (i in c("gini", "entropy")) for (q in qs) for (seed in seeds) {
  if (!is.null(done) && any(done$data == s & done$index == i & done$q == q & done$seed == seed))
    next
  d <- data_sets[[s]]
  set.seed(seed)
  t <- system.time(f <- pp_optimize(d$x, d$class, index = i, q = q, threads = 1))[["elapsed"]]
  row <- data.frame(data = s, index = i, q = q, seed = seed,
                    index_value = sprintf("%.17g", f$index_value),
                    restart_values = paste(sprintf("%.17g", f$restart_values), collapse = ";"),
                    restarts = f$restarts, informed = f$informed, kept = f$kept,
                    doubtful = isTRUE(f$doubt$doubtful), seconds = round(t, 3))
  utils::write.table(row, out, sep = ",", row.names = FALSE, append = file.exists(out),
                     col.names = !file.exists(out))
}
