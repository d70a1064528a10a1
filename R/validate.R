# Argument checks of the R layer. The native library trusts what it is given,
# so every value is checked here, with a message that names the argument,
# before anything reaches .C.

.search_names <- c("cooling", "annealing", "halving")

# A choice by name or by an unambiguous abbreviation ("ent", "anneal"), as
# match.arg takes it; an exact name wins over longer names it begins. An
# abbreviation of several names is refused with the names it begins.
check_choice <- function(value, choices, name) {
  given <- is.character(value) && length(value) == 1L && !is.na(value) && nzchar(value)
  hit <- if (given) pmatch(value, choices) else NA_integer_
  if (is.na(hit)) {
    quoted <- function(v) paste0("\"", v, "\"", collapse = ", ")
    begun <- if (given) choices[startsWith(choices, value)] else character(0)
    if (length(begun) > 1L)
      stop_arg(sprintf("`%s = \"%s\"` is ambiguous: it begins %s.", name, value,
                       quoted(begun)))
    shown <- if (is.character(value) && length(value) == 1L)
      sprintf("\"%s\"", value) else "a value of another kind"
    stop_arg(sprintf("`%s` must be one of %s, not %s.", name, quoted(choices), shown))
  }
  choices[[hit]]
}

# x as a double matrix, and its column names with blanks filled in ("V" and
# the column's number); the caller's object is not touched. The names are
# kept apart from the matrix: setting them on a double matrix the caller
# holds would make R copy its data at the first use.
check_x <- function(x) {
  refuse_integer64(x, "x")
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
  # anyNA() and the extremes find a missing or infinite value without a
  # logical matrix the size of x; the first one is looked for only then.
  if (anyNA(x) || !is.finite(min(x)) || !is.finite(max(x))) {
    bad <- which(!is.finite(x))[1L]
    column <- (bad - 1L) %/% nrow(x) + 1L
    name <- colnames(x)[column]
    stop_arg(sprintf("`x` must hold finite values only; row %d, column %d%s is %s.",
                     (bad - 1L) %% nrow(x) + 1L, column,
                     if (is.null(name) || is.na(name) || name == "") "" else
                       sprintf(" (%s)", name),
                     format(x[bad])))
  }
  # On a double matrix, storage.mode<- would give a wrapper of the caller's
  # data that R copies at the first use.
  if (!is.double(x)) storage.mode(x) <- "double"
  list(x = x, vars = column_names(x))
}

# The column names of a matrix with blanks filled in ("V" and the column's
# number).
column_names <- function(x) {
  vars <- colnames(x)
  blank <- if (is.null(vars)) rep(TRUE, ncol(x)) else vars %in% c("", NA)
  if (is.null(vars)) vars <- character(ncol(x))
  vars[blank] <- paste0("V", seq_len(ncol(x)))[blank]
  vars
}

# Numbers as classes with more different values than this, and more than one
# for every .rows_per_class rows, look like a measurement rather than class
# codes (`Sepal.Length ~ .` of iris: 35 values among 150 rows): they are taken
# all the same, as classes of their own, with a warning.
.numeric_classes <- 10L
.rows_per_class <- 10

# bit64's integer64 keeps the integer's bits in a double vector, so its
# numbers would be read as tiny doubles: a data frame (or model frame) with
# such columns, or such a vector or matrix, is refused, naming the columns.
refuse_integer64 <- function(x, name) {
  wide <- if (is.list(x)) vapply(x, inherits, logical(1), "integer64") else
    inherits(x, "integer64")
  if (any(wide))
    stop_arg(sprintf(paste("`%s` must not hold integer64 columns%s: their doubles carry",
                           "integer bits; convert with as.numeric() first."), name,
                     if (is.list(x)) paste0(" (", paste(names(x)[wide], collapse = ", "), ")")
                     else ""))
  invisible()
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
  numeric <- is.numeric(class)
  # A factor with every level in use and none of them NA is its own
  # droplevels(): its codes are taken as they are.
  codes <- if (is.factor(class)) as.integer(class)
  sizes <- if (is.factor(class)) tabulate(codes, nlevels(class))
  if (is.null(sizes) || any(sizes == 0L) || anyNA(levels(class))) {
    class <- droplevels(as.factor(class))
    codes <- as.integer(class)
    sizes <- tabulate(codes, nlevels(class))
  }
  if (nlevels(class) < 2L)
    stop_arg("`class` must have at least two different classes.")
  if (numeric && nlevels(class) > .numeric_classes && nlevels(class) > n / .rows_per_class) {
    warn_user(sprintf(paste("The classes are numbers with %d different values among %d rows,",
                            "each taken as a class of its own; if they are meant as classes,",
                            "give them as a factor."), nlevels(class), n))
  } else if (any(sizes == 1L)) {
    # A class of one row has no spread of its own: its within-class scatter
    # is zero, and the indices see it as a point.
    single <- levels(class)[sizes == 1L]
    shown <- paste(utils::head(sprintf("\"%s\"", single), 5L), collapse = ", ")
    warn_user(sprintf("%s %s %s: %s within-class scatter is zero.",
                      if (length(single) == 1L) "Class" else "Classes",
                      if (length(single) > 5L) paste0(shown, ", ...") else shown,
                      if (length(single) == 1L) "has a single row" else "have a single row each",
                      if (length(single) == 1L) "its" else "their"))
  }
  list(codes = codes, sizes = sizes, levels = levels(class), factor = class)
}

