# A fit as tidy data frames: tidy() the projection in long form, glance() the
# fit in one row, augment() the rows with their class, projected coordinates
# and posteriors. Methods of the generics package's generics, registered
# when that package is loaded (NAMESPACE); they work without it.

# A data frame as a tibble where the tibble package is installed: the form
# the users of these generics expect. The values are the same either way.
tidy_frame <- function(frame) {
  if (requireNamespace("tibble", quietly = TRUE)) tibble::as_tibble(frame) else frame
}

# The columns of a p x q matrix in long form, one row per variable and
# direction: the variable (term), the direction (component) and the entry.
long_loadings <- function(m) {
  data.frame(term = rep(rownames(m), ncol(m)),
             component = rep(colnames(m), each = nrow(m)),
             value = as.vector(m), stringsAsFactors = FALSE)
}

# The index of each projected direction on its own: the library's rating of
# that column of the training rows, with the fit's index settings.
direction_values <- function(fit) {
  vapply(seq_len(fit$q), function(j) {
    pp_index.default(fit$projected[, j, drop = FALSE], fit$class, index = fit$index,
                     r = fit$tuning$r, lambda = fit$tuning$lambda, na.action = stats::na.pass)
  }, numeric(1))
}

tidy.pp_projection <- function(x, matrix = c("projection", "coefficients", "directions"),
                               ...) {
  check_dots(...)
  matrix <- check_choice(matrix[1L], c("projection", "coefficients", "directions"), "matrix")
  frame <- switch(matrix,
    projection = long_loadings(coef(x)),
    coefficients = long_loadings(coef(x, original = TRUE)),
    directions = data.frame(component = colnames(x$projection), value = direction_values(x),
                            stringsAsFactors = FALSE))
  tidy_frame(frame)
}

glance.pp_projection <- function(x, ...) {
  check_dots(...)
  s <- summary(x)
  optimum <- if (is.null(x$optimum)) NA_real_ else x$optimum
  tidy_frame(data.frame(
    index = x$index, search = x$search, q = x$q, value = x$index_value,
    optimum = optimum, nobs = nobs(x), classes = length(x$levels),
    accuracy = s$accuracy, searches = length(x$restart_values),
    agreeing = if (is.null(x$doubt)) NA_integer_ else x$doubt$agree,
    stringsAsFactors = FALSE))
}

# The rows with what the fit says of them. Without `newdata` or `data`, the
# training rows of a formula fit (its model frame) with the projected data
# and posteriors of predict(); otherwise the rows given, projected and
# classified by predict(), a row with a missing value getting NA.
augment.pp_projection <- function(x, data = NULL, newdata = NULL, ...) {
  check_dots(...)
  if (!is.null(newdata)) {
    rows <- newdata
    p <- predict(x, newdata, na.action = stats::na.exclude)
  } else if (!is.null(data)) {
    rows <- data
    p <- predict(x, data, na.action = stats::na.exclude)
  } else {
    if (is.null(x$terms))
      stop_arg(paste("augment() needs `data` or `newdata` for a fit of data given as a",
                     "matrix or data frame; a fit of the formula method has its model frame."))
    rows <- stats::model.frame(x)
    # The model frame holds the training rows only, as the fit's own
    # predictions do when no na.action record pads them.
    x$na.action <- NULL
    p <- predict(x)
  }
  out <- as.data.frame(rows)
  out$.fitted <- p$class
  z <- p$x
  for (j in seq_len(ncol(z))) out[[paste0(".proj", j)]] <- unname(z[, j])
  for (k in seq_along(x$levels))
    out[[paste0(".pred_", x$levels[k])]] <- unname(p$posterior[, k])
  tidy_frame(out)
}
