# Honest accuracy: the classes of rows a fit has not seen. pp_cv() makes the
# whole pp_optimize() call again on the training rows of each of k folds
# (or of leave-one-out) and classifies the held-out rows with predict() of
# that fold's fit; CV = TRUE of pp_optimize() gives the leave-one-out classes
# and posteriors of an exact fit, by a rank-one update of the within-class
# scatter where the closed form allows it, otherwise by a fit per row.

pp_cv <- function(x, ...) UseMethod("pp_cv")

pp_cv.default <- function(x, class, ..., folds = 10, prior = NULL,
                          na.action = getOption("na.action")) {
  call <- match.call()
  call[[1L]] <- quote(pp_cv)
  refuse_cv(...)
  cross_validate(prepare_rows(x, class, na.action), folds, prior, list(...), call)
}

pp_cv.formula <- function(formula, data, subset, na.action, ..., folds = 10, prior = NULL) {
  call <- match.call()
  call[[1L]] <- quote(pp_cv)
  check_formula_dots(...)
  refuse_cv(...)
  f <- formula_data(call, parent.frame())
  d <- prepare_rows(f$x, f$class, f$rows)
  d$na.action <- f$na.action
  cross_validate(d, folds, prior, list(...), call)
}

# The folds' fits are the plain fits of their rows: `CV` belongs to a single
# fit.
refuse_cv <- function(...) {
  if ("CV" %in% names(list(...)))
    stop_arg("`CV` is an argument of pp_optimize(); pp_cv() cross-validates by its `folds`.")
}

# The fold of each row (prepare_rows() `d`): "loo" or k = n, one row per
# fold in the order of the rows; a number k, the rows of each class dealt
# in a random order (R's stream) to the folds in turn, one class after
# another, so that every fold holds each class's rows within one of its
# share and the folds differ in size by one row at most; or the folds
# given, one label per row used, or per row given when na.action dropped
# some.
check_folds <- function(folds, d) {
  n <- nrow(d$x)
  if (identical(folds, "loo")) return(seq_len(n))
  if (length(folds) == 1L) {
    if (!is_whole(folds) || folds < 2 || folds > n)
      stop_arg(sprintf(paste("`folds` must be \"loo\", a whole number from 2 to the %d rows,",
                             "or a fold label for every row."), n))
    if (folds == n) return(seq_len(n))
    dealt <- unlist(lapply(split(seq_len(n), d$factor), function(rows) {
      rows[sample.int(length(rows))]
    }), use.names = FALSE)
    out <- integer(n)
    out[dealt] <- rep_len(seq_len(folds), n)
    return(out)
  }
  omitted <- d$na.action
  if (!is.null(omitted) && length(folds) == n + length(omitted)) folds <- folds[-omitted]
  if (length(folds) != n || anyNA(folds) || !is.atomic(folds) || !is.null(dim(folds)))
    stop_arg(sprintf(paste("`folds` given as labels must have one for each of the %d rows",
                           "used, without NA."), n))
  folds <- as.integer(factor(folds))
  if (max(folds) < 2L) stop_arg("`folds` must have at least two different labels.")
  folds
}

# The k-fold cross-validation of the rows `d` (prepare_rows()): the fits of
# pp_optimize.default() with `args` on each fold's training rows, on
# run_futures(), each fold with a random stream of its own drawn here.
cross_validate <- function(d, folds, prior, args, call) {
  folds <- check_folds(folds, d)
  if (!is.null(prior)) prior <- check_prior(c(prior), d$levels)
  k <- max(folds)
  progress <- progressr::progressor(steps = k)
  results <- run_futures(seq_len(k), fold_fit, x = d$x, class = d$factor, folds = folds,
                         args = args, prior = prior, progress = progress)
  status <- vapply(results, `[[`, integer(1), "status")
  if (any(status == 1L)) raise_interrupt()
  failed <- which(status == 3L)
  if (length(failed))
    stop_arg(sprintf("the fit of fold %d of %d failed: %s", failed[1L], k,
                     conditionMessage(results[[failed[1L]]]$error)))
  if (any(status != 0L)) stop_arg("a fold was stopped before its end")
  warn_folds(lapply(results, `[[`, "warnings"), "fold")
  n <- nrow(d$x)
  posterior <- matrix(NA_real_, n, length(d$levels),
                      dimnames = list(rownames(d$x), d$levels))
  predicted <- character(n)
  for (r in results) {
    posterior[r$rows, ] <- r$posterior
    predicted[r$rows] <- r$class
  }
  predicted <- factor(predicted, levels = d$levels)
  right <- predicted == d$factor
  fold_accuracy <- vapply(seq_len(k), function(i) mean(right[folds == i]), numeric(1))
  omitted <- d$na.action
  structure(list(
    accuracy = mean(right), fold_accuracy = fold_accuracy,
    confusion = table(class = d$factor, predicted = predicted),
    posterior = stats::napredict(omitted, posterior),
    class = stats::napredict(omitted, predicted),
    observed = stats::napredict(omitted, d$factor),
    folds = stats::napredict(omitted, folds), k = k, loo = k == n,
    na.action = omitted, call = call), class = "pp_cv")
}

