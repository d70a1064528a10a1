# What the default (exact) call of pp_optimize costs against pp_optimum, the
# value alone, for the closed-form indices: blocks of 50 calls of each, taking
# turns, 15 blocks; medians of the per-call times of the blocks. One core.
# Run: OPENBLAS_NUM_THREADS=1 R_LIBS=build/rlib Rscript bench/exact_timing.R
library(quorvik)
source("bench/data_sets.R")
sets <- setdiff(tuned, "iris")
block <- function(f, reps = 50L) system.time(for (i in seq_len(reps)) f())[["elapsed"]] / reps
cat(sprintf("load %s\n\n", paste(readLines("/proc/loadavg"), collapse = " ")))
cat("| data | index | q | pp_optimize ms | pp_optimum ms | ratio |\n|---|---|---|---|---|---|\n")
for (s in sets) for (case in list(list("lda", 1), list("lda_scaled", 1), list("pda", 1), list("lr", 2)))
  for (q in 1:2) {
    d <- data_sets[[s]]; index <- case[[1]]; r <- case[[2]]
    fit <- function() pp_optimize(d$x, d$class, index = index, q = q, r = r)
    opt <- function() pp_optimum(d$x, d$class, index = index, q = q, r = r, scale = TRUE)
    fit(); opt()
    a <- b <- numeric(0)
    for (k in 1:15) { a <- c(a, block(fit)); b <- c(b, block(opt)) }
    cat(sprintf("| %s | %s | %d | %.3f | %.3f | %.2f |\n", s,
                if (index == "lr") "lr (r = 2)" else index, q,
                1000 * stats::median(a), 1000 * stats::median(b),
                stats::median(a) / stats::median(b)))
  }
