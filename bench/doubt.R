# The corpus for the doubt that print() reports: ten seeds of the default
# call pp_optimize(x, cl, index = i, q = q) for the Gini and entropy indices,
# q = 1 to 3, on the held-out sets of bench/data_sets.R (the smaller ones
# first), and of the Lr index with r = 1 on a few of them. One row per call
# in bench/doubt_corpus.csv: the value, every restart's value (the last
# `informed` of them from the informed starts, after the `restarts` random
# ones, which the adaptive restarts decide), the restart kept, whether
# the call was flagged doubtful, its seconds (one thread: the calls run on
# the workers, one each), each search's largest principal angle to the
# best's span (the fit's doubt$angles) and the index's ceiling.
#   OPENBLAS_NUM_THREADS=1 R_LIBS=build/rlib Rscript bench/doubt.R [workers]
# runs the calls not yet in the corpus (one case, ten seeds, at a time, so a
# stopped run goes on where it stopped);
#   R_LIBS=build/rlib Rscript bench/doubt.R report
# compares the corpus with the best values known (bench/best_known.csv, and
# the corpus itself where a call found more: such a value is added to
# bench/best_known.csv as round 6) and prints the table and how well the
# doubt, the package's rule applied again to each call's recorded values,
# tells a call more than 1 % below the best known, on all the calls and on
# each half of the sets the rule's constant was chosen and checked on.
library(quorvik)
source("bench/data_sets.R")
args <- commandArgs(trailingOnly = TRUE)
report <- length(args) && args[1] == "report"
workers <- if (length(args) && !report) as.integer(args[1]) else 2L
out <- "bench/doubt_corpus.csv"
seeds <- 1:10
short <- 0.01    # a call more than this below the best known is a miss
agreed <- 0.001  # the ten seeds agree when they lie within this of their best

sets <- c("zoo", "sonar", "biopsy", "ionosphere", "satellite", "letter")
stopifnot(setequal(sets, held_out))
cases <- list()
for (s in sets) for (i in c("gini", "entropy")) for (q in 1:3)
  cases[[length(cases) + 1L]] <- list(data = s, index = i, r = 1L, q = q)
for (s in c("zoo", "sonar", "biopsy")) for (q in 1:2)
  cases[[length(cases) + 1L]] <- list(data = s, index = "lr", r = 1L, q = q)

key <- function(t) paste(t$data, t$index, t$r, t$q)

one_call <- function(case, seed) {
  d <- data_sets[[case$data]]
  set.seed(seed, kind = "default", normal.kind = "default", sample.kind = "default")
  t <- system.time(fit <- pp_optimize(d$x, d$class, index = case$index, q = case$q,
                                      r = case$r))[["elapsed"]]
  data.frame(data = case$data, index = case$index, r = case$r, q = case$q, seed = seed,
             index_value = sprintf("%.17g", fit$index_value),
             restart_values = paste(sprintf("%.17g", fit$restart_values), collapse = ";"),
             restarts = fit$restarts, informed = fit$informed, kept = fit$kept,
             doubtful = isTRUE(fit$doubt$doubtful), seconds = round(t, 3),
             angles = paste(sprintf("%.2f", fit$doubt$angles), collapse = ";"),
             ceiling = sprintf("%.17g", quorvik:::fit_ceiling(table(d$class), case$index)))
}

if (!report) {
  future::plan(future::multisession, workers = workers)
  for (case in cases) {
    done <- if (file.exists(out)) utils::read.csv(out) else NULL
    todo <- if (is.null(done)) seeds else
      setdiff(seeds, done$seed[key(done) == key(case)])
    if (length(todo) == 0L) next
    rows <- future.apply::future_lapply(todo, function(seed) one_call(case, seed),
                                        future.seed = NULL)
    rows <- do.call(rbind, rows)
    utils::write.table(rows, out, sep = ",", row.names = FALSE, append = file.exists(out),
                       col.names = !file.exists(out))
    cat(sprintf("%s %s r=%d q=%d: %d calls, median %.2f s\n", case$data, case$index,
                case$r, case$q, nrow(rows), stats::median(rows$seconds)))
  }
  future::plan(future::sequential)
  quit(save = "no")
}