# The fit of fold i on its training rows and the classes and posteriors of
# its held-out rows, run where the plan sends it. The fit reports no
# progress of its own (the fold's step is reported when it is done) and
# stops with the call (the fold's stop signal stands for its searches). Its
# warnings are returned, for one warning per message from the call; an
# interrupt or an error is returned as the status (1, or 3 with the error).
fold_fit <- function(i, x, class, folds, args, prior = NULL, progress = NULL, signal = NULL) {
  signal <- begin_task(signal, i)
  if (is.null(signal)) return(list(status = 2L))
  test <- which(folds == i)
  train <- which(folds != i)
  warnings <- character()
  out <- tryCatch(withCallingHandlers({
    args$prior <- fold_prior(prior, class[train])
    fit <- with_control(list(fit = progressr::without_progress(do.call(
      pp_optimize.default, c(list(x[train, , drop = FALSE], class[train]), args,
                             list(na.action = stats::na.pass))))), stop = signal)
    if (!is.null(fit$error)) stop(fit$error)
    c(list(status = if (stop_requested(signal)) 2L else 0L, rows = test),
      held_out(fit$fit, x[test, , drop = FALSE], levels(class)))
  }, warning = function(w) {
    warnings <<- c(warnings, conditionMessage(w))
    invokeRestart("muffleWarning")
  }), interrupt = function(cond) list(status = 1L),
  error = function(e) list(status = 3L, error = e))
  if (out$status != 0L) file.create(signal$file)
  if (out$status == 0L && !is.null(progress)) progress()
  out$warnings <- unique(warnings)
  out
}

# The prior of a fit on rows of classes `class` from the prior of the call
# (NULL: the class proportions of those rows): a class without rows among
# them drops out, the others' shares scaled to sum to 1.
fold_prior <- function(prior, class) {
  if (is.null(prior)) return(NULL)
  present <- levels(class)[tabulate(as.integer(class), nlevels(class)) > 0L]
  prior <- prior[present]
  if (sum(prior) <= 0) stop_arg("`prior` gives no weight to the classes of the training rows.")
  prior / sum(prior)
}

# predict() of a fit for held-out rows x, with a posterior column for each
# of `levels`: 0 for a class the fit's rows did not have.
held_out <- function(fit, x, levels) {
  p <- predict(fit, x)
  posterior <- matrix(0, nrow(x), length(levels), dimnames = list(rownames(x), levels))
  posterior[, colnames(p$posterior)] <- p$posterior
  list(posterior = posterior, class = as.character(p$class))
}

# One warning per message raised by the fits of several folds, with the
# number of fits that raised it.
warn_folds <- function(messages, what) {
  all <- unlist(messages)
  for (m in unique(all))
    warn_user(sprintf("%s (in %d of %d %s fits)", sub("[.]$", "", m), sum(all == m),
                      length(messages), what))
  invisible()
}

print.pp_cv <- function(x, digits = max(3L, getOption("digits") - 3L), ...) {
  n <- sum(x$confusion)
  cat(if (x$loo) sprintf("Leave-one-out cross-validation of %d rows", n) else
    sprintf("%d-fold cross-validation of %d rows, stratified by class", x$k, n), "\n", sep = "")
  print_call(x$call)
  right <- sum(diag(x$confusion))
  cat(sprintf("Accuracy on held-out rows: %s (%d of %d)\n",
              format(x$accuracy, digits = digits), right, n))
  if (!x$loo)
    cat(sprintf("By fold: %s to %s\n", format(min(x$fold_accuracy), digits = digits),
                format(max(x$fold_accuracy), digits = digits)))
  cat("\nConfusion matrix (rows: class, columns: predicted):\n")
  print(unclass(x$confusion))
  invisible(x)
}

# CV = TRUE of pp_optimize(): whether the call asks for it, which only an
# exact fit can give (a search would have to run once per row).
check_cv <- function(CV, a) {
  CV <- check_flag(CV, "CV")
  if (CV && a$search != "exact")
    stop_arg(sprintf(paste("`CV = TRUE` gives the leave-one-out classes of an exact fit;",
                           "the %s index is searched here. Use pp_cv(), which runs the",
                           "search again in each fold."), index_fact(a$index, "label")))
  CV
}

