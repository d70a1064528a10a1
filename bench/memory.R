# Peak memory of a pp_optimize call against the size of its data: a fresh R
# process makes the data, notes its resident memory, makes the call and
# reads the process's peak resident memory (VmHWM, Linux, reset before the
# call through /proc/self/clear_refs). The extra memory
# is peak - before; "x data" is that over the size of the data matrix. The
# same for R's heap (gc()'s "max used", reset before the call), which leaves
# out the library's own scratch and the garbage R has not yet collected.
# The call is the default one but for a temperature just above the floor, so
# that the search is short: what the search holds (group codes, one
# projected copy per thread) does not depend on how long it runs.
#
# A fifth argument names a search other than the default (for the LDA-type
# indices, whose default is the exact projection: "annealing" searches the
# sphered data). MEM_CLASSES sets the number of classes (4), MEM_Q the q of
# the call (its default), MEM_CALL=index measures pp_index(x, cl, index) in
# place of pp_optimize, MEM_WARM=1 makes a small call first (below).
#
#   R_LIBS=build/rlib Rscript bench/memory.R [n] [p] [index] [threads] [search]
#   MEM_CLASSES=3 MEM_Q=2 R_LIBS=build/rlib Rscript bench/memory.R 100 5000 pda
args <- commandArgs(TRUE)
n <- if (length(args) >= 1) as.numeric(args[1]) else 2e5
p <- if (length(args) >= 2) as.numeric(args[2]) else 20
index <- if (length(args) >= 3) args[3] else "lda"
threads <- if (length(args) >= 4) as.integer(args[4]) else 1L
search <- if (length(args) >= 5) args[5] else NULL
suppressPackageStartupMessages(library(quorvik))
status <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line)) * 1024
}
set.seed(1)
x <- matrix(rnorm(n * p), n, p)
classes <- if (nzchar(Sys.getenv("MEM_CLASSES"))) as.integer(Sys.getenv("MEM_CLASSES")) else 4L
rated <- Sys.getenv("MEM_CALL") == "index"
cl <- factor(sample(letters[seq_len(classes)], n, replace = TRUE))
x[, 1] <- x[, 1] + as.integer(cl)
# MEM_WARM=1: a small call of the same kind first, so that the code and
# packages loaded on first use (tens of MB of R's heap, whatever the size
# of the data) are not counted as the call's.
if (Sys.getenv("MEM_WARM") == "1") {
  small <- seq_len(min(n, 60L))
  warm <- list(x[small, seq_len(min(p, 200L)), drop = FALSE], droplevels(cl[small]), index = index)
  invisible(do.call(if (Sys.getenv("MEM_CALL") == "index") pp_index else pp_optimize, warm))
}
invisible(gc(reset = TRUE))
heap_before <- sum(gc()[, 2L])
# Resets the peak to the present resident memory, so that making the data
# does not count.
writeLines("5", "/proc/self/clear_refs")
before <- status("VmRSS")
call <- list(x, cl, index = index, threads = threads)
if (!rated) call$temperature <- 0.0011
if (nzchar(Sys.getenv("MEM_RESTARTS"))) call$restarts <- as.integer(Sys.getenv("MEM_RESTARTS"))
if (nzchar(Sys.getenv("MEM_Q"))) call$q <- as.integer(Sys.getenv("MEM_Q"))
if (!is.null(search)) call$search <- search
elapsed <- system.time(fit <- do.call(if (rated) pp_index else pp_optimize, call))[["elapsed"]]
peak <- status("VmHWM")
heap_peak <- sum(gc()[, "max used"] * c(56, 8)) / 2^20  # Ncells of 56 bytes, Vcells of 8
data_bytes <- 8 * n * p
cat(sprintf(paste("%s n = %g, p = %g, %s%s, %d threads: data %.0f MB; process peak +%.0f MB =",
                  "%.2f x data; R heap peak +%.0f MB = %.2f x data; %.2f s\n"),
            if (rated) "pp_index" else "pp_optimize",
            n, p, index, if (is.null(search)) "" else paste0(", ", search), threads,
            data_bytes / 2^20, (peak - before) / 2^20,
            (peak - before) / data_bytes, heap_peak - heap_before,
            (heap_peak - heap_before) * 2^20 / data_bytes, elapsed))
