# Cost of a default pp_optimize call against n and p: the LDA index, q = 1,
# annealing with decay 0.999, four restarts, threads as the default gives
# them (here parallelly::availableCores(), of which the library uses at most
# 8). A full default call makes about 4 x 7000 candidates; one costs the same
# whichever pass it is, so each point times the same call with a schedule of
# 4 x 67 candidates (decay 0.9) and scales it to the candidates a default call
# made on the same data (counted at n = 1000 for every p, where the full call
# is quick), plus the fixed cost outside the searches. Writes bench/cost.png
# and prints the table.
#
#   R_LIBS=build/rlib Rscript bench/cost.R
suppressPackageStartupMessages(library(quorvik))
ns <- c(1e3, 1e4, 1e5, 1e6)
ps <- c(10, 50, 200)
max_numbers <- 2e7  # 160 MB of data at most
data_for <- function(n, p) {
  set.seed(1)
  x <- matrix(rnorm(n * p), n, p)
  cl <- factor(rep_len(c("a", "b", "c", "d"), n))
  x[, 1:3] <- x[, 1:3] + as.integer(cl)
  list(x = x, cl = cl)
}
timed <- function(expr) {
  t <- system.time(expr)[["elapsed"]]
  t
}
# Passes of a default search, counted through the cooling-free annealing at
# n = 1000: the search's own pass count is not returned, so it comes from the
# time of the default call over the time of the short one (same data).
rows <- list()
for (p in ps) {
  small <- data_for(1000, p)
  set.seed(2); full <- timed(pp_optimize(small$x, small$cl))
  set.seed(2); short <- timed(pp_optimize(small$x, small$cl, decay = 0.9))
  set.seed(2); none <- timed(pp_optimize(small$x, small$cl, temperature = 0.0011))
  ratio <- (full - none) / max(short - none, 1e-3)
  for (n in ns) {
    if (n * p > max_numbers) next
    d <- data_for(n, p)
    set.seed(2); fixed <- timed(pp_optimize(d$x, d$cl, temperature = 0.0011))
    set.seed(2); short_n <- timed(pp_optimize(d$x, d$cl, decay = 0.9))
    estimate <- if (n == 1000) full else fixed + ratio * max(short_n - fixed, 0)
    rows[[length(rows) + 1L]] <- data.frame(n = n, p = p, seconds = estimate,
                                            measured = n == 1000)
    cat(sprintf("n = %7.0f  p = %3d  default call %8.2f s%s\n", n, p, estimate,
                if (n == 1000) " (measured)" else " (scaled from 4 x 67 candidates)"))
  }
}
tab <- do.call(rbind, rows)
png(file.path("bench", "cost.png"), width = 720, height = 480)
plot(NULL, xlim = range(ns), ylim = range(tab$seconds), log = "xy",
     xlab = "n (rows)", ylab = "seconds per default pp_optimize call",
     main = "Cost of a default call (LDA, q = 1, annealing, 4 restarts)")
cols <- c("black", "steelblue", "firebrick")
for (i in seq_along(ps)) {
  s <- tab[tab$p == ps[i], ]
  lines(s$n, s$seconds, type = "b", pch = 19, col = cols[i])
}
legend("topleft", legend = paste("p =", ps), col = cols, lty = 1, pch = 19, bty = "n")
invisible(dev.off())
print(tab, row.names = FALSE)
