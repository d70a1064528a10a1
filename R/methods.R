# Methods for the result of pp_optimize().

print.pp_projection <- function(x, digits = 4L, ...) {
  cat("Projection pursuit:", x$index, "index,", x$search, "search, q =", x$q,
      searches_shown(x), "\n")
  cat("Call: ", paste(deparse(x$call), collapse = "\n"), "\n", sep = "")
  cat("Classes:", paste(x$levels, collapse = ", "), "\n")
  cat("Index value:", format(x$index_value, digits = 8L), "\n")
  if (is.null(x$optimum) || is.na(x$optimum)) {
    cat("Optimum: no closed form for this index\n")
  } else if (is.infinite(x$optimum)) {
    cat("Optimum: none, the index is unbounded (the classes separate perfectly)\n")
  } else {
    cat("Optimum:", format(x$optimum, digits = 8L),
        sprintf("(relative gap %s)\n", format(relative_gap(x), digits = 3L)))
  }
  if (length(x$restart_values) > 1L) {
    shown <- format(x$restart_values, digits = 8L)
    shown[x$kept] <- paste0(shown[x$kept], "*")
    cat("Restart values (* kept):", shown, fill = TRUE)
  }
  print_search_notes(x)
  cat("\n")
  print(round(x$projection, digits))
  invisible(x)
}

# How many searches the result is the best of: the random restarts, and the
# searches from the exact projections (the informed starts) on top of them,
# as many as restart_values holds; print_search_notes() says which those are.
searches_shown <- function(x) {
  restarts <- if (is.null(x$restarts)) 1L else x$restarts
  informed <- if (is.null(x$informed)) 0L else x$informed
  if (informed > 0L) sprintf("(best of %d searches)", restarts + informed)
  else if (restarts > 1L) sprintf("(best of %d restarts)", restarts)
}

# How far the index value falls short of the optimum, relative to it.
relative_gap <- function(x) (x$optimum - x$index_value) / x$optimum

# coef, predict, fitted and nobs are in R/predict.R, summary in R/summary.R,
# plot and autoplot in R/plot.R and R/autoplot.R.
