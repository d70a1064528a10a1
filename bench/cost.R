# Cost of a default call of pp_optimize() against n and p, for every index
# (q = 2, three classes, threads = 1): the simulated data of bench/subsample.R
# (sim_data()), one call per point, each in its own R process so that one
# point's garbage does not time the next. The searched indices (Lr with
# r = 1, Gini, entropy) run on a subsample above 10000 rows (R/subsample.R).
# Each point appends a line to bench/cost.csv (label, index, n, p, seconds,
# value, rows searched); a point already there is not run again, so a run
# stopped half way goes on where it stopped. `plot` draws bench/cost.png
# from the csv: seconds against n at p = 20, against p at n = 1000, and
# against p for wide data, 100 rows and up to 20000 variables (every index
# to 5000 variables, where the split indices reach their ceiling and stop;
# the exact ones and Lr, which finds the classes' perfect separation at
# once, beyond).
#
#   R_LIBS=build/rlib Rscript bench/cost.R run [label] [max_n]   # the points
#   R_LIBS=build/rlib Rscript bench/cost.R point <label> <index> <n> <p>
#   Rscript bench/cost.R plot                                    # cost.png
args <- commandArgs(TRUE)
what <- if (length(args)) args[1] else "run"
csv <- file.path("bench", "cost.csv")
indices <- c("lda", "lda_scaled", "pda", "lr", "gini", "entropy")
ns <- c(1e3, 1e4, 1e5, 1e6, 1e7)
ps <- c(5, 20, 100)
wide_ps <- c(100, 1000, 5000, 20000)
wide_indices <- function(p) if (p <= 5000) indices else c("lda", "lda_scaled", "pda", "lr")

if (what == "point") {
  suppressPackageStartupMessages(library(quorvik))
  lines <- readLines(file.path("bench", "subsample.R"))
  eval(parse(text = lines[grep("^sim_data", lines):(grep("^shuttle_data", lines) - 1L)]))
  index <- args[3]; n <- as.numeric(args[4]); p <- as.numeric(args[5])
  d <- sim_data(n, p)
  set.seed(1)
  t <- system.time(fit <- pp_optimize(d$x, d$class, index = index, q = 2,
                                      threads = 1))[["elapsed"]]
  rows <- if (is.null(fit$subsample)) n else fit$subsample$rows
  cat(sprintf("%s,%s,%d,%d,%.2f,%.10g,%d\n", args[2], index, as.integer(n), as.integer(p),
              t, fit$index_value, as.integer(rows)), file = csv, append = TRUE)
} else if (what == "run") {
  label <- if (length(args) >= 2) args[2] else "subsample"
  max_n <- if (length(args) >= 3) as.numeric(args[3]) else max(ns)
  points <- rbind(expand.grid(index = indices, n = ns[ns <= max_n], p = 20),
                  expand.grid(index = indices, n = 1e3, p = setdiff(ps, 20)),
                  do.call(rbind, lapply(wide_ps, function(p)
                    expand.grid(index = wide_indices(p), n = 100, p = p))))
  done <- if (file.exists(csv)) utils::read.csv(csv) else NULL
  for (i in seq_len(nrow(points))) {
    pt <- points[i, ]
    if (!is.null(done) && any(done$label == label & done$index == pt$index &
                              done$n == pt$n & done$p == pt$p)) next
    if (!file.exists(csv)) cat("label,index,n,p,seconds,value,rows\n", file = csv)
    system2("Rscript", c("bench/cost.R", "point", label, as.character(pt$index),
                         format(pt$n, scientific = FALSE), pt$p))
    cat(utils::tail(readLines(csv), 1L), "\n")
  }
} else if (what == "plot") {
  tab <- utils::read.csv(csv)
  tab <- tab[tab$label == "subsample", ]
  png(file.path("bench", "cost.png"), width = 1440, height = 480)
  par(mfrow = c(1, 3), mar = c(5, 5, 4, 1))
  cols <- c(lda = "black", lda_scaled = "grey50", pda = "darkgreen", lr = "steelblue",
            gini = "firebrick", entropy = "darkorange")
  for (view in c("n", "p", "wide")) {
    panel <- if (view == "n") "n" else "p"
    s <- switch(view, n = tab[tab$p == 20, ], p = tab[tab$n == 1e3, ], wide = tab[tab$n == 100, ])
    plot(NULL, xlim = range(s[[panel]]), ylim = range(pmax(s$seconds, 0.005)), log = "xy",
         xlab = switch(view, n = "n (rows), p = 20", p = "p (variables), n = 1000",
                       wide = "p (variables), n = 100"),
         ylab = "seconds of a default call (q = 2, one thread)",
         main = if (view == "wide") "Wide data: cost against p at 100 rows" else
           sprintf("Cost of a default call against %s", panel))
    for (index in indices) {
      r <- s[s$index == index, ]
      r <- r[order(r[[panel]]), ]
      lines(r[[panel]], pmax(r$seconds, 0.005), type = "b", pch = 19, col = cols[[index]])
    }
    legend("topleft", legend = indices, col = cols, lty = 1, pch = 19, bty = "n")
  }
  invisible(dev.off())
  print(stats::reshape(tab[, c("index", "n", "p", "seconds")], idvar = c("n", "p"),
                       timevar = "index", direction = "wide"), row.names = FALSE)
}
