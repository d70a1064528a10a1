# How close the default calls come to the optimum (closed form) or to the
# best value known (bench/best_known.csv), for every index, on the data sets
# of bench/data_sets.R in their own units, and what a default call costs
# against the default call before the exact stage, the scaling and the
# polish (annealing, 4 restarts, on the data as given, unpolished).
# Run: OPENBLAS_NUM_THREADS=1 R_LIBS=build/rlib Rscript bench/quality.R [workers]
# writes bench/quality.csv and prints the table; `bench/quality.R table`
# prints it again from bench/quality.csv against the best values known now.
# With QUALITY_ONLY=<index> only that index's cases run (with
# QUALITY_DATA=<data set> only that set's), and their rows replace those of
# bench/quality.csv. With QUALITY_VALUES=<file> each case runs its first
# QUALITY_SEEDS seeds (default all) untimed, without the old default, and
# writes every value found to <file> in hexadecimal, to compare two builds
# bit for bit (`cmp` of the two files); nothing else is written.
library(quorvik)
source("bench/data_sets.R")
args <- commandArgs(trailingOnly = TRUE)
table_only <- length(args) && args[1] == "table"
workers <- if (length(args) && !table_only) as.integer(args[1]) else 2L
sets <- setdiff(tuned, "iris")

old_default <- list(search = "annealing", scale = FALSE, refine = FALSE)
cases <- list()
add <- function(data, index, r, q, call, seeds)
  cases[[length(cases) + 1L]] <<- list(data = data, index = index, r = as.integer(r),
                                       q = q, call = call, seeds = seeds)
for (s in sets) {
  # the closed-form indices: the default (exact) call, q = 1 to 3
  for (i in c("lda", "lda_scaled", "pda")) for (q in 1:3) add(s, i, 1, q, "default", 1L)
  for (q in 1:2) add(s, "lr", 2, q, "default", 1L)
  # annealing for the LDA index, raw units, 5 seeds, q = 1 to 3
  for (q in 1:3) add(s, "lda", 1, q, "annealing", 1:5)
  # the indices without a closed form, and the Lr index (r = 2) searched
  for (q in 1:2) {
    add(s, "lr", 1, q, "default", 1:10)
    add(s, "lr", 2, q, "annealing", 1:10)
    add(s, "gini", 1, q, "default", 1:10)
    add(s, "entropy", 1, q, "default", 1:10)
  }
}

only <- Sys.getenv("QUALITY_ONLY")
if (nzchar(only)) cases <- Filter(function(case) case$index == only, cases)
data_only <- Sys.getenv("QUALITY_DATA")
if (nzchar(data_only)) cases <- Filter(function(case) case$data == data_only, cases)
values_file <- Sys.getenv("QUALITY_VALUES")
seeds_kept <- as.integer(Sys.getenv("QUALITY_SEEDS", "0"))
if (seeds_kept > 0L) cases <- lapply(cases, function(case) {
  case$seeds <- utils::head(case$seeds, seeds_kept)
  case
})

# Every value the case's seeds find, as hexadecimal text.
case_values <- function(case) {
  d <- data_sets[[case$data]]
  base <- list(d$x, d$class, index = case$index, q = case$q, r = case$r)
  extra <- if (case$call == "annealing") list(search = "annealing") else list()
  vapply(case$seeds, function(seed) {
    set.seed(seed)
    fit <- do.call(pp_optimize, c(base, extra))
    sprintf("%s %s r=%d q=%d %s seed=%d %a", case$data, case$index, case$r, case$q,
            case$call, seed, fit$index_value)
  }, "")
}
if (nzchar(values_file)) {
  future::plan(future::multisession, workers = workers)
  lines <- future.apply::future_lapply(cases, case_values, future.seed = TRUE)
  future::plan(future::sequential)
  writeLines(unlist(lines), values_file)
  quit(save = "no")
}

run_case <- function(case) {
  d <- data_sets[[case$data]]
  base <- list(d$x, d$class, index = case$index, q = case$q, r = case$r)
  extra <- if (case$call == "annealing") list(search = "annealing") else list()
  found <- numeric(0); seconds <- numeric(0); old_seconds <- numeric(0); doubtful <- 0L
  for (seed in case$seeds) {
    set.seed(seed)
    t <- system.time(fit <- do.call(pp_optimize, c(base, extra)))[["elapsed"]]
    found <- c(found, fit$index_value); seconds <- c(seconds, t)
    if (isTRUE(fit$doubt$doubtful)) doubtful <- doubtful + 1L
    if (seed <= 3L) {
      set.seed(seed)
      old_seconds <- c(old_seconds, system.time(do.call(pp_optimize, c(base, old_default)))[["elapsed"]])
    }
  }
  optimum_seconds <- if (case$call == "default" &&
                         (case$index %in% c("lda", "lda_scaled", "pda") || case$r == 2L))
    stats::median(replicate(5, system.time(pp_optimum(d$x, d$class, case$index, q = case$q,
                                                       r = case$r, scale = TRUE))[["elapsed"]]))
  else NA
  optimum <- pp_optimum(d$x, d$class, case$index, q = case$q, r = case$r, scale = TRUE)
  data.frame(data = case$data, index = case$index, r = case$r, q = case$q, call = case$call,
             seeds = length(case$seeds), optimum = optimum, worst = min(found),
             median = stats::median(found), best = max(found), doubtful = doubtful,
             seconds = stats::median(seconds), old_seconds = stats::median(old_seconds),
             optimum_seconds = optimum_seconds)
}

if (table_only) {
  table <- utils::read.csv("bench/quality.csv")
} else {
  future::plan(future::multisession, workers = workers)
  rows <- future.apply::future_lapply(cases, run_case, future.seed = TRUE)
  future::plan(future::sequential)
  table <- do.call(rbind, rows)
  if (nzchar(only) || nzchar(data_only)) {
    kept <- utils::read.csv("bench/quality.csv")
    key <- function(t) paste(t$data, t$index, t$r, t$q, t$call)
    kept[match(key(table), key(kept)), ] <- table
    table <- kept
  }
}
known <- utils::read.csv("bench/best_known.csv")
ref <- function(i) {
  if (!is.na(table$optimum[i])) return(c(table$optimum[i], NA))
  k <- known[known$data == table$data[i] & known$index == table$index[i] &
               known$r == table$r[i] & known$q == table$q[i], ]
  c(max(k$best, table$best[i]), max(k$best))
}
refs <- t(vapply(seq_len(nrow(table)), ref, numeric(2)))
table$reference <- refs[, 1]
table$of <- ifelse(is.na(table$optimum), "best known", "optimum")
if (!table_only) {
  utils::write.csv(table[setdiff(names(table), c("reference", "of"))], "bench/quality.csv",
                   row.names = FALSE)
  cat(sprintf("%d workers, load at the end %s\n\n", workers,
              paste(readLines("/proc/loadavg"), collapse = " ")))
}
cat("| data | index | q | call | seeds | against | worst | median | doubtful | s / call | old default s | pp_optimum s |\n")
cat("|---|---|---|---|---|---|---|---|---|---|---|---|\n")
with(table, cat(sprintf("| %s | %s | %d | %s | %d | %s | %.6f | %.6f | %d | %.3f | %.3f | %s |\n",
  data, ifelse(index == "lr", paste0("lr (r = ", r, ")"), index), q, call, seeds, of,
  worst / reference, median / reference, doubtful, seconds, old_seconds,
  ifelse(is.na(optimum_seconds), "", sprintf("%.4f", optimum_seconds))), sep = ""))
