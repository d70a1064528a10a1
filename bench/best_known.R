# The best values known of the indices without a closed form (Lr with r = 1,
# Gini, entropy) on the data sets of bench/data_sets.R, q = 1 and 2, in the
# space the default call searches (standardised variables). Very long
# searches: every search, many restarts, slow schedules, each restart
# polished; the highest value met is kept, with the search that met it.
# Writes bench/best_known.csv (appending; the benchmarks take the highest
# value per case). Run on four workers:
#   R_LIBS=build/rlib Rscript bench/best_known.R [data set ...]
#   BEST_KNOWN_ROUND=2 R_LIBS=build/rlib Rscript bench/best_known.R
library(quorvik)
source("bench/data_sets.R")

sets <- commandArgs(trailingOnly = TRUE)
if (length(sets) == 0L) sets <- setdiff(names(data_sets), "iris")
out <- "bench/best_known.csv"

# Round 1 tries every search; round 2 (BEST_KNOWN_ROUND=2) runs the slowest
# schedules from other seeds.
round <- as.integer(Sys.getenv("BEST_KNOWN_ROUND", "1"))
schedules <- if (round == 1L) list(
  list(label = "annealing decay 0.9999", search = "annealing", cooling = 0.9999, restarts = 8),
  list(label = "annealing decay 0.9995", search = "annealing", cooling = 0.9995, restarts = 24),
  list(label = "halving", search = "halving", restarts = 16),
  list(label = "cooling decay 0.999", search = "cooling", cooling = 0.999, restarts = 16)) else list(
  list(label = "annealing decay 0.99995", search = "annealing", cooling = 0.99995, restarts = 16),
  list(label = "annealing decay 0.9999", search = "annealing", cooling = 0.9999, restarts = 32))
seed <- 20261222L + round - 1L
workers <- as.integer(Sys.getenv("BEST_KNOWN_WORKERS", "4"))
cases <- list(list(index = "lr", r = 1), list(index = "gini", r = 1),
              list(index = "entropy", r = 1))

future::plan(future::multisession, workers = workers)
for (name in sets) for (case in cases) for (q in 1:2) {
  d <- data_sets[[name]]
  started <- proc.time()[["elapsed"]]
  found <- lapply(schedules, function(s) {
    set.seed(seed)
    args <- list(d$x, d$class, index = case$index, q = q, r = case$r,
                 search = s$search, restarts = s$restarts)
    if (!is.null(s$cooling)) args$cooling <- s$cooling
    fit <- do.call(pp_optimize, args)
    data.frame(label = s$label, value = fit$index_value)
  })
  found <- do.call(rbind, found)
  best <- which.max(found$value)
  row <- data.frame(data = name, index = case$index, r = case$r, q = q,
                    best = sprintf("%.10g", found$value[best]), how = found$label[best],
                    restarts = sum(vapply(schedules, `[[`, numeric(1), "restarts")),
                    round = round,
                    seconds = round(proc.time()[["elapsed"]] - started))
  utils::write.table(row, out, sep = ",", row.names = FALSE, append = file.exists(out),
                     col.names = !file.exists(out))
  cat(sprintf("%s %s q=%d best %.8g (%s)  %s\n", name, case$index, q, found$value[best],
              found$label[best], paste(sprintf("%.6g", found$value), collapse = " ")))
}
future::plan(future::sequential)
