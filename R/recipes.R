# step_pp(), a step of a recipes preprocessing pipeline: prep() finds the
# projection of the selected columns that separates the classes of the
# outcome best, on the training data, and bake() puts the projected
# coordinates of any rows in their place. The step's methods are registered
# on the recipes and generics generics when those packages are loaded.

step_pp <- function(recipe, ..., role = "predictor", trained = FALSE, outcome = NULL,
                    index = "lda", q = 1, prefix = "PP", options = list(), fit = NULL,
                    columns = NULL, keep_original_cols = FALSE, skip = FALSE,
                    id = recipes::rand_id("pp")) {
  if (!requireNamespace("recipes", quietly = TRUE))
    stop_arg("step_pp() is a step of the recipes package, which is not installed.")
  if (is.null(outcome))
    stop_arg("`outcome` must select the column of the classes, as in `outcome = \"Species\"`.")
  check_step_options(options)
  if (!is.character(prefix) || length(prefix) != 1L || is.na(prefix) || !nzchar(prefix))
    stop_arg("`prefix` must be one string, the start of the new columns' names.")
  recipes::add_step(recipe, step_pp_new(
    terms = recipes::ellipse_check(...), role = role, trained = trained, outcome = outcome,
    index = index, q = q, prefix = prefix, options = options, fit = fit, columns = columns,
    keep_original_cols = keep_original_cols, skip = skip, id = id))
}

step_pp_new <- function(terms, role, trained, outcome, index, q, prefix, options, fit,
                        columns, keep_original_cols, skip, id) {
  recipes::step(subclass = "pp", terms = terms, role = role, trained = trained,
                outcome = outcome, index = index, q = q, prefix = prefix, options = options,
                fit = fit, columns = columns, keep_original_cols = keep_original_cols,
                skip = skip, id = id)
}

# The arguments of pp_optimize() the step passes on in `options`: any but the
# data, the classes, the index and q, which the step sets itself.
check_step_options <- function(options) {
  if (!is.list(options) || (length(options) > 0L && is.null(names(options))))
    stop_arg("`options` must be a list of named arguments of pp_optimize().")
  taken <- intersect(names(options), c("x", "class", "index", "q"))
  if (length(taken))
    stop_arg(sprintf("`options` cannot give %s: the step sets it.",
                     paste(sprintf("`%s`", taken), collapse = ", ")))
}

prep.step_pp <- function(x, training, info = NULL, ...) {
  columns <- recipes::recipes_eval_select(x$terms, training, info)
  recipes::check_type(training[, columns], types = c("double", "integer"))
  outcome <- recipes::recipes_eval_select(x$outcome, training, info)
  if (length(outcome) != 1L)
    stop_arg(sprintf("`outcome` must select one column, the classes; it selects %d.",
                     length(outcome)))
  args <- c(list(as.data.frame(training[, columns]), training[[outcome]],
                 index = x$index, q = x$q), x$options)
  fit <- do.call(pp_optimize.default, args)
  # The call of the fit is the step's, not the data spelt out.
  fit$call <- quote(step_pp())
  step_pp_new(terms = x$terms, role = x$role, trained = TRUE, outcome = x$outcome,
              index = x$index, q = x$q, prefix = x$prefix, options = x$options, fit = fit,
              columns = columns, keep_original_cols = recipes::get_keep_original_cols(x),
              skip = x$skip, id = x$id)
}

# The new columns: the rows projected as predict() projects new rows, a row
# with a missing value getting NA.
bake.step_pp <- function(object, new_data, ...) {
  columns <- object$columns
  recipes::check_new_data(columns, object, new_data)
  rows <- new_rows(object$fit, as.data.frame(new_data[, columns]), stats::na.pass)
  z <- as.data.frame(unname(project_new_rows(object$fit, rows$x)))
  names(z) <- recipes::names0(ncol(z), object$prefix)
  z <- recipes::check_name(z, new_data, object)
  for (name in names(z)) new_data[[name]] <- z[[name]]
  if (!recipes::get_keep_original_cols(object))
    new_data <- new_data[, setdiff(names(new_data), columns), drop = FALSE]
  new_data
}

print.step_pp <- function(x, width = max(20, options()$width - 35), ...) {
  title <- sprintf("Projection pursuit (%s index, q = %s) with ", x$index, format(x$q))
  recipes::print_step(x$columns, x$terms, x$trained, title, width)
  invisible(x)
}

# The step's projection in long form, as tidy() gives it for a fit; before
# prep(), the selectors with NA.
tidy.step_pp <- function(x, matrix = "projection", ...) {
  if (recipes::is_trained(x)) {
    out <- tidy.pp_projection(x$fit, matrix = matrix, ...)
    names(out)[names(out) == "term"] <- "terms"
  } else {
    out <- tibble::tibble(terms = recipes::sel2char(x$terms), component = NA_character_,
                          value = NA_real_)
  }
  out$id <- x$id
  out
}

required_pkgs.step_pp <- function(x, ...) "quorvik"
