# A fit as a discriminant model: the fields a linear discriminant fit holds
# under the same names (prior, counts, means, scaling, svd, N, lev), the
# loadings on the standardised variables, and the model frame and model
# matrix of a fit of the formula method.

# The fields of a fit on the rows x (the variables as given, one row per
# training row) with the prior of its rule. The prior only weighs the
# classes in the rule of predict() and in `svd`; the index rates the rows.
model_fields <- function(fit, x, prior, pass = NULL) {
  means <- pass$means
  counts <- stats::setNames(tabulate(as.integer(fit$class), nlevels(fit$class)),
                            levels(fit$class))
  if (is.null(means)) means <- rowsum(x, as.integer(fit$class), reorder = TRUE) / counts
  dimnames(means) <- list(fit$levels, colnames(x))
  fit$prior <- prior
  fit$counts <- counts
  fit$means <- means
  fit$scaling <- coef(fit, original = TRUE)
  # The weights on the standardised variables, which stats::loadings() reads.
  fit$loadings <- standard_loadings(fit$projection, fit$scale, column_sd(x, pass))
  fit$N <- nrow(x)
  fit$lev <- fit$levels
  # A fit whose projected rows give no rule (no spread within the classes
  # along some direction) has no discriminant space to measure.
  # With the class pass of x (see class_pass()), the projected rows' class
  # means and within-class scatter come from those of x.
  parts <- if (!is.null(pass$within))
    list(means = pass$means %*% fit$scaling,
         within = crossprod(fit$scaling, pass$within %*% fit$scaling))
  rule <- tryCatch(discriminant_rule(fit, parts = parts), error = function(e) NULL)
  fit$svd <- if (!is.null(rule)) discriminant_svd(rule, prior, counts)
  fit
}

# The prior of a fit: the class proportions of the rows unless given.
fit_prior <- function(prior, d) {
  if (is.null(prior)) return(stats::setNames(d$sizes / sum(d$sizes), d$levels))
  check_prior(c(prior), d$levels)
}

# The ratios of between- to within-class standard deviation along the
# canonical directions of the projected space, largest first, at most
# g - 1 of them: the class means in coordinates whitened by the pooled
# within-class covariance (divisor n - g), centred on their prior-weighted
# mean and weighted by sqrt(n prior / (g - 1)); their singular values.
# Their squares are F statistics; their shares of the sum of squares the
# part of the separation each direction carries. For the exact LDA index
# the projected space is that of the leading discriminant directions, so
# these are the singular values of linear discriminant analysis.
discriminant_svd <- function(rule, prior, counts) {
  g <- length(counts)
  n <- sum(counts)
  m <- t(backsolve(rule$factor, t(rule$means), transpose = TRUE))
  centre <- colSums(prior * m)
  between <- sqrt(n * prior / (g - 1)) * sweep(m, 2L, centre)
  d <- svd(between, nu = 0L, nv = 0L)$d
  d[seq_len(min(length(d), g - 1L))]
}

# The model frame of a fit of the formula method, built again from its call
# as the fit built it (subset, na.action, unused levels dropped).
model.frame.pp_projection <- function(formula, ...) {
  check_dots(...)
  if (is.null(formula$terms))
    stop_arg(paste("model.frame() needs a fit of the formula method of pp_optimize();",
                   "this one was given its data as a matrix or data frame."))
  formula_data(formula$call, environment(formula$terms))$frame
}

# The variables the search worked on: the model matrix of the formula's
# terms without its intercept, coded with the fit's contrasts.
model.matrix.pp_projection <- function(object, ...) {
  check_dots(...)
  if (is.null(object$terms))
    stop_arg(paste("model.matrix() needs a fit of the formula method of pp_optimize();",
                   "the data of this one are its matrix as given."))
  variables_matrix(object$terms, stats::model.frame(object), object$contrasts)
}
