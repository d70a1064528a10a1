# Default calls of the split indices with q = 3 on the four small held-out
# sets of bench/data_sets.R, seeds 1-4, against the best values known:
# worst and median ratio and seconds per case, and in all.
#   OPENBLAS_NUM_THREADS=1 R_LIBS=build/rlib Rscript bench/split_q3.R [restarts]
library(quorvik)
source("bench/data_sets.R")
k <- utils::read.csv("bench/best_known.csv")
args <- commandArgs(trailingOnly = TRUE)
restarts <- if (length(args)) as.integer(args[1]) else NULL
rows <- list()
for (s in c("zoo", "sonar", "biopsy", "ionosphere")) for (i in c("gini", "entropy")) {
  for (seed in 1:4) {
    d <- data_sets[[s]]
    set.seed(seed)
    call <- list(d$x, d$class, index = i, q = 3)
    if (!is.null(restarts)) call$restarts <- restarts
    t <- system.time(f <- do.call(pp_optimize, call))[["elapsed"]]
    b <- max(as.numeric(k$best[k$data == s & k$index == i & k$q == 3]))
    rows[[length(rows) + 1L]] <- data.frame(data = s, index = i, seed = seed,
                                            ratio = f$index_value / b, seconds = t)
  }
}
r <- do.call(rbind, rows)
print(stats::aggregate(cbind(ratio, seconds) ~ data + index, r,
                       function(v) c(worst = min(v), median = stats::median(v))))
cat(sprintf("worst %.4f, median %.4f, %.1f s in all\n", min(r$ratio), stats::median(r$ratio),
            sum(r$seconds)))
