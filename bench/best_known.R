# The best values known of the indices without a closed form (Lr with r = 1,
# Gini, entropy) on the data sets of bench/data_sets.R, in the space the
# default call searches (standardised variables). Very long searches: every
# search, many restarts, slow schedules, each restart polished. Each search
# appends one row to bench/best_known.csv (the value it found, how, its
# restarts, the round and its seconds); the table only grows, and the
# benchmarks take the highest value per case. The restarts of a search run on
# the workers.
#   R_LIBS=build/rlib Rscript bench/best_known.R [data set ... | held_out]
#   BEST_KNOWN_ROUND=2 R_LIBS=build/rlib Rscript bench/best_known.R
# The held-out sets, Gini and entropy, q = 1 to 3, on two workers, stopping
# after 45 minutes (searches already in the table for the round are skipped,
# so a second run goes on where the first stopped):
#   BEST_KNOWN_ROUND=5 BEST_KNOWN_Q=1:3 BEST_KNOWN_INDICES=gini,entropy \
#   BEST_KNOWN_WORKERS=2 BEST_KNOWN_MINUTES=45 R_LIBS=build/rlib \
#   Rscript bench/best_known.R held_out
# Without BEST_KNOWN_Q, q = 1 and 2; without BEST_KNOWN_INDICES, all three.
library(quorvik)
source("bench/data_sets.R")

sets <- commandArgs(trailingOnly = TRUE)
if (length(sets) == 0L) sets <- setdiff(tuned, "iris")
if (identical(sets, "held_out")) sets <- held_out
out <- "bench/best_known.csv"

# Round 1 tries every search; round 2 runs the slowest schedules from other
# seeds; (rounds 3 and 4 were default calls with slower decays and the polish
# by whole rows, run by hand); round 5, for the held-out sets, default calls
# (informed starts, every restart polished) with slow decays and many
# restarts, each search of a round for every case before the next search.
round <- as.integer(Sys.getenv("BEST_KNOWN_ROUND", "1"))
schedules <- switch(as.character(round),
  "1" = list(
    list(label = "annealing decay 0.9999", search = "annealing", decay = 0.9999, restarts = 8),
    list(label = "annealing decay 0.9995", search = "annealing", decay = 0.9995, restarts = 24),
    list(label = "halving", search = "halving", restarts = 16),
    list(label = "cooling decay 0.999", search = "cooling", decay = 0.999, restarts = 16)),
  "2" = list(
    list(label = "annealing decay 0.99995", search = "annealing", decay = 0.99995, restarts = 16),
    list(label = "annealing decay 0.9999", search = "annealing", decay = 0.9999, restarts = 32)),
  "5" = list(
    list(label = "default call, decay 0.9997, 16 restarts", decay = 0.9997, restarts = 16),
    list(label = "default call, decay 0.9999, 8 restarts", decay = 0.9999, restarts = 8),
    list(label = "default call, decay 0.9995, 32 restarts", decay = 0.9995, restarts = 32)),
  stop("no searches for round ", round))
seed <- 20261222L + round - 1L
workers <- as.integer(Sys.getenv("BEST_KNOWN_WORKERS", "4"))
qs <- eval(parse(text = Sys.getenv("BEST_KNOWN_Q", "1:2")))
indices <- strsplit(Sys.getenv("BEST_KNOWN_INDICES", "lr,gini,entropy"), ",")[[1]]
minutes <- as.numeric(Sys.getenv("BEST_KNOWN_MINUTES", "Inf"))
deadline <- proc.time()[["elapsed"]] + 60 * minutes

done <- if (file.exists(out)) utils::read.csv(out) else NULL
ran <- function(name, index, q, label) {
  !is.null(done) && any(done$data == name & done$index == index & done$q == q &
                          done$how == label & done$round == round)
}

future::plan(future::multisession, workers = workers)
for (s in schedules) for (name in sets) for (index in indices) for (q in qs) {
  if (proc.time()[["elapsed"]] > deadline) break
  if (ran(name, index, q, s$label)) next
  d <- data_sets[[name]]
  started <- proc.time()[["elapsed"]]
  set.seed(seed)
  args <- list(d$x, d$class, index = index, q = q, r = 1, restarts = s$restarts)
  if (!is.null(s$search)) args$search <- s$search
  if (!is.null(s$decay)) args$decay <- s$decay
  fit <- do.call(pp_optimize, args)
  row <- data.frame(data = name, index = index, r = 1, q = q,
                    best = sprintf("%.10g", fit$index_value), how = s$label,
                    restarts = s$restarts, round = round,
                    seconds = round(proc.time()[["elapsed"]] - started))
  utils::write.table(row, out, sep = ",", row.names = FALSE, append = file.exists(out),
                     col.names = !file.exists(out))
  cat(sprintf("%s %s q=%d %.8g (%s) %ds\n", name, index, q, fit$index_value, s$label,
              row$seconds))
}
future::plan(future::sequential)
