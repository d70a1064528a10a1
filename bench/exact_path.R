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

# Wide data, each call in a fresh process (its time, value and peak resident
# memory over the memory before the call); a call of the base library that
# runs past `limit` seconds is stopped and shown as "> limit".
wide_call <- function(lib, n, p, g, call, limit = 120) {
  code <- sprintf(paste(
    "suppressPackageStartupMessages(library(quorvik)); set.seed(2);",
    "x <- matrix(rnorm(%d * %d), %d); cl <- factor(rep(seq_len(%d), length.out = %d));",
    "x[, 1:5] <- x[, 1:5] + as.integer(cl);",
    "hwm <- function() as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1',",
    "  grep('^VmHWM', readLines('/proc/self/status'), value = TRUE))) / 1024;",
    "writeLines('5', '/proc/self/clear_refs'); before <- hwm();",
    "t <- system.time(v <- suppressWarnings(%s))[['elapsed']];",
    "cat(t, if (is.list(v)) v$index_value else v, hwm() - before, '\\n')"),
    n, p, n, g, n, call)
  out <- suppressWarnings(system2("timeout", c(limit, "Rscript", "-e", shQuote(code)),
                                  stdout = TRUE, stderr = FALSE,
                                  env = c(sprintf("R_LIBS=%s", lib), "OPENBLAS_NUM_THREADS=1")))
  if (length(out) == 0L) return(c(Inf, NA, NA))
  suppressWarnings(as.numeric(strsplit(trimws(out[length(out)]), " ")[[1L]]))
}
here <- .libPaths()[1L]
cases <- list(
  list("PDA exact, q = 2", 100, 5000, 3, "pp_optimize(x, cl, index = 'pda', q = 2)"),
  list("PDA exact, q = 2", 100, 20000, 3, "pp_optimize(x, cl, index = 'pda', q = 2)"),
  list("pp_index PDA", 100, 5000, 3, "pp_index(x, cl, index = 'pda')"),
  list("LDA default, 2 classes", 38, 3051, 2, "pp_optimize(x, cl)"))
cat("\n| call | n x p | this s | value | MB | base s | value | MB | base / this |\n")
cat("|---|---|---|---|---|---|---|---|---|\n")
for (case in cases) {
  a <- wide_call(here, case[[2]], case[[3]], case[[4]], case[[5]])
  # 100 x 20000 took about 10 GB on the base library: not run.
  b <- if (nzchar(base_lib) && case[[3]] <= 5000)
    wide_call(base_lib, case[[2]], case[[3]], case[[4]], case[[5]]) else c(NA, NA, NA)
  cat(sprintf("| %s | %g x %g | %.3f | %.7f | %.0f | %s | %.7f | %.0f | %s |\n", case[[1]],
              case[[2]], case[[3]], a[1], a[2], a[3],
              if (is.infinite(b[1])) "> 120" else sprintf("%.2f", b[1]), b[2], b[3],
              if (is.infinite(b[1])) "> 1000" else sprintf("%.0f", b[1] / a[1])))
}
