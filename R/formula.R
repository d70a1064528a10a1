# The formula interface of pp_optimize, pp_index and pp_optimum, and the
# handling of incomplete rows shared by their default methods.

# Methods take `...` to agree with their generic; an argument that no formal
# takes is a mistake of the caller, never silently ignored.
check_dots <- function(...) {
  if (...length() == 0L) return(invisible())
  given <- names(list(...))
  if (is.null(given)) given <- rep("", ...length())
  shown <- ifelse(nzchar(given), sprintf("`%s`", given), "an unnamed argument")
  stop_arg(sprintf("unknown argument%s: %s.", if (length(shown) > 1L) "s" else "",
                   paste(shown, collapse = ", ")))
}

# na.action as a function: a function, or the name of one such as "na.omit".
# NULL (no option set) and na.fail leave incomplete rows to the checks, which
# say where the first missing value is.
check_na_action <- function(na.action, name = "na.action") {
  if (is.null(na.action)) return(NULL)
  if (is.character(na.action) && length(na.action) == 1L && !is.na(na.action)) {
    fun <- get0(na.action, mode = "function")
    if (is.null(fun))
      stop_arg(sprintf("`%s` must be a function or the name of one, not \"%s\".",
                       name, na.action))
    na.action <- fun
  }
  if (!is.function(na.action))
    stop_arg(sprintf("`%s` must be a function, such as na.omit, or the name of one.",
                     name))
  if (identical(na.action, stats::na.fail)) NULL else na.action
}

# Rows of a data frame that na.action keeps, with what it records of the
# others (an "omit" or "exclude" object, or NULL when every row is kept).
kept_rows <- function(frame, na.action) {
  n <- nrow(frame)
  names <- row.names(frame)
  attr(frame, "row.names") <- seq_len(n)
  out <- na.action(frame)
  if (!is.data.frame(out))
    stop_arg("`na.action` must return a data frame of the rows it keeps.")
  rows <- as.integer(attr(out, "row.names"))
  if (anyNA(rows) || any(rows < 1L | rows > n))
    stop_arg("`na.action` must return a data frame of the rows it keeps.")
  omitted <- attr(out, "na.action")
  if (!is.null(omitted) && is.numeric(omitted)) names(omitted) <- names[omitted]
  list(rows = rows, omitted = omitted)
}

# The data and classes of a default method with na.action applied, then
# checked. na.action sees the classes and the columns of x side by side, so a
# missing class drops its row too. Data of a shape the checks reject reach
# them as they are, for their message. `threads` is the call's count as
# given, for the class pass of large data.
prepare_rows <- function(x, class, na.action, threads = 1L) {
  na.action <- check_na_action(na.action)
  # A double matrix whose values are all finite, under na.action functions
  # that keep such rows as they are, in one pass (prepare_in_pass()).
  if (is.null(na.action) || any(vapply(.complete_keeps_all, identical, logical(1), na.action))) {
    d <- prepare_in_pass(x, class, threads)
    if (!is.null(d)) return(d)
  }
  omitted <- NULL
  # A matrix and classes without a missing value lose no row to R's own
  # na.action functions: no data frame copy of the matrix to find that out.
  complete <- is.matrix(x) && is.atomic(x) && !anyNA(x) && !anyNA(class) &&
    any(vapply(.complete_keeps_all, identical, logical(1), na.action))
  if (!is.null(na.action) && !complete && (is.data.frame(x) || is.matrix(x)) &&
      is.atomic(class) && is.null(dim(class)) && length(class) == nrow(x)) {
    frame <- as.data.frame(x, optional = TRUE)
    frame <- cbind(data.frame(class = seq_along(class)), frame)
    frame[[1L]] <- class
    kept <- kept_rows(frame, na.action)
    if (length(kept$rows) != nrow(x) || !identical(kept$rows, seq_len(nrow(x)))) {
      x <- x[kept$rows, , drop = FALSE]
      class <- class[kept$rows]
    }
    omitted <- kept$omitted
  }
  d <- prepare(x, class)
  d$na.action <- omitted
  d
}

# The na.action functions that return data without a missing value as they
# are, with no record of omitted rows.
.complete_keeps_all <- list(stats::na.omit, stats::na.exclude, stats::na.pass)