# The leave-one-out classes and posteriors of an exact fit (the checked
# arguments `a` of pp_optimize.default(), its `scale` and the fit's prior),
# a list as MASS::lda(CV = TRUE) gives: the posteriors of each row from the
# fit of the other rows, with the prior of the fit. The LDA index with at
# least min(p, g - 1) directions spans the whole discriminant space, where
# predict()'s rule is that of the variables themselves: the closed form
# (loo_posterior()). Otherwise, or where that has no answer, a fit per row.
leave_one_out <- function(a, scale, prior, call) {
  local_blas_threads(1L)
  d <- a$d
  args <- list(index = a$index, q = a$q, r = a$r, lambda = a$lambda, scale = scale,
               threads = a$threads, na.action = stats::na.pass)
  if (a$search_given) args$search <- a$search
  # The fit of all rows, made first: it may leave the closed form (a singular
  # within-class scatter), and its warnings are the call's; the fits per row
  # do not repeat them.
  known <- character()
  fit <- withCallingHandlers(
    do.call(pp_optimize.default, c(list(d$x, d$factor), args, list(prior = prior))),
    warning = function(w) known <<- c(known, conditionMessage(w)))
  if (fit$search != "exact")
    stop_arg(paste("`CV = TRUE` gives the leave-one-out classes of an exact fit, and these",
                   "data have no closed form. Use pp_cv(), which runs the search again in",
                   "each fold."))
  closed <- a$index == "lda" && a$q >= min(ncol(d$x), length(d$levels) - 1L) &&
    all(d$sizes >= 2L) && is.null(fit$zero_weight)
  posterior <- if (closed) loo_posterior(d$x, d$codes, d$sizes, prior)
  if (is.null(posterior)) posterior <- loo_refit(d, args, prior, known)
  dimnames(posterior) <- list(rownames(d$x), d$levels)
  class <- factor(d$levels[max.col(posterior, ties.method = "first")], levels = d$levels)
  list(class = class, posterior = posterior, call = call)
}

# The leave-one-out posteriors of the linear discriminant rule on the
# variables x (codes, sizes of at least 2, prior), in closed form. Leaving
# out row i of class c, of n_c rows, moves the class mean by -e / (n_c - 1),
# e = x_i - m_c, leaves the other means, and takes a e e' from the
# within-class scatter W, a = n_c / (n_c - 1). By Sherman and Morrison,
# with D_k = (x_i - m_k)' W^-1 (x_i - m_k), t_k = (x_i - m_k)' W^-1 e and
# E = D_c, the scatter distances from the other rows' means are
#   D_k + a t_k^2 / (1 - a E)   for k != c,   a^2 E / (1 - a E)   for c,
# and times n - 1 - g the distances in their pooled covariance. Computed in
# coordinates whitened by W, of centred and scaled columns (the rule does
# not change under a linear map). NULL where W or a row's W without it is
# singular.
loo_posterior <- function(x, codes, sizes, prior) {
  n <- nrow(x)
  g <- length(sizes)
  if (n - 1L - g < 1L) return(NULL)
  s <- sqrt(colSums(sweep(x, 2L, colMeans(x))^2) / (n - 1))
  if (!all(is.finite(s)) || any(s <= 0)) return(NULL)
  x <- sweep(x, 2L, colMeans(x)) / rep(s, each = n)
  means <- rowsum(x, codes, reorder = TRUE) / sizes
  factor <- tryCatch(chol(crossprod(x - means[codes, , drop = FALSE])),
                     error = function(e) NULL)
  if (is.null(factor) || min(diag(factor)) <= 1e-7 * max(diag(factor))) return(NULL)
  u <- t(backsolve(factor, t(x), transpose = TRUE))
  m <- t(backsolve(factor, t(means), transpose = TRUE))
  own <- u - m[codes, , drop = FALSE]
  dist <- t_own <- matrix(0, n, g)
  for (k in seq_len(g)) {
    dev <- u - rep(m[k, ], each = n)
    dist[, k] <- rowSums(dev^2)
    t_own[, k] <- rowSums(dev * own)
  }
  a <- sizes[codes] / (sizes[codes] - 1)
  e <- rowSums(own^2)
  left <- 1 - a * e
  if (any(left <= 1e-10)) return(NULL)
  dist <- dist + a * t_own^2 / left
  dist[cbind(seq_len(n), codes)] <- a^2 * e / left
  score <- 0.5 * (n - 1 - g) * dist - rep(log(prior), each = n)
  score <- exp(-(score - apply(score, 1L, min)))
  score / rowSums(score)
}

# The leave-one-out posteriors by a fit of pp_optimize.default() with `args`
# on all rows but one, for each row, with the call's prior (fold_prior()).
# One warning per message of the fits, with their count, but for those the
# fit of all rows gave (`known`).
loo_refit <- function(d, args, prior, known = character()) {
  n <- nrow(d$x)
  progress <- progressr::progressor(steps = n)
  posterior <- matrix(0, n, length(d$levels))
  warnings <- vector("list", n)
  for (i in seq_len(n)) {
    seen <- character()
    posterior[i, ] <- withCallingHandlers({
      fit <- do.call(pp_optimize.default,
                     c(list(d$x[-i, , drop = FALSE], d$factor[-i]), args,
                       list(prior = fold_prior(prior, d$factor[-i]))))
      held_out(fit, d$x[i, , drop = FALSE], d$levels)$posterior
    }, warning = function(w) {
      seen <<- c(seen, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    warnings[[i]] <- setdiff(seen, known)
    progress()
  }
  warn_folds(warnings, "leave-one-out")
  posterior
}
