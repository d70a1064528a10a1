# Methods for the result of pp_optimize().

print.pp_projection <- function(x, digits = 4L, ...) {
  restarts <- if (is.null(x$restarts)) 1L else x$restarts
  cat("Projection pursuit:", x$index, "index,", x$search, "search, q =", x$q,
      if (restarts > 1L) sprintf("(best of %d restarts)", restarts), "\n")
  cat("Call: ", paste(deparse(x$call), collapse = "\n"), "\n", sep = "")
  cat("Classes:", paste(x$levels, collapse = ", "), "\n")
  cat("Index value:", format(x$index_value, digits = 8L), "\n")
  if (is.null(x$optimum) || is.na(x$optimum)) {
    cat("Optimum: no closed form for this index\n")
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

# How far the index value falls short of the optimum, relative to it.
relative_gap <- function(x) (x$optimum - x$index_value) / x$optimum

# The projection, orthonormal for the variables searched; original = TRUE
# gives the coefficients for the variables as given (the same projected data).
coef.pp_projection <- function(object, original = FALSE, ...) {
  if (isTRUE(original)) original_coefficients(object$projection, object$scale)
  else object$projection
}

# Projected coordinates of new rows. Columns are matched by name when newdata
# has the variables' names, otherwise taken in order.
predict.pp_projection <- function(object, newdata, ...) {
  if (missing(newdata)) return(object$projected)
  vars <- rownames(object$projection)
  if (is.data.frame(newdata) || (is.matrix(newdata) && !is.null(colnames(newdata)))) {
    if (!all(vars %in% colnames(newdata)))
      stop_arg(sprintf("`newdata` lacks the variables: %s.",
                       paste(setdiff(vars, colnames(newdata)), collapse = ", ")))
    newdata <- newdata[, vars, drop = FALSE]
  }
  newdata <- as.matrix(newdata)
  if (!is.numeric(newdata) || ncol(newdata) != length(vars))
    stop_arg(sprintf("`newdata` must be numeric with %d columns.", length(vars)))
  newdata %*% original_coefficients(object$projection, object$scale)
}

plot.pp_projection <- function(x, ...) {
  y <- x$projected
  cls <- x$class
  cols <- grDevices::hcl.colors(nlevels(cls), "Dark 3")
  title <- sprintf("%s index %.4f (%s search)", x$index, x$index_value, x$search)
  if (x$q == 1L) {
    dens <- lapply(split(y[, 1L], cls), function(v)
      if (length(v) > 1L) stats::density(v) else list(x = v, y = 1))
    # Head room above the tallest density for a legend in one row.
    ylim <- c(0, 1.2 * max(vapply(dens, function(d) max(d$y), numeric(1))))
    xlim <- range(unlist(lapply(dens, `[[`, "x")))
    graphics::plot(NA, xlim = xlim, ylim = ylim, xlab = "PP1", ylab = "density",
                   main = title, ...)
    for (k in seq_along(dens)) {
      graphics::lines(dens[[k]]$x, dens[[k]]$y, col = cols[k], lwd = 2)
      graphics::rug(y[cls == levels(cls)[k], 1L], col = cols[k])
    }
    graphics::legend("top", legend = levels(cls), col = cols, lwd = 2, bty = "n",
                     horiz = TRUE)
  } else if (x$q == 2L) {
    # Head room above the points for a legend in one row.
    ylim <- range(y[, 2L])
    ylim[2L] <- ylim[2L] + 0.15 * diff(ylim)
    graphics::plot(y[, 1L], y[, 2L], col = cols[as.integer(cls)], pch = 19,
                   xlab = "PP1", ylab = "PP2", ylim = ylim, main = title, ...)
    graphics::legend("top", legend = levels(cls), col = cols, pch = 19, bty = "n",
                     horiz = TRUE)
  } else {
    graphics::pairs(y, col = cols[as.integer(cls)], pch = 19, main = title, ...)
  }
  invisible(x)
}