is_whole <- function(v) is.numeric(v) && length(v) == 1L && is.finite(v) && v == round(v)

check_q <- function(q, p) {
  if (!is_whole(q) || q < 1 || q > p)
    stop_arg(sprintf("`q` must be a whole number from 1 to ncol(x) = %d.", p))
  as.integer(q)
}

# For the LDA and scaled LDA indices: data whose centred rank is below q give
# every q-column projection a singular total scatter, so every rating of a
# search would be 0 with a "ZERO VARIANCE" line. Stop before that. The rank
# comes from unit_plan(), which works on the p x p scatter matrices.
check_rank <- function(plan, q) {
  if (!is.na(plan$rank) && plan$rank < q) {
    # The rank is said already: of the problem only which columns.
    why <- sub("^`x` has rank [0-9]+ once centred, below its [0-9]+ columns: ", "",
               plan$problem)
    stop_arg(sprintf(paste("`x` has rank %d once centred, below `q` = %d:",
                           "every projection would have a column without variance (%s)."),
                     plan$rank, q, why))
  }
  invisible(plan$rank)
}

# The largest Lr power: with the data in the units unit_plan() picks, the
# r-th powers of the deviations of any projection stay inside the range of
# doubles up to about this power, and larger powers rate a projection by its
# single largest deviation anyway.
.max_r <- 100L

check_r <- function(r) {
  if (!is_whole(r) || r < 1 || r > .max_r)
    stop_arg(sprintf("`r` must be a whole number from 1 to %d.", .max_r))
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

# Tuning values that keep a search searching. The cooling and annealing
# searches stop cooling once the temperature is 0.001 or below (the cooling
# search then makes no pass at all); a step of 10000 times a unit projection
# is a random direction already, larger ones only add passes of random
# candidates, and from about 1e19 the steps overflow the single-precision
# sums of the orthonormalisation. A decay of 1 or more never cools (the
# searches run to their pass limits, 1000 and 500000 passes), 0 or less ends
# them after one pass.
.temperature_range <- c(0.001, 1e4)

check_temperature <- function(temperature) {
  if (!is.numeric(temperature) || length(temperature) != 1L || !is.finite(temperature) ||
      temperature <= .temperature_range[1L] || temperature > .temperature_range[2L])
    stop_arg(sprintf("`temperature` must be a number in (%g, %g].",
                     .temperature_range[1L], .temperature_range[2L]))
  as.double(temperature)
}

check_decay <- function(decay) {
  if (!is.numeric(decay) || length(decay) != 1L || !is.finite(decay) ||
      decay <= 0 || decay >= 1)
    stop_arg("`decay` must be a number in (0, 1).")
  as.double(decay)
}

# The checked data and classes of pp_index and pp_optimize.
prepare <- function(x, class) {
  checked <- check_x(x)
  cls <- check_class(class, nrow(checked$x))
  c(checked, cls)
}

# prepare() of a double matrix in one pass over its values: the class pass
# (class_pass()) reads every value, and its class sums are all finite only
# when every value is (a missing or infinite value makes its column's sums
# NaN or infinite), so the checks need no pass of their own. The classes
# are checked first, with their warnings held back; the pass runs on
# `threads` (a call's count as given, taken quietly: a wrong one is said
# later) where the data are large enough for threads to pay, and is kept
# in the cache the rows carry (rows_data()). NULL where the pass or the
# classes find something wrong, or the rows are not such a matrix: then
# prepare() makes its checks one by one and says what it finds in its
# order (a value of x before the classes).
prepare_in_pass <- function(x, class, threads = 1L) {
  if (!is.matrix(x) || !is.double(x) || inherits(x, "integer64") || nrow(x) < 2L ||
      ncol(x) < 1L)
    return(NULL)
  held <- list()
  cls <- tryCatch(withCallingHandlers(check_class(class, nrow(x)), warning = function(w) {
    held[[length(held) + 1L]] <<- w
    invokeRestart("muffleWarning")
  }), error = function(e) NULL)
  if (is.null(cls)) return(NULL)
  threads <- if (length(x) < .pass_threaded_length) 1L else
    tryCatch(suppressMessages(call_threads(check_threads(threads))), error = function(e) 1L)
  wide <- wide_data(x)
  pass <- class_sums(x, cls$codes, cls$sizes, threads = threads, scatter = !wide)
  if (!all(is.finite(pass$sums))) return(NULL)
  for (w in held) warning(w)
  cache <- scatter_cache()
  assign(if (wide) "pass" else "scatter", pass, envir = cache)
  c(list(x = x, vars = column_names(x)), cls, list(cache = cache))
}

# Each restart is a whole search with a random stream of its own; beyond a
# thousand the call should rather search longer (a slower decay).
.max_restarts <- 1000L

check_restarts <- function(restarts) {
  if (!is_whole(restarts) || restarts < 1 || restarts > .max_restarts)
    stop_arg(sprintf("`restarts` must be a whole number from 1 to %d.", .max_restarts))
  as.integer(restarts)
}
