# The classifier of a projection: a linear discriminant rule on the projected
# training data, applied to new rows in the same projected space.

# Class means and the pooled within-class covariance of the projected
# training data, as the Cholesky factor R of the covariance (S = R'R).
discriminant_rule <- function(object, dimen = object$q, parts = NULL) {
  z <- object$projected
  cls <- object$class
  g <- nlevels(cls)
  n <- nrow(z)
  if (n <= g)
    stop_arg(sprintf(paste("the %d training rows of %d classes leave no within-class",
                           "spread to build a discriminant rule on."), n, g))
  # The class means and within-class scatter of the projected rows, from
  # those of the rows (`parts`, the coefficients applied to them) where the
  # fit has them, else from the projected rows.
  if (!is.null(parts)) {
    means <- parts$means
    cov <- parts$within / (n - g)
  } else {
    z <- z[, seq_len(dimen), drop = FALSE]
    codes <- as.integer(cls)
    means <- rowsum(z, codes, reorder = TRUE) / tabulate(codes, g)
    dev <- z - means[codes, , drop = FALSE]
    cov <- crossprod(dev) / (n - g)
  }
  # Scaled to unit diagonal first, so that the test for a singular covariance
  # is blind to the units of the projected coordinates.
  s <- sqrt(diag(cov))
  factor <- if (all(is.finite(s)) && all(s > 0))
    tryCatch(chol(cov / tcrossprod(s)), error = function(e) NULL)
  if (is.null(factor) || min(diag(factor)) <= 1e-7)
    stop_arg(paste("the projected training data have no spread within the classes",
                   "along some direction, so they give no linear discriminant rule."))
  factor <- factor * rep(s, each = nrow(factor))
  dimnames(means) <- list(levels(cls), colnames(z))
  list(means = means, factor = factor, levels = levels(cls))
}

# Posterior probabilities of the classes for projected rows z without NA:
# prior times the normal density with the class mean and pooled covariance,
# normalised per row, computed on whitened coordinates u = z R^-1.
discriminant_posterior <- function(rule, z, prior) {
  u <- t(backsolve(rule$factor, t(z), transpose = TRUE))
  m <- t(backsolve(rule$factor, t(rule$means), transpose = TRUE))
  # Half the squared distance to each class mean less the log prior; the
  # term |u|^2 / 2 is the same for every class and drops out.
  dist <- matrix(0.5 * rowSums(m^2) - log(prior), nrow(u), nrow(m), byrow = TRUE) -
    u %*% t(m)
  dist <- exp(-(dist - apply(dist, 1L, min)))
  dist / rowSums(dist)
}

# A prior, one probability per class, by name or in the order of the levels.
check_prior <- function(prior, levels) {
  g <- length(levels)
  if (!is.numeric(prior) || length(prior) != g || !all(is.finite(prior)) ||
      any(prior < 0) || round(sum(prior), 5L) != 1)
    stop_arg(sprintf(paste("`prior` must be %d non-negative probabilities summing to 1,",
                           "one per class."), g))
  if (!is.null(names(prior))) {
    if (!setequal(names(prior), levels) || anyDuplicated(names(prior)))
      stop_arg(sprintf("`prior` must be named after the classes: %s.",
                       paste(levels, collapse = ", ")))
    prior <- prior[levels]
  }
  stats::setNames(as.double(prior), levels)
}

# The types of the variables of new rows against those they had in the fit,
# by the names of `fitted` (a type for each variable, as a model frame's
# "dataClasses" give them): a variable of another type stops the call with
# its name and both types, as predict() of MASS::lda does. An ordered factor
# may stand for a factor, a factor for characters.
check_new_types <- function(fitted, newdata) {
  vars <- intersect(names(fitted), names(newdata))
  if (!length(vars)) return(invisible())
  given <- vapply(as.list(newdata)[vars], stats::.MFclass, "")
  fitted <- fitted[vars]
  fitted[fitted == "ordered"] <- "factor"
  given[given == "ordered"] <- "factor"
  given[given == "factor" & fitted == "character"] <- "character"
  wrong <- given != fitted
  if (any(wrong))
    stop_arg(sprintf("`newdata` does not fit the model: %s.", paste(
      sprintf("variable '%s' was fitted with type \"%s\" but type \"%s\" was supplied",
              vars[wrong], fitted[wrong], given[wrong]), collapse = "; ")))
}

