# Default calls of the split indices under other values of the tuned
# constants, for choosing them: one process per variant, the variants run
# side by side (at once, one thread each), each over the same cases and
# seeds. A line per call to stdout: variant, data, index, q, seed, value
# against the best known (bench/best_known.csv), seconds.
#   OPENBLAS_NUM_THREADS=1 R_LIBS=<library> Rscript bench/column_starts.R \
#     <variant> <constant=value,...|-> <data:index:q,...> <seeds>
# e.g. `new2 column_starts=2 ionosphere:entropy:2,sonar:gini:3 1:4`; a
# constant is named without its leading dot, `-` keeps the library's own.
#   Rscript bench/column_starts.R report <new> <old> <file>...
# prints the table of bench/README.md from such lines (bench/column_starts.csv
# holds those of its run): per case worst / median / best of variant <new>
# against the best known or the best of the lines, the same of <old>, and
# the seconds of the case's calls new / old, over the seeds both ran.
args <- commandArgs(trailingOnly = TRUE)
if (args[1] == "report") {
  r <- do.call(rbind, lapply(args[-(1:3)], utils::read.csv, header = FALSE))
  names(r) <- c("v", "data", "index", "q", "seed", "ratio", "s", "value")
  key <- paste(r$data, r$index, r$q)
  # the best known the lines were compared with, or a line's value above it
  r$ratio <- r$value / pmax(r$value / r$ratio, ave(r$value, key, FUN = max))
  cat("| data | index | q | worst | median | best | old worst | old median | s / call |",
      "time new / old |\n|---|---|---|---|---|---|---|---|---|---|\n")
  met <- c(0, 0)
  for (k in unique(key)) {
    a <- r[key == k, ]
    seeds <- intersect(a$seed[a$v == args[2]], a$seed[a$v == args[3]])
    new <- a[a$v == args[2] & a$seed %in% seeds, ]
    old <- a[a$v == args[3] & a$seed %in% seeds, ]
    met <- met + c(min(new$ratio) >= 0.98 && stats::median(new$ratio) >= 0.995,
                   min(old$ratio) >= 0.98 && stats::median(old$ratio) >= 0.995)
    cat(sprintf("| %s | %s | %d | %.4f | %.4f | %.4f | %.4f | %.4f | %.2f | %.2f |\n",
                a$data[1], a$index[1], a$q[1], min(new$ratio), stats::median(new$ratio),
                max(new$ratio), min(old$ratio), stats::median(old$ratio),
                stats::median(new$s), sum(new$s) / sum(old$s)))
  }
  cat(sprintf("\nWorst at least 0.98 and median at least 0.995: %d cases new, %d old, of %d\n",
              met[1], met[2], length(unique(key))))
  for (d in unique(r$data))
    cat(sprintf("%s: time new / old %.2f\n", d,
                sum(r$s[r$data == d & r$v == args[2]]) / sum(r$s[r$data == d & r$v == args[3]])))
  quit(save = "no")
}
suppressMessages(library(quorvik))
source("bench/data_sets.R")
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
