# Cost of a search against n and p with the default settings of pp_optimize
# (LDA index, q = 1, threads as the default gives them: here
# parallelly::availableCores(), of which the library uses at most 8). A
# candidate costs the same whichever pass it is, so each point times one
# cooling search of exactly 688 candidates (decay 0.99 from temperature 1,
# one restart) and gives seconds per candidate; a default call (annealing,
# decay 0.999, four restarts) makes about 4 x 7000 of them (6904 passes above
# the temperature floor and a tail below it), so the right axis is that
# count times the cost per candidate. Writes bench/cost.png, prints the table.
#
#   R_LIBS=build/rlib Rscript bench/cost.R
suppressPackageStartupMessages(library(quorvik))
ns <- c(1e3, 1e4, 1e5, 1e6)
ps <- c(10, 50, 200)
max_numbers <- 2e7  # 160 MB of data at most
candidates <- 688
default_candidates <- 4 * 7000
rows <- list()
for (p in ps) for (n in ns) {
  if (n * p > max_numbers) next
  set.seed(1)
  x <- matrix(rnorm(n * p), n, p)
  cl <- factor(rep_len(c("a", "b", "c", "d"), n))
  x[, 1:3] <- x[, 1:3] + as.integer(cl)
  set.seed(2)
  t <- system.time(pp_optimize(x, cl, search = "cooling", decay = 0.99, restarts = 1))[["elapsed"]]
  per <- t / (candidates + 1)
  rows[[length(rows) + 1L]] <- data.frame(n = n, p = p, search_s = t,
                                          per_candidate_ms = 1000 * per,
                                          default_call_s = per * default_candidates)
  cat(sprintf("n = %7.0f  p = %3d  %7.2f s for 689 ratings, %8.3f ms each, default call ~ %7.1f s\n",
              n, p, t, 1000 * per, per * default_candidates))
}
tab <- do.call(rbind, rows)
png(file.path("bench", "cost.png"), width = 760, height = 500)
par(mar = c(5, 5, 4, 5))
plot(NULL, xlim = range(ns), ylim = range(tab$per_candidate_ms), log = "xy",
     xlab = "n (rows)", ylab = "ms per candidate (projection and LDA rating)",
     main = "Cost of the default search against n and p (LDA, q = 1)")
cols <- c("black", "steelblue", "firebrick")
for (i in seq_along(ps)) {
  s <- tab[tab$p == ps[i], ]
  lines(s$n, s$per_candidate_ms, type = "b", pch = 19, col = cols[i])
}
ticks <- 10^seq(-2, 4)
axis(4, at = 1000 * ticks / default_candidates, labels = format(ticks, scientific = FALSE))
mtext("seconds per default call (4 x 7000 candidates)", side = 4, line = 3)
legend("topleft", legend = paste("p =", ps), col = cols, lty = 1, pch = 19, bty = "n")
invisible(dev.off())
print(tab, row.names = FALSE, digits = 4)