# The variables of the search for new rows: by the model terms for a formula
# fit given a data frame (the response may be there or not), else by column
# names when there are names, else in order. Returns the variables as a matrix
# with na.action applied and what na.action recorded, and the response of a
# formula fit when newdata has it.
new_rows <- function(object, newdata, na.action) {
  vars <- rownames(object$projection)
  if (!is.data.frame(newdata) && !is.matrix(newdata) && !is.list(newdata))
    stop_arg("`newdata` must be a data frame or a numeric matrix.")
  na.action <- check_na_action(na.action)
  # Under na.fail every row is kept here, and the first missing value stops
  # the call below with its row.
  fail <- is.null(na.action)
  if (fail) na.action <- stats::na.pass
  response <- NULL
  if (!is.null(object$terms) && is.list(newdata)) {
    terms <- stats::delete.response(object$terms)
    frame <- tryCatch(
      stats::model.frame(terms, newdata, na.action = na.action, xlev = object$xlevels),
      error = function(e) {
        stop_arg(sprintf("`newdata` does not fit the model: %s", conditionMessage(e)))
      })
    check_new_types(attr(terms, "dataClasses"), frame)
    x <- variables_matrix(terms, frame, object$contrasts)
    omitted <- attr(frame, "na.action")
    response <- formula_response(object$terms, newdata, omitted)
  } else {
    if (anyDuplicated(vars)) {
      # Names that repeat pick the first column of the name every time:
      # such variables are taken in order, from columns named as in the fit.
      if (!is.null(colnames(newdata)) && !identical(colnames(newdata), vars))
        stop_arg(sprintf(paste("`newdata` must have the columns of the fit in their order",
                               "(%s): its variable names repeat, so they cannot be",
                               "matched by name."),
                         paste(vars, collapse = ", ")))
    } else if (is.data.frame(newdata) || (is.matrix(newdata) && !is.null(colnames(newdata)))) {
      if (!all(vars %in% colnames(newdata)))
        stop_arg(sprintf("`newdata` lacks the variables: %s.",
                         paste(setdiff(vars, colnames(newdata)), collapse = ", ")))
      newdata <- newdata[, vars, drop = FALSE]
      if (is.data.frame(newdata))
        check_new_types(stats::setNames(rep("numeric", length(vars)), vars), newdata)
    }
    x <- if (is.data.frame(newdata)) as.matrix(newdata) else newdata
    if (!is.matrix(x) || !(is.numeric(x) || all(is.na(x))) || ncol(x) != length(vars))
      stop_arg(sprintf("`newdata` must be numeric with %d columns.", length(vars)))
    kept <- kept_rows(as.data.frame(x, optional = TRUE), na.action)
    x <- x[kept$rows, , drop = FALSE]
    omitted <- kept$omitted
  }
  if (fail && anyNA(x))
    stop_arg(sprintf("`newdata` has a missing value in row %d, and `na.action` is na.fail.",
                     which(!stats::complete.cases(x))[1L]))
  bad <- which(!is.finite(x) & !is.na(x))
  if (length(bad))
    stop_arg(sprintf("`newdata` must hold finite values or NA; row %d, column %d is %s.",
                     (bad[1L] - 1L) %% nrow(x) + 1L, (bad[1L] - 1L) %/% nrow(x) + 1L,
                     format(x[bad[1L]])))
  storage.mode(x) <- "double"
  list(x = x, omitted = omitted, response = response)
}

# The response of a formula fit evaluated in newdata, for the rows na.action
# kept; NULL when newdata lacks its variables.
formula_response <- function(terms, newdata, omitted) {
  expr <- attr(terms, "variables")[[1L + attr(terms, "response")]]
  if (!all(all.vars(expr) %in% names(newdata))) return(NULL)
  y <- eval(expr, newdata, environment(terms))
  if (!is.null(omitted)) y <- y[-omitted]
  y
}

# New rows in the projected space of the training rows. When the search
# standardised its data, the projection's rows are divided by the same
# divisors, as for the training rows.
project_new_rows <- function(object, x) {
  # Columns of divisors far from 1 in exactly changed units (divisor_units()).
  units <- divisor_units(object$scale)
  scaled_data(x, units) %*%
    original_coefficients(object$projection, scaled_data(object$scale, units))
}

# The number of leading projected columns the rule of predict() uses.
check_dimen <- function(dimen, q) {
  if (!is_whole(dimen) || dimen < 1 || dimen > q)
    stop_arg(sprintf("`dimen` must be a whole number from 1 to q = %d.", q))
  as.integer(dimen)
}

# dimen after `...`, named only: an unnamed extra argument stays an error.
predict.pp_projection <- function(object, newdata, prior = object$prior,
                                  na.action = stats::na.pass, ..., dimen = object$q) {
  check_dots(...)
  # fits made before they held their prior
  if (is.null(prior)) prior <- prop.table(table(object$class))
  prior <- check_prior(c(prior), object$levels)
  dimen <- check_dimen(dimen, object$q)
  if (missing(newdata) || is.null(newdata)) {
    z <- object$projected
    omitted <- object$na.action
  } else {
    rows <- new_rows(object, newdata, na.action)
    z <- project_new_rows(object, rows$x)
    omitted <- rows$omitted
  }
  z <- z[, seq_len(dimen), drop = FALSE]
  rule <- discriminant_rule(object, dimen)
  complete <- stats::complete.cases(z)
  posterior <- matrix(NA_real_, nrow(z), length(prior),
                      dimnames = list(rownames(z), object$levels))
  if (any(complete))
    posterior[complete, ] <- discriminant_posterior(rule, z[complete, , drop = FALSE], prior)
  best <- rep(NA_integer_, nrow(z))
  best[complete] <- max.col(posterior[complete, , drop = FALSE], ties.method = "first")
  class <- factor(object$levels[best], levels = object$levels)
  list(class = stats::napredict(omitted, class),
       posterior = stats::napredict(omitted, posterior),
       x = stats::napredict(omitted, z))
}

fitted.pp_projection <- function(object, ...) {
  check_dots(...)
  predict(object)$class
}

nobs.pp_projection <- function(object, ...) nrow(object$projected)

# The projection, orthonormal for the variables searched; original = TRUE
# gives the coefficients for the variables as given (the same projected data).
coef.pp_projection <- function(object, original = FALSE, ...) {
  check_dots(...)
  if (isTRUE(original)) original_coefficients(object$projection, object$scale)
  else object$projection
}
