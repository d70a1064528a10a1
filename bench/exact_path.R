# The exact path side by side, one thread: pp_optimize() of the LDA, scaled
# LDA and PDA indices (q = 2) and pp_index() at 1e6 x 20 in 3 classes,
# against the closed form written in plain R after one pass of class sums
# (rowsum, crossprod, eigen(solve(W, B))) and against MASS::lda on the same
# data; then the exact PDA at 100 x 5000 (q = 2) of this checkout against
# the library given as `base` (another build installed in a library folder
# of its own), each call in its own process. Least of the repeats, the
# calls taking turns.
#
#   OPENBLAS_NUM_THREADS=1 R_LIBS=build/rlib Rscript bench/exact_path.R [base_lib]
args <- commandArgs(TRUE)
base_lib <- if (length(args) >= 1) args[1] else ""
suppressPackageStartupMessages(library(quorvik))
cat(sprintf("load %s\n\n", paste(readLines("/proc/loadavg"), collapse = " ")))

set.seed(1)
n <- 1e6; p <- 20
cl <- factor(sample(1:3, n, TRUE))
x <- matrix(rnorm(n * p), n, p) + outer(as.integer(cl), seq_len(p) / 10)

plain_r <- function(x, cl) {
  codes <- as.integer(cl)
  sizes <- tabulate(codes)
  means <- rowsum(x, codes, reorder = TRUE) / sizes
  w <- crossprod(x - means[codes, , drop = FALSE])
  b <- crossprod(sweep(means, 2L, colSums(means * sizes) / nrow(x)) * sqrt(sizes))
  Re(eigen(solve(w, b))$vectors[, 1:2])
}
calls <- list(
  `pp_optimize lda` = function() pp_optimize(x, cl, index = "lda", q = 2, threads = 1),
  `pp_optimize lda_scaled` = function() pp_optimize(x, cl, index = "lda_scaled", q = 2,
                                                    threads = 1),
  `pp_optimize pda` = function() pp_optimize(x, cl, index = "pda", q = 2, threads = 1),
  `pp_index lda` = function() pp_index(x, cl, index = "lda"),
  `plain R closed form` = function() plain_r(x, cl),
  `MASS::lda` = function() MASS::lda(x, cl))
times <- matrix(NA_real_, 5L, length(calls), dimnames = list(NULL, names(calls)))
for (k in seq_len(nrow(times))) for (name in names(calls)) {
  invisible(gc())
  times[k, name] <- system.time(calls[[name]]())[["elapsed"]]
}
best <- apply(times, 2L, min)
cat("| 1e6 x 20, 3 classes | least s of 5 | plain R / it | MASS::lda / it |\n|---|---|---|---|\n")
for (name in names(best))
  cat(sprintf("| %s | %.3f | %.2f | %.2f |\n", name, best[[name]],
              best[["plain R closed form"]] / best[[name]], best[["MASS::lda"]] / best[[name]]))

# The exact PDA of wide data, each call in a fresh process.
wide_call <- function(lib, n, p) {
  code <- sprintf(paste(
    "suppressPackageStartupMessages(library(quorvik)); set.seed(2);",
    "x <- matrix(rnorm(%d * %d), %d); cl <- factor(rep(1:3, length.out = %d));",
    "x[, 1:5] <- x[, 1:5] + as.integer(cl);",
    "t <- system.time(f <- pp_optimize(x, cl, index = 'pda', q = 2))[['elapsed']];",
    "cat(t, f$index_value, '\\n')"), n, p, n, n)
  out <- system2("Rscript", c("-e", shQuote(code)), stdout = TRUE,
                 env = c(sprintf("R_LIBS=%s", lib), "OPENBLAS_NUM_THREADS=1"))
  as.numeric(strsplit(trimws(out[length(out)]), " ")[[1L]])
}
here <- .libPaths()[1L]
cat("\n| PDA exact, q = 2 | this checkout s | value | base s | value | base / this |\n")
cat("|---|---|---|---|---|---|\n")
for (size in list(c(100, 5000))) {
  a <- b <- NULL
  for (k in 1:2) {
    a <- rbind(a, wide_call(here, size[1], size[2]))
    if (nzchar(base_lib)) b <- rbind(b, wide_call(base_lib, size[1], size[2]))
  }
  ta <- min(a[, 1]); tb <- if (is.null(b)) NA else min(b[, 1])
  cat(sprintf("| %g x %g | %.3f | %.7f | %.2f | %.7f | %.0f |\n", size[1], size[2], ta, a[1, 2],
              tb, if (is.null(b)) NA else b[1, 2], tb / ta))
}