corpus <- utils::read.csv(out)
known_file <- "bench/best_known.csv"
known <- utils::read.csv(known_file)
# A call that found more than every long search is the best known now.
for (k in unique(key(corpus))) {
  rows <- corpus[key(corpus) == k, ]
  old <- known$best[key(known) == k]
  top <- which.max(rows$index_value)
  # compared as the table holds it, to ten digits
  best <- sprintf("%.10g", rows$index_value[top])
  if (length(old) && as.numeric(best) <= max(old)) next
  row <- data.frame(data = rows$data[top], index = rows$index[top], r = rows$r[top],
                    q = rows$q[top], best = best,
                    how = sprintf("default call, seed %d (bench/doubt.R)", rows$seed[top]),
                    restarts = length(strsplit(rows$restart_values[top], ";")[[1]]),
                    round = 6L, seconds = round(rows$seconds[top]))
  utils::write.table(row, known_file, sep = ",", row.names = FALSE, append = TRUE,
                     col.names = FALSE)
  row$best <- as.numeric(best)
  known <- rbind(known, row)
}
corpus$reference <- vapply(key(corpus), function(k) max(known$best[key(known) == k]), 0)
# (a value of 0 against a best known of 0: the Lr index on classes that
# separate perfectly, where no search runs)
corpus$ratio <- ifelse(corpus$reference == 0, 1, corpus$index_value / corpus$reference)
corpus$miss <- corpus$ratio < 1 - short
# The doubt of each call from its recorded values by the package's own rule
# (restart_doubt()), so that a change of the rule is measured on the same
# calls; the flag recorded at the call is `doubtful` in the file.
corpus$doubtful <- vapply(seq_len(nrow(corpus)), function(i) {
  values <- as.numeric(strsplit(corpus$restart_values[i], ";")[[1]])
  top <- if (is.null(corpus$ceiling)) quorvik:::fit_ceiling(
    table(data_sets[[corpus$data[i]]]$class), corpus$index[i]) else as.numeric(corpus$ceiling[i])
  isTRUE(quorvik:::restart_doubt(values, top, informed = corpus$informed[i],
                                 short = quorvik:::smooth_index(corpus$index[i]))$doubtful)
}, logical(1))

fraction <- function(a, b) if (b == 0) sprintf("%d/0", a) else sprintf("%d/%d = %.2f", a, b, a / b)
cat("| data | index | q | worst | median | best | s / call | misses | flagged | precision |",
    "recall |\n|---|---|---|---|---|---|---|---|---|---|---|\n")
agreeing <- list()
for (k in unique(key(corpus))) {
  t <- corpus[key(corpus) == k, ]
  spread <- if (max(t$index_value) == 0) 0 else
    (max(t$index_value) - min(t$index_value)) / max(t$index_value)
  if (nrow(t) == length(seeds) && spread <= agreed) agreeing[[k]] <- t
  hit <- sum(t$miss & t$doubtful)
  cat(sprintf("| %s | %s | %d | %.4f | %.4f | %.4f | %.2f | %d | %d | %s | %s |\n",
              t$data[1], if (t$index[1] == "lr") sprintf("lr (r = %d)", t$r[1]) else t$index[1],
              t$q[1], min(t$ratio), stats::median(t$ratio), max(t$ratio),
              stats::median(t$seconds), sum(t$miss), sum(t$doubtful),
              if (sum(t$doubtful)) sprintf("%d/%d", hit, sum(t$doubtful)) else "",
              if (sum(t$miss)) sprintf("%d/%d", hit, sum(t$miss)) else ""))
}
cat("\nA miss: the call's value more than 1 % below the best known.\n")
for (i in c(unique(corpus$index), "all")) {
  t <- if (i == "all") corpus else corpus[corpus$index == i, ]
  hit <- sum(t$miss & t$doubtful)
  cat(sprintf("%s: %d calls, %d misses, %d flagged; precision %s, recall %s\n", i, nrow(t),
              sum(t$miss), sum(t$doubtful), fraction(hit, sum(t$doubtful)),
              fraction(hit, sum(t$miss))))
}
# The rule's constants were chosen on three of the sets and checked on the
# other three, both ways round.
halves <- list(c("zoo", "ionosphere", "satellite"), c("sonar", "biopsy", "letter"))
for (h in halves) {
  t <- corpus[corpus$data %in% h & corpus$index != "lr", ]
  hit <- sum(t$miss & t$doubtful)
  cat(sprintf("split, %s: %d calls, %d misses, %d flagged; precision %s, recall %s\n",
              paste(h, collapse = ", "), nrow(t), sum(t$miss), sum(t$doubtful),
              fraction(hit, sum(t$doubtful)), fraction(hit, sum(t$miss))))
}
a <- do.call(rbind, agreeing)
cat(sprintf(paste("Cases whose %d seeds agree within %.1f %%: %d of %d; flagged in %s of",
                  "their calls\n"), length(seeds), 100 * agreed, length(agreeing),
            length(unique(key(corpus))),
            if (is.null(a)) "0/0" else fraction(sum(a$doubtful), nrow(a))))
