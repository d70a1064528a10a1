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

# How much the restarts disagree: how many end within a relative 1e-3 of the
# best, and how far the median lies below it. A search whose restarts do not
# reach the best at least twice has met several peaks, and more restarts or
# a slower schedule may find a higher one; unless the best is the index's
# ceiling (`ceiling`, split_ceiling() for a split index), which no
# projection exceeds. On the held-out data sets of bench/README.md (360
# default calls of the split indices) that took away 9 of the 95 warnings on
# calls within 1 % of the best value known, 6 of the 10 on cases whose seeds
# all agree, and no warning on a call further below.
restart_doubt <- function(values, ceiling = Inf) {
  n <- length(values)
  best <- max(values)
  if (n < 2L || !is.finite(best)) return(NULL)
  scale <- if (best != 0) abs(best) else 1
  agree <- sum(values >= best - 1e-3 * scale)
  at_ceiling <- best >= ceiling - 1e-9 * abs(ceiling)
  list(agree = agree, restarts = n,
       median_gap = (best - stats::median(values)) / scale,
       worst_gap = (best - min(values)) / scale,
       at_ceiling = at_ceiling,
       doubtful = agree < 2L && !at_ceiling)
}

# The lines print() adds about the search: the space the projection is
# orthonormal in, the exact solution, the polish and the doubt.
print_search_notes <- function(x) {
  if (!is.null(x$scale)) {
    cat("Projection: orthonormal for the variables divided by their scale",
        "(scale = TRUE);\n  coef(fit, original = TRUE) gives the coefficients",
        "for the variables as given.\n")
  } else {
    cat("Projection: orthonormal for the variables as given.\n")
  }
  if (!is.null(x$exact)) {
    # Each eigenvalue in its own format, so that one near 0 does not put
    # the others in scientific notation.
    shown <- paste(vapply(x$exact$eigenvalues[seq_len(x$q)], format, "", digits = 5L),
                   collapse = ", ")
    vectors <- if (x$q == 1L) "leading eigenvector" else
      paste(x$q, "leading eigenvectors")
    values <- if (x$q == 1L) "eigenvalue" else "eigenvalues"
    if (x$index == "lr")
      cat(sprintf(paste0("Exact solution: the %s of B - rho W at the largest trace ratio\n",
                         "  rho = %s (%s %s)\n"),
                  vectors, format(x$index_value^2, digits = 8L), values, shown))
    else if (x$q == 1L)
      cat(sprintf("Exact solution: the leading generalised eigenvector of (B, W),\n  %s %s\n",
                  values, shown))
    else
      cat(sprintf(paste0("Exact solution: the span of the %d leading generalised eigenvectors",
                         " of (B, W),\n  %s %s\n"), x$q, values, shown))
    k <- x$exact$informative
    if (!is.na(k) && x$q > k)
      cat(sprintf(paste("Only %d direction%s carr%s class information (at most g - 1 = %d):\n ",
                        "PP%d%s complete%s the basis, and any other completion",
                        "gives the same value.\n"),
                  k, if (k == 1L) "" else "s", if (k == 1L) "ies" else "y",
                  length(x$levels) - 1L, k + 1L,
                  if (x$q > k + 1L) sprintf(" to PP%d", x$q) else "",
                  if (x$q > k + 1L) "" else "s"))
  }
  if (!is.null(x$separated))
    cat("Separating projection: every class is constant along it and the class means ",
        "differ,\n  so the index has no maximum and no search ran; the library rates it ",
        format(x$index_value), ",\n  ",
        if (x$separated) "as its within-class part vanished (below 1e-8).\n"
        else "from a within-class part that rounding alone leaves.\n", sep = "")
  if (!is.null(x$zero_weight))
    cat(strwrap(paste0("Columns left out: ", x$zero_weight, "."), width = 78L, exdent = 2L),
        sep = "\n")
  if (isTRUE(x$informed > 0L)) {
    from <- x$informed_from
    # fits made before the starts said where they came from
    if (is.null(from)) from <- c("lda", if (x$q == 1L) "plane" else "lr")[seq_len(x$informed)]
    split <- sum(from == "split")
    sources <- c(
      if (all(c("lda", "lr") %in% from)) "the exact projections of the LDA and Lr (r = 2) indices"
      else if ("lda" %in% from) "the exact projection of the LDA index",
      if ("plane" %in% from) "the best direction in the plane of its two leading eigenvectors",
      if (split > 0L)
        sprintf("the %d best %s", split, if (x$q == 1L) "class-parting logistic directions"
                else if (x$q == 2L) "pairs of class-parting logistic directions"
                else "triples of class-parting logistic directions"))
    last <- length(sources)
    lines <- paste0(if (last > 1L) c("", rep("", last - 2L), "and ") else "",
                    "from ", sources, c(rep(if (last > 2L) "," else "", last - 1L), "."))
    head <- if (x$informed == 1L) "The last search continued" else
      sprintf("The last %d searches continued", x$informed)
    first <- paste(head, lines[1L])
    lines <- if (nchar(first) <= 78L) c(first, paste0("  ", lines[-1L])) else
      c(head, paste0("  ", lines))
    cat(lines, sep = "\n")
  }
  subsample_note(x)
  note <- ceiling_note(x)
  if (!is.null(note)) cat(strwrap(note, width = 78L, exdent = 2L), sep = "\n")
  if (isTRUE(x$refine) && split_polish_applies(x$index, nrow(x$projected)))
    cat("Every search was polished by moving rows across the cut of its worst column.\n")
  d <- x$doubt
  if (!is.null(d)) {
    cat(sprintf(paste0("Restarts: %d of %d within 0.1%% of the best; median %.3g%%, ",
                       "worst %.3g%% below it.\n"),
                d$agree, d$restarts, 100 * d$median_gap, 100 * d$worst_gap))
    if (isTRUE(d$at_ceiling))
      cat("  The best is the index's ceiling: no projection rates higher.\n")
    else if (d$doubtful)
      cat("  The restarts disagree: the best was reached once, so the search met several",
          "\n  peaks, and more restarts or a slower schedule (decay closer to 1) may find a",
          "\n  higher one.\n")
  }
}
