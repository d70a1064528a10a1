# Methods for the result of pp_optimize().

print.pp_projection <- function(x, digits = 4L, variables = 20L, ...) {
  cat("Projection pursuit:", x$index, "index,", x$search, "search, q =", x$q,
      searches_shown(x), "\n")
  print_call(x$call)
  cat("Classes:", paste(x$levels, collapse = ", "), "\n")
  cat("Index value:", format(x$index_value, digits = 8L), "\n")
  print_optimum(x$optimum, relative_gap(x), "Optimum:")
  if (length(x$restart_values) > 1L) print_search_values(x$restart_values, x$kept)
  print_search_notes(x)
  cat("\n")
  print_variables(x$projection, digits, variables)
  invisible(x)
}

# The "Optimum:" line of print() and summary(), its label as given (summary
# aligns it with the index value above it).
print_optimum <- function(optimum, gap, label) {
  if (is.null(optimum) || is.na(optimum)) {
    cat(label, "no closed form for this index\n")
  } else if (is.infinite(optimum)) {
    cat(label, "none, the index is unbounded (the classes separate perfectly)\n")
  } else {
    cat(label, format(optimum, digits = 8L),
        sprintf("(relative gap %s)\n", format(gap, digits = 3L)))
  }
}

# The values the searches reached, the kept one starred; a single one as the
# one search's.
print_search_values <- function(values, kept) {
  shown <- format(values, digits = 8L)
  if (length(values) == 1L) return(cat("Search value:", shown, "(one search)\n"))
  shown[kept] <- paste0(shown[kept], "*")
  cat("Search values (* kept):", shown, fill = TRUE)
}

# The "Call:" line of a fit or a cross-validation. Arguments passed as values
# rather than by name (as do.call() passes them) are shown by their kind and
# size, so that a fit of a million rows prints one line, not the rows.
print_call <- function(call) {
  if (is.call(call)) {
    shown <- as.list(call)
    for (k in seq_along(shown)[-1L]) {
      a <- shown[[k]]
      size <- if (is.data.frame(a)) prod(dim(a)) else length(a)
      if (!is.language(a) && size > .call_values) shown[[k]] <- as.name(value_kind(a))
    }
    call <- as.call(shown)
  }
  cat("Call: ", paste(deparse(call, width.cutoff = 80L), collapse = "\n"), "\n", sep = "")
}

# How a value in a call is shown: "<150 x 4 matrix>", "<150 x 5 data frame>",
# "<factor of 150>".
value_kind <- function(a) {
  kind <- if (is.data.frame(a)) "data frame" else if (is.matrix(a)) "matrix" else class(a)[1L]
  size <- if (length(dim(a)) == 2L) sprintf("%d x %d %s", nrow(a), ncol(a), kind) else
    sprintf("%s of %d", kind, length(a))
  sprintf("<%s>", size)
}

# Values of up to this many elements are shown as they are in a call.
.call_values <- 10L

# Prints the first `variables` rows of the matrix m rounded to `digits`,
# and a line saying how many more there are and where they all are: print()
# and summary() show 20 by default, since on data of thousands of variables
# the whole matrix would bury everything else.
print_variables <- function(m, digits, variables) {
  shown <- min(nrow(m), max(0, variables))
  print(round(m[seq_len(shown), , drop = FALSE], digits))
  if (shown < nrow(m))
    cat(sprintf("... %d more variables not shown (`variables = Inf` shows them all; coef() %s",
                nrow(m) - shown, "returns them).\n"))
  invisible()
}

# How many searches the result is the best of: the random restarts, and the
# searches from the exact projections (the informed starts) on top of them,
# as many as restart_values holds; print_search_notes() says which those are.
searches_shown <- function(x) {
  restarts <- if (is.null(x$restarts)) 1L else x$restarts
  informed <- if (is.null(x$informed)) 0L else x$informed
  if (isTRUE(x$ceiling_stop$searches == 0L)) "(no search: a start at the ceiling)"
  else if (informed > 0L) sprintf("(best of %d searches)", restarts + informed)
  else if (restarts > 1L) sprintf("(best of %d restarts)", restarts)
}

# How far the index value falls short of the optimum, relative to it.
relative_gap <- function(x) (x$optimum - x$index_value) / x$optimum

# coef, predict, fitted and nobs are in R/predict.R, summary in R/summary.R,
# plot and autoplot in R/plot.R and R/autoplot.R.