# The data, classes and model terms of a formula call: the model frame as
# lm and lda build it (subset, na.action, unused levels dropped), the
# response as the classes and the model matrix without its intercept as the
# data. Under na.fail or NULL, given or by the option (an option unset
# means model.frame's own default, na.fail), rows with a missing value stay
# in the frame, and `rows` asks the default method to stop at the first one
# with its row and column, as it does for data given as they are.
formula_data <- function(call, env) {
  args <- as.list(call)[-1L]
  if (!inherits(eval(args$formula, env), "formula"))
    stop_arg("`formula` must be a formula such as `Species ~ .`.")
  if (!is.null(args$data)) {
    data <- eval(args$data, env)
    if (!is.data.frame(data) && !is.list(data) && !is.environment(data))
      stop_arg("`data` must be a data frame, a list or an environment.")
  }
  m <- call[c(1L, match(c("formula", "data", "subset", "na.action"), names(call), 0L))]
  given <- "na.action" %in% names(m)
  na.action <- check_na_action(if (given) eval(m$na.action, env) else getOption("na.action"))
  fail <- is.null(na.action)
  if (fail) m$na.action <- quote(stats::na.pass)
  else if (given) m$na.action <- na.action
  m[[1L]] <- quote(stats::model.frame)
  m$drop.unused.levels <- TRUE
  frame <- tryCatch(eval(m, env), error = function(e) {
    stop_arg(sprintf("the model frame of `formula` and `data` failed: %s",
                     conditionMessage(e)))
  })
  if (nrow(frame) < 2L)
    stop_arg(sprintf(paste("`data`, `subset` and `na.action` leave %d complete rows;",
                           "at least two are needed."), nrow(frame)))
  terms <- attr(frame, "terms")
  if (attr(terms, "response") == 0L)
    stop_arg("`formula` must have the classes on its left-hand side, as in `Species ~ .`.")
  class <- stats::model.response(frame)
  refuse_integer64(frame[-attr(terms, "response")], "data")
  x <- tryCatch(variables_matrix(terms, frame), error = function(e) {
    stop_arg(sprintf("the variables of `formula` could not be coded: %s",
                     conditionMessage(e)))
  })
  contrasts <- attr(x, "contrasts")
  attr(x, "contrasts") <- NULL
  if (ncol(x) == 0L)
    stop_arg("`formula` must have at least one variable on its right-hand side.")
  list(x = x, class = class, terms = terms,
       xlevels = stats::.getXlevels(terms, frame), contrasts = contrasts,
       na.action = attr(frame, "na.action"), frame = frame,
       rows = if (fail) stats::na.fail else stats::na.pass)
}

# The variables of a model frame as the search takes them: the model matrix
# of the terms without its intercept, with the contrasts used.
variables_matrix <- function(terms, frame, contrasts = NULL) {
  x <- stats::model.matrix(terms, frame, contrasts.arg = contrasts)
  used <- attr(x, "contrasts")
  x <- x[, colnames(x) != "(Intercept)", drop = FALSE]
  attr(x, "contrasts") <- used
  x
}

# Arguments a formula method passes on must not take the place of the data.
check_formula_dots <- function(...) {
  taken <- intersect(names(list(...)), c("x", "class"))
  if (length(taken))
    stop_arg(sprintf("`%s` comes from `formula` and `data`; it cannot be given as well.",
                     taken[[1L]]))
}

pp_optimize.formula <- function(formula, data, subset, na.action, ...) {
  call <- match.call()
  call[[1L]] <- quote(pp_optimize)
  check_formula_dots(...)
  d <- formula_data(call, parent.frame())
  fit <- pp_optimize.default(d$x, d$class, ..., na.action = d$rows)
  fit$call <- call
  fit$terms <- d$terms
  fit$xlevels <- d$xlevels
  fit$contrasts <- d$contrasts
  fit$na.action <- d$na.action
  fit
}

pp_index.formula <- function(formula, data, subset, na.action, ...) {
  check_formula_dots(...)
  d <- formula_data(match.call(), parent.frame())
  pp_index.default(d$x, d$class, ..., na.action = d$rows)
}

pp_optimum.formula <- function(formula, data, subset, na.action, ...) {
  check_formula_dots(...)
  d <- formula_data(match.call(), parent.frame())
  pp_optimum.default(d$x, d$class, ..., na.action = d$rows)
}
