# Default Gini and entropy calls on wide data, where the classes often
# separate as well as one cut per column can (the index's ceiling): the
# simulated classes of bench/subsample.R (sim_data(), three classes) at 100
# rows, one thread, q = 1 and 2. Run it once per library, side by side:
#
#   R_LIBS=<library> Rscript bench/wide_ceiling.R <label> <p> [q,...] [indices] [timeout]
#
# One line per call on stdout: label, index, n, p, q, value, seconds, and the
# searches that ran (random restarts + informed searches; 0 where an informed
# start reached the ceiling). A call that runs past [timeout] seconds (no
# limit by default) is stopped and shown with NA.
suppressPackageStartupMessages(library(quorvik))
args <- commandArgs(TRUE)
label <- args[1]; p <- as.numeric(args[2])
qs <- if (length(args) >= 3) as.integer(strsplit(args[3], ",")[[1]]) else 1:2
indices <- if (length(args) >= 4) strsplit(args[4], ",")[[1]] else c("gini", "entropy")
limit <- if (length(args) >= 5) as.numeric(args[5]) else Inf
lines <- readLines(file.path("bench", "subsample.R"))
eval(parse(text = lines[grep("^sim_data", lines):(grep("^shuttle_data", lines) - 1L)]))
d <- sim_data(100, p)
for (index in indices) for (q in qs) {
  set.seed(1)
  setTimeLimit(elapsed = limit, transient = TRUE)
  t <- system.time(fit <- tryCatch(
    pp_optimize(d$x, d$class, index = index, q = q, threads = 1), error = function(e) NULL))
  setTimeLimit()
  ran <- if (is.null(fit)) NA else fit$restarts + fit$informed
  cat(sprintf("%s %s 100 %d %d %.10g %.2f %s\n", label, index, as.integer(p), q,
              if (is.null(fit)) NA else fit$index_value, t[["elapsed"]], ran))
}