# How many independent searches reached the best value, and how far the
# others stopped, and whether the search may have missed a better
# projection. `agree` of the `restarts` searches ended within a relative
# .restart_agreement of the best; `nearest` and `farthest` are the gaps below
# it of the others (NA when there are none), `median_gap` and `worst_gap` of
# all; `angles` the largest principal angle, in degrees, between each
# search's span and the best's (span_angles(), NULL when not given).
# `informed`: the last `informed` values are the searches from informed
# starts. `short`: the random restarts were polished on a shorter budget
# than the informed searches (the smooth indices, see finish_search()), so
# that a random restart stopping below an informed search is expected; the
# searches compared are then the informed ones and the best. `added`: the
# random restarts the adaptive restarts added to the first round, NA for a
# fixed count (see run_searches()).
#
# `doubtful`, the warning print() gives: fewer than half of the searches
# compared reached the best, and, for a split index, the best is more than
# .doubt_ceiling_gap below the index's ceiling (`ceiling`, split_ceiling();
# `ceiling_gap`, relative to it). Searches that stop on several peaks with
# room above them are where a call was most often more than 1 % below the
# best value known; searches that spread just below the ceiling, or that
# mostly meet on one peak, seldom were ("The doubt from the room below the
# ceiling", bench/DECISIONS.md). A best at the ceiling is never in doubt: no
# projection exceeds it. `reached_once`, the best reached by one search
# only and not at the ceiling, is what the adaptive restarts of the split
# indices add rounds on.
restart_doubt <- function(values, ceiling = Inf, added = NA_integer_, angles = NULL,
                          informed = 0L, short = FALSE) {
  n <- length(values)
  best <- max(values)
  if (n < 2L || !is.finite(best)) return(NULL)
  scale <- if (best != 0) abs(best) else 1
  gaps <- (best - values) / scale
  reached <- gaps <= .restart_agreement
  others <- gaps[!reached]
  agree <- sum(reached)
  kept <- which.max(values)
  # (no ceiling, Inf, for the other indices)
  bounded <- is.finite(ceiling)
  top <- at_ceiling(best, ceiling)
  ceiling_gap <- if (bounded && ceiling != 0) (ceiling - best) / abs(ceiling) else NA_real_
  compared <- if (short && informed > 0L) union(n - informed + seq_len(informed), kept) else
    seq_len(n)
  few <- 2L * sum(reached[compared]) < length(compared)
  room <- !bounded || (!top && isTRUE(ceiling_gap > .doubt_ceiling_gap))
  list(agree = agree, restarts = n,
       median_gap = stats::median(gaps), worst_gap = max(gaps),
       nearest = if (length(others)) min(others) else NA_real_,
       farthest = if (length(others)) max(others) else NA_real_,
       at_ceiling = top, ceiling_gap = ceiling_gap, added = added, angles = angles,
       informed_best = kept > n - informed, short = short && informed > 0L,
       compared = length(compared), compared_agree = sum(reached[compared]),
       reached_once = agree < 2L && !top,
       doubtful = few && room)
}

# The largest principal angle, in degrees, between the span of each of the
# projections and that of projection `kept`: 0 for the same span, 90 where
# some direction of one is orthogonal to the other. NULL without
# projections.
span_angles <- function(projections, kept) {
  if (is.null(projections) || length(kept) == 0L) return(NULL)
  basis <- function(b) qr.Q(qr(as.matrix(b)))
  to <- basis(projections[[kept]])
  vapply(projections, function(b) {
    cosines <- svd(crossprod(to, basis(b)), nu = 0L, nv = 0L)$d
    acos(min(1, max(0, min(cosines)))) * 180 / pi
  }, numeric(1))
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
    exact <- intersect(c("lda", "lr"), from)
    sources <- c(
      if (length(exact) == 2L) "the exact projections of the LDA and Lr (r = 2) indices"
      else if (length(exact) == 1L) start_source(exact),
      if ("plane" %in% from) start_source("plane"),
      if (split > 0L)
        sprintf("the %d best %s", split, if (x$q == 1L) "class-parting logistic directions"
                else if (x$q == 2L) "pairs of class-parting logistic directions"
                else "triples of class-parting logistic directions"),
      if (sum(from == "columns") == 1L) start_source("columns")
      else if (any(from == "columns"))
        sprintf("%d sets of columns, each column in the complement of those before",
                sum(from == "columns")))
    last <- length(sources)
    lines <- paste0(if (last > 1L) c("", rep("", last - 2L), "and ") else "",
                    "from ", sources, c(rep(if (last > 2L) "," else "", last - 1L), "."))
    # (every search, where no random restart ran)
    which <- if (isTRUE(x$restarts == 0L)) "The" else "The last"
    head <- if (x$informed == 1L) paste(which, "search continued") else
      sprintf("%s %d searches continued", which, x$informed)
    first <- paste(head, lines[1L])
    lines <- if (nchar(first) <= 78L) c(first, paste0("  ", lines[-1L], recycle0 = TRUE)) else
      c(head, paste0("  ", lines))
    cat(lines, sep = "\n")
  }
  subsample_note(x)
  print_ceiling_stop(x)
  note <- ceiling_note(x)
  if (!is.null(note)) cat(strwrap(note, width = 78L, exdent = 2L), sep = "\n")
  if (isTRUE(x$refine) && split_polish_applies(x$index, nrow(x$projected)) &&
      !isTRUE(x$ceiling_stop$searches == 0L))
    cat("Every search was polished by moving rows across the cut of its worst column.\n")
  print_doubt(x$doubt)
}

