# What the control of the R layer's calls costs: the same searches through
# quorvik_search with the control on (interrupt polls, clock reads, progress
# reports to R, counted ratings) and off, alternating in one process, and
# the exported optimizers alone, to time against another build of the
# library (see bench/README.md).
#
#   R_LIBS=build/rlib Rscript bench/control.R ab        # control on / off
#   R_LIBS=build/rlib Rscript bench/control.R exported  # optimize2 only
library(quorvik)
mode <- if (length(commandArgs(TRUE))) commandArgs(TRUE)[1] else "ab"
rounds <- if (length(commandArgs(TRUE)) > 1) as.integer(commandArgs(TRUE)[2]) else 8L

set.seed(1)
make <- function(n, p, g) {
  x <- matrix(rnorm(n * p), n)
  codes <- rep(seq_len(g), length.out = n)
  x[, 1] <- x[, 1] + codes
  list(x = x, codes = codes, sizes = tabulate(codes, g))
}
problems <- list(
  "iris-size 150x4, lda, q = 2, annealing 0.999, 20 calls" =
    c(make(150, 4, 3), method = 1L, q = 2L, search = 2L, decay = 0.999, calls = 20L),
  "20000x10, lda, q = 2, annealing 0.99" =
    c(make(20000, 10, 4), method = 1L, q = 2L, search = 2L, decay = 0.99, calls = 1L),
  "5000x5, gini, q = 1, cooling 0.99" =
    c(make(5000, 5, 3), method = 4L, q = 1L, search = 1L, decay = 0.99, calls = 1L),
  "200000x8, lr, q = 2, halving" =
    c(make(200000, 8, 3), method = 3L, q = 2L, search = 3L, decay = 0.99, calls = 1L))

run <- function(pr, controlled) {
  n <- nrow(pr$x); p <- ncol(pr$x); g <- length(pr$sizes)
  for (k in seq_len(pr$calls)) {
    set.seed(k)
    .C(quorvik:::C_quorvik_search, n, p, g, pr$x, pr$codes, pr$sizes, pr$method,
       pr$search, pr$decay, 1, 0.001, pr$q, 2L, 0.1, double(p * pr$q), 0L,
       index = 0, projection = double(p * pr$q), status = 0L, counts = double(2),
       as.integer(controlled), 1L)
  }
}

run_exported <- function(pr) {
  n <- nrow(pr$x); p <- ncol(pr$x); g <- length(pr$sizes)
  for (k in seq_len(pr$calls)) {
    set.seed(k)
    .C("optimize2", n, p, g, pr$x, pr$codes, seq_len(g), pr$sizes, pr$method, pr$decay, 1,
       pr$q, index = 0, projection = double(p * pr$q), 0.001, 2L, 0.1, PACKAGE = "quorvik")
  }
}

elapsed <- function(expr) system.time(expr)[["elapsed"]]

if (mode == "exported") {
  for (name in names(problems)[1:2]) {
    t <- vapply(seq_len(rounds), function(i) elapsed(run_exported(problems[[name]])), 0)
    cat(sprintf("%-55s optimize2 median %.3f s\n", name, median(t)))
  }
} else {
  for (name in names(problems)) {
    on <- off <- numeric(rounds)
    # Which goes first alternates, so that neither gains from the order.
    for (i in seq_len(rounds)) {
      if (i %% 2 == 1) {
        on[i] <- elapsed(run(problems[[name]], TRUE))
        off[i] <- elapsed(run(problems[[name]], FALSE))
      } else {
        off[i] <- elapsed(run(problems[[name]], FALSE))
        on[i] <- elapsed(run(problems[[name]], TRUE))
      }
    }
    cat(sprintf("%-55s on %.3f s, off %.3f s, median ratio on/off %.4f\n", name,
                median(on), median(off), median(on / off)))
  }
}
