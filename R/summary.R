# summary() of a projection: the index against its optimum, the searches,
# how well the discriminant rule of the projection classifies the training
# rows, the projection and the loadings on the standardised variables.

summary.pp_projection <- function(object, ...) {
  check_dots(...)
  predicted <- tryCatch(predict(object)$class,
                        error = function(e) conditionMessage(e))
  rule_failed <- is.character(predicted)
  if (!rule_failed) {
    # The training rows only, without the places na.exclude keeps for others.
    if (inherits(object$na.action, "exclude")) predicted <- predicted[-object$na.action]
    confusion <- table(predicted = predicted, class = object$class)
    accuracy <- sum(diag(confusion)) / sum(confusion)
  }
  structure(list(call = object$call, index = object$index, search = object$search,
                 q = object$q, nobs = nobs(object),
                 sizes = table(object$class, dnn = NULL),
                 index_value = object$index_value, optimum = object$optimum,
                 relative_gap = if (is.null(object$optimum) || is.na(object$optimum))
                   NA_real_ else relative_gap(object),
                 restart_values = object$restart_values, kept = object$kept,
                 tuning = object$tuning,
                 confusion = if (!rule_failed) confusion,
                 accuracy = if (!rule_failed) accuracy else NA_real_,
                 rule_problem = if (rule_failed) predicted,
                 projection = object$projection, loadings = object$loadings,
                 na.action = object$na.action,
                 restarts = object$restarts,
                 levels = object$levels, scale = object$scale, exact = object$exact,
                 zero_weight = object$zero_weight, separated = object$separated,
                 informed = object$informed, informed_from = object$informed_from,
                 doubt = object$doubt, ceiling_stop = object$ceiling_stop,
                 subsample = object$subsample),
            class = "summary.pp_projection")
}

print.summary.pp_projection <- function(x, digits = 4L, variables = 20L, ...) {
  cat("Projection pursuit:", x$index, "index,", x$search, "search, q =", x$q,
      searches_shown(x), "\n")
  print_call(x$call)
  dropped <- length(x$na.action)
  cat(sprintf("Rows: %d%s; class sizes: %s\n", x$nobs,
              if (dropped) sprintf(" (%d with missing values left out)", dropped) else "",
              paste(names(x$sizes), x$sizes, sep = " ", collapse = ", ")))
  cat("\nIndex value:", format(x$index_value, digits = 8L), "\n")
  print_optimum(x$optimum, x$relative_gap, "Optimum:    ")
  values <- if (!identical(x$search, "exact")) x$restart_values
  if (length(values)) print_search_values(values, x$kept)
  tuning <- unlist(tuning_used(x$tuning, x$index, x$search))
  if (length(tuning))
    cat("Tuning:", paste(names(tuning), vapply(tuning, format, "", digits = 6L),
                         sep = " = ", collapse = ", "), "\n")
  print_search_notes(x)
  cat("\nTraining rows classified by the linear discriminant rule of the projection:\n")
  if (is.null(x$confusion)) {
    cat("  none:", x$rule_problem, "\n")
  } else {
    print(x$confusion)
    cat(sprintf("Accuracy: %s (%d of %d)\n", format(x$accuracy, digits = digits),
                as.integer(sum(diag(x$confusion))), as.integer(sum(x$confusion))))
  }
  print_loadings(x, digits, variables)
  invisible(x)
}

# The tuning values that shaped the result: those the search reads (none for
# the exact search; halving reads neither temperature nor decay, only
# annealing reads energy), the power of the Lr index, the penalty of the PDA
# index, and the threads when given.
tuning_used <- function(tuning, index, search) {
  read <- switch(search, annealing = c("temperature", "decay", "energy"),
                 cooling = c("temperature", "decay"), character())
  setting <- index_fact(index, "setting")
  if (!is.na(setting)) read <- c(read, setting)
  tuning[intersect(c(read, "threads"), names(tuning))]
}

# The projection, and the loadings on the standardised variables, longest
# first; once where they are the same numbers (scale = TRUE).
print_loadings <- function(x, digits, variables) {
  l <- x$loadings
  # fits made before they held their loadings
  if (is.null(l)) {
    cat("\nProjection:\n")
    print_variables(x$projection, digits, variables)
    return(invisible())
  }
  sorted <- l[loading_order(l), , drop = FALSE]
  if (identical(l, x$projection)) {
    cat("\nProjection, the loadings on the standardised variables (scale = TRUE),\n",
        "longest first:\n", sep = "")
  } else {
    cat("\nProjection:\n")
    print_variables(x$projection, digits, variables)
    cat("\nLoadings on the standardised variables (coefficient times standard deviation),\n",
        "longest first:\n", sep = "")
  }
  print_variables(sorted, digits, variables)
}
