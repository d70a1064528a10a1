# Argument checks of the R layer. The native library trusts what it is given,
# so every value is checked here, with a message that names the argument,
# before anything reaches .C.

# Index names and their method codes in the native library.
.index_codes <- c(lda = 1L, lda_scaled = 2L, lr = 3L, gini = 4L,
                  entropy = 5L, pda = 6L)
.search_names <- c("cooling", "annealing", "halving")

stop_arg <- function(...) stop(..., call. = FALSE)

check_choice <- function(value, choices, name) {
  if (!is.character(value) || length(value) != 1L || is.na(value) ||
      !(value %in% choices)) {
    shown <- if (is.character(value) && length(value) == 1L)
      sprintf("\"%s\"", value) else "a value of another kind"
    stop_arg(sprintf("`%s` must be one of %s, not %s.", name,
                     paste0("\"", choices, "\"", collapse = ", "), shown))
  }
  value
}

# x as a double matrix with column names; the caller's object is not touched.
check_x <- function(x) {
  if (is.data.frame(x)) {
    numeric_cols <- vapply(x, is.numeric, logical(1))
    if (!all(numeric_cols))
      stop_arg(sprintf("`x` must have numeric columns only; not numeric: %s.",
                       paste(names(x)[!numeric_cols], collapse = ", ")))
    x <- as.matrix(x)
  } else if (!is.matrix(x) || !is.numeric(x)) {
    stop_arg("`x` must be a numeric matrix or a data frame of numeric columns.")
  }
  if (nrow(x) < 2L) stop_arg("`x` must have at least two rows.")
  if (ncol(x) < 1L) stop_arg("`x` must have at least one column.")
  if (!all(is.finite(x))) {
    bad <- which(!is.finite(x))[1L]
    stop_arg(sprintf("`x` must hold finite values only; row %d, column %d is %s.",
                     (bad - 1L) %% nrow(x) + 1L, (bad - 1L) %/% nrow(x) + 1L,
                     format(x[bad])))
  }
  if (is.null(colnames(x))) colnames(x) <- paste0("V", seq_len(ncol(x)))
  storage.mode(x) <- "double"
  x
}

# class as group codes 1..g with the true group sizes, unused levels dropped.
check_class <- function(class, n) {
  if (!(is.factor(class) || is.character(class) || is.numeric(class) ||
        is.logical(class)) || !is.null(dim(class)))
    stop_arg("`class` must be a factor, character, integer or logical vector.")
  if (length(class) != n)
    stop_arg(sprintf("`class` must have one entry per row of `x` (%d), not %d.",
                     n, length(class)))
  if (anyNA(class)) stop_arg("`class` must not contain NA.")
  class <- droplevels(as.factor(class))
  if (nlevels(class) < 2L)
    stop_arg("`class` must have at least two different classes.")
  list(codes = as.integer(class), sizes = tabulate(as.integer(class), nlevels(class)),
       levels = levels(class), factor = class)
}

is_whole <- function(v) is.numeric(v) && length(v) == 1L && is.finite(v) && v == round(v)

# Threads for a search: a whole number from 1 to 256.
check_threads <- function(threads) {
  if (!is_whole(threads) || threads < 1 || threads > 256)
    stop_arg("`threads` must be a whole number from 1 to 256, or NULL for the default.")
  as.integer(threads)
}

check_q <- function(q, p) {
  if (!is_whole(q) || q < 1 || q > p)
    stop_arg(sprintf("`q` must be a whole number from 1 to ncol(x) = %d.", p))
  as.integer(q)
}

# For the LDA and scaled LDA indices: data whose centred rank is below q give
# every q-column projection a singular total scatter, so every rating of a
# search would be 0 with a "ZERO VARIANCE" line. Stop before that.
check_rank <- function(x, q) {
  rank <- qr(sweep(x, 2L, colMeans(x)), tol = 1e-12)$rank
  if (rank < q)
    stop_arg(sprintf(paste("`x` has rank %d once centred, below `q` = %d:",
                           "every projection would have a column without variance."),
                     rank, q))
  invisible(rank)
}

check_r <- function(r) {
  if (!is_whole(r) || r < 1 || r > .Machine$integer.max)
    stop_arg("`r` must be a positive whole number.")
  as.integer(r)
}

check_lambda <- function(lambda) {
  if (!is.numeric(lambda) || length(lambda) != 1L || !is.finite(lambda) ||
      lambda < 0 || lambda >= 1)
    stop_arg("`lambda` must be a number in [0, 1).")
  as.double(lambda)
}

check_tuning <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1L || !is.finite(value) || value < 0)
    stop_arg(sprintf("`%s` must be a finite, non-negative number.", name))
  as.double(value)
}

# The checked data and classes of pp_index and pp_optimize.
prepare <- function(x, class) {
  x <- check_x(x)
  cls <- check_class(class, nrow(x))
  c(list(x = x), cls)
}

check_restarts <- function(restarts) {
  if (!is_whole(restarts) || restarts < 1 || restarts > .Machine$integer.max)
    stop_arg("`restarts` must be a whole number of at least 1.")
  as.integer(restarts)
}