# An informed start in words, by its kind (the fit's `informed_from`).
start_source <- function(from) {
  switch(from, lda = "the exact projection of the LDA index",
         lr = "the exact projection of the Lr (r = 2) index",
         plane = "the best direction in the plane of the two leading LDA eigenvectors",
         split = "the class-parting logistic directions",
         columns = "columns searched one by one in the complements of those before", from)
}

# The line about a call whose searches stopped at the index's ceiling: an
# informed start there (no search ran), or a search from one (no random
# restart ran).
print_ceiling_stop <- function(x) {
  s <- x$ceiling_stop
  if (is.null(s)) return(invisible())
  rows <- if (!is.null(x$subsample)) " on the rows searched" else ""
  line <- if (s$searches == 0L) {
    sprintf(paste("Ceiling: an informed start (%s) reaches the index's ceiling%s, so no",
                  "search ran: no projection rates higher."), start_source(s$from), rows)
  } else {
    sprintf(paste("Ceiling: a search from an informed start reached the index's ceiling%s,",
                  "so no random restart ran: no projection rates higher."), rows)
  }
  cat(strwrap(line, width = 78L, exdent = 2L), sep = "
")
}

# The doubt of restart_doubt() in words: how many searches reached the best,
# how far the others stopped, and what that means.
print_doubt <- function(d) {
  if (is.null(d)) return(invisible())
  others <- d$restarts - d$agree
  reached <- if (others == 0L) sprintf("all %d reached the best value", d$restarts) else
    sprintf("%d of %d reached the best value", d$agree, d$restarts)
  stopped <- if (others == 0L) "" else if (others == 1L)
    sprintf("; the other stopped %s below it", percent(d$nearest)) else
      sprintf("; the other %d stopped %s to %s below it", others, percent(d$nearest),
              percent(d$farthest))
  added <- if (!is.na(d$added) && d$added > 0L)
    sprintf(" The adaptive restarts added %d random restart%s to the first round.", d$added,
            if (d$added == 1L) "" else "s")
  lines <- paste0("Searches: ", reached, " (within ", 100 * .restart_agreement, "%)",
                  stopped, ".", added)
  cat(strwrap(lines, width = 78L, exdent = 2L), strwrap(doubt_meaning(d), width = 78L,
                                                       indent = 2L, exdent = 2L), sep = "\n")
}

# What the doubt of restart_doubt() means for the user, and what to do.
doubt_meaning <- function(d) {
  room <- if (!is.null(d$ceiling_gap) && !is.na(d$ceiling_gap))
    sprintf(", and it is %s below the index's ceiling", percent(d$ceiling_gap)) else ""
  if (isTRUE(d$at_ceiling))
    return("The best is the index's ceiling: no projection rates higher.")
  if (isTRUE(d$doubtful))
    return(paste0(
      "Doubt: fewer than half of the searches", if (isTRUE(d$short)) " of full polish",
      " reached the best", if (!is.na(d$added) && d$added > 0L) " (even with restarts added)",
      room, ": the searches stopped on different peaks", if (nzchar(room))
        " with room above them", ". ",
      "The search may have missed a projection that rates more than 1% higher: ",
      "run more restarts (`restarts`) or a slower schedule (`decay` closer to 1), ",
      "and keep the fit with the highest index value."))
  why <- if (isTRUE(d$short) && isTRUE(d$informed_best)) {
    paste("the best came from an informed start, whose search is polished longer than a",
          "random restart's, so random restarts stopping below it is expected")
  } else if (2L * d$compared_agree >= d$compared) {
    if (isTRUE(d$short)) paste("half or more of the searches polished in full (the informed",
                               "ones and the best random restart) reached the best")
    else "half or more of the searches reached the best"
  } else {
    sprintf("the best is within %s of the index's ceiling", percent(.doubt_ceiling_gap))
  }
  paste0("No doubt: ", why, ". This is no proof that no projection rates higher, only that",
         " the searches show no sign of having missed one.")
}

percent <- function(gap) sprintf("%.3g%%", 100 * gap)
