# The units of the data. The LDA, scaled LDA, Lr, Gini and entropy indices do
# not change when all the data are multiplied by one number, but the native
# library's floor for a vanished denominator (1e-8) is absolute and its sums
# can overflow. The R layer therefore hands the library the data multiplied by
# a power of two, chosen to put the numbers the index forms well inside the
# range of doubles. Multiplying by a power of two is exact: every mean, sum,
# product and determinant the index forms is multiplied by a power of two as
# well, so no bit of a well-scaled problem changes, and data that already
# lie in that range are passed on untouched. The PDA index with a penalty is
# left alone: its penalty n * lambda is in the units of the data, so its value
# depends on them (without one it is the LDA index).
#
# The LDA, scaled LDA and split indices of data as they stand do not change
# either when one column is multiplied by a number: where the columns' sizes
# lie too far apart for one power of two, pp_index() hands the library each
# column times a power of two of its own.

# log2 of the band a denominator may lie in without rescaling (2^0 is 1e8
# times the library's floor of 1e-8; 2^960 is far from the largest double,
# 2^1024), and of the middle of the range that data outside the band are
# moved to.
.unit_band <- c(0, 960)
.unit_target <- 498

# The data a native call rates: x itself, or x times 2^exponent; with one
# exponent per column of a matrix, each column times its own power.
scaled_data <- function(x, exponent) {
  if (all(exponent == 0L)) return(x)
  power <- function(e) if (length(e) > 1L && is.matrix(x)) rep(2^e, each = nrow(x)) else 2^e
  if (all(abs(exponent) <= 1000L)) return(x * power(exponent))
  # In two steps when 2^exponent itself is not a double; each step moves the
  # numbers towards their final size, so neither overflows on the way.
  half <- exponent %/% 2L
  x * power(half) * power(exponent - half)
}

# The power of two that moves a magnitude of 2^log2_size into the band, in
# steps of 2^per_step; 0 when it lies in the band already.
unit_exponent <- function(log2_size, per_step, band = .unit_band, target = .unit_target) {
  if (!is.finite(log2_size) || (log2_size >= band[1L] && log2_size <= band[2L]))
    return(0L)
  as.integer(round((target - log2_size) / per_step))
}

# Half the range of each column, within a factor of 2 of its largest
# deviation from the mean and the base of the exact pre-scaling under which
# the scatter sums below cannot overflow (halves, so that no difference
# overflows), and which columns are constant: from the ranges of a class
# pass (class_pass()).
column_spread <- function(pass) {
  lo <- pass$minimum; hi <- pass$maximum
  list(range = hi / 2 - lo / 2, constant = lo == hi, magnitude = pmax(abs(lo), abs(hi)))
}

# log2 of the largest half range of a column from which its squares, summed
# over the rows, stay well inside the range of doubles (and of the smallest).
.column_band <- 400

# The power of two per column that puts its half range between 1 and 2 (0
# for a constant column): an exact change of each column's units.
column_units <- function(spread) {
  size <- log2(spread$range)
  size[spread$constant] <- 0
  -as.integer(floor(size))
}

# Whether some column's half range lies outside 2^-400 to 2^400, where its
# squares or class sums could under- or overflow.
columns_extreme <- function(spread) {
  any(abs(column_units(spread)) > .column_band)
}

# The columns whose half range lies above 2^400, where sums of squares can
# overflow, named for a message ("" when there are none).
extreme_note <- function(data) {
  far <- -column_units(column_spread(class_pass(data))) > .column_band
  if (!any(far)) return("")
  sprintf(" (the half range of %s lies above 2^%d)", quote_names(data$vars[far]), .column_band)
}

# log2 of the widest ratio of two columns' half ranges that a projection
# orthonormal for the variables as given can weigh in doubles: beyond it the
# squares of the smallest column vanish beside those of the largest.
.column_reach <- 900

# For scale = FALSE: a stop naming the largest and the smallest column when
# their half ranges lie further apart than that.
check_reach <- function(data) {
  vars <- data$vars
  spread <- column_spread(class_pass(data))
  size <- -column_units(spread)
  size[spread$constant] <- NA
  if (all(is.na(size)) || max(size, na.rm = TRUE) - min(size, na.rm = TRUE) <= .column_reach)
    return(invisible())
  big <- which.max(size); small <- which.min(size)
  stop_arg(sprintf(paste("the half ranges of `%s` (2^%d) and `%s` (2^%d) lie more than 2^%d",
                         "apart, too far for a projection orthonormal for the variables as",
                         "given (scale = FALSE) to weigh both in doubles; use scale = TRUE,",
                         "or give those columns units closer to each other."),
                   vars[big], size[big], vars[small], size[small], .column_reach))
}

# Whether the columns' sizes lie so far apart (more than 2^400 between the
# largest and the smallest half range) that no one power of two puts the
# squares of all of them inside the range of doubles.
columns_apart <- function(spread) {
  size <- column_units(spread)[!spread$constant]
  length(size) > 1L && max(size) - min(size) > .column_band
}

# Whether every column is constant within every class.
constant_within <- function(x, codes) {
  all(vapply(seq_len(ncol(x)), function(j) {
    all(vapply(split(x[, j], codes), function(v) all(v == v[1L]), logical(1)))
  }, logical(1)))
}

quote_names <- function(names) paste0("`", names, "`", collapse = ", ")

# The checks and the exponent of one rating or search on checked data
# (class_data()) for the index of `settings`:
# `problem` is NULL or the reason the index cannot be computed, `rank` the
# centred rank for the LDA indices, `exponent` the power of two the data are
# rated in. q is the number of columns the index sees. With `columns`, for a
# rating of the data as they stand, the indices that do not change when one
# column is multiplied by a number (LDA, scaled LDA, PDA without penalty,
# Gini, entropy) take a power of two per column when the columns' sizes lie
# too far apart for one (columns_apart()): `exponent` is then one per column.
unit_plan <- function(data, settings, q, columns = FALSE) {
  x <- data$x; codes <- data$codes; sizes <- data$sizes; vars <- data$vars
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  n <- nrow(x); p <- ncol(x)
  plan <- list(problem = NULL, rank = NA_integer_, exponent = 0L)
  if (index == "pda" && lambda > 0) return(plan)
  spread <- column_spread(class_pass(data))
  range <- spread$range
  if (all(spread$constant)) {
    if (is_split_index(index)) return(plan)
    plan$problem <- "every column of `x` is constant"
    plan$rank <- 0L
    return(plan)
  }
  # Pre-scaling that puts each half range between 1 and 2, for data whose
  # squares could overflow or underflow, or whose columns are rated each in
  # units of its own; other data are summed as they are.
  by_column <- columns && columns_apart(spread)
  pre <- if (by_column || columns_extreme(spread)) column_units(spread) else 0L
  if (is_split_index(index)) {
    # The split indices see the order of each column's values only.
    plan$exponent <- if (by_column) pre else
      unit_exponent(log2(max(range)), 1, band = c(-500, 500), target = 0)
    return(plan)
  }
  # Wide data (wide_data()) take no p x p matrix: their centred rank is that
  # of the span of their rows, below p.
  wide <- wide_data(x)
  pass <- if (all(pre == 0L)) class_pass(data) else
    class_sums(x, codes, sizes, pre = pre, threads = data$threads, scatter = !wide)
  if (index == "lr") {
    s <- list(spread = pass$spread)
    # The largest deviation of any column, in the units of the data.
    within <- max(log2(s$spread) - pre)
    # Deviations at the rounding level of the class means, n eps times the
    # largest magnitude of each column, may come from classes without any
    # spread; those are looked for exactly.
    rounding <- 4 * n * .Machine$double.eps * scaled_data(spread$magnitude, pre)
    if (within == -Inf || (all(s$spread <= rounding) && constant_within(x, codes))) {
      plan$problem <- paste("every row of `x` equals its class mean, so the within-class",
                            "part of the Lr index is 0")
      return(plan)
    }
    # The within part is at least the r-th power of the largest deviation,
    # and a projection's within part can be far smaller still: its largest
    # deviation is moved to the middle of the range whatever it is, so that
    # the r-th powers have the most room on either side.
    plan$exponent <- unit_exponent(r * within, r, band = rep(.unit_target, 2L))
    return(plan)
  }
  # The determinant indices: LDA, scaled LDA, and PDA without penalty.
  constant <- spread$constant
  if (wide) {
    rank <- list(rank = if (any(constant)) NA_integer_ else data_span(data, basis = FALSE)$rank)
    total_diag <- pass$total
    logdet <- -Inf
  } else {
    s <- class_scatter(pass, sizes, scaled = index == "lda_scaled")
    total <- s$within + s$between
    total_diag <- diag(total)
    rank <- scatter_rank(total, n, use = which(!constant))
    logdet <- as.numeric(determinant(total, logarithm = TRUE)$modulus) / log(2)
  }
  plan$rank <- rank$rank
  if (any(constant)) {
    plan$problem <- sprintf("`x` has constant columns (%s)", quote_names(vars[constant]))
  } else if (wide) {
    plan$problem <- sprintf(paste(
      "`x` has rank %d once centred, below its %d columns: with no more rows than",
      "columns, the columns depend linearly on one another"), rank$rank, p)
  } else if (rank$rank < p) {
    plan$problem <- sprintf(
      "`x` has rank %d once centred, below its %d columns: %s depend%s linearly on the others",
      rank$rank, p, quote_names(vars[rank$dependent]),
      if (length(rank$dependent) == 1L) "s" else "")
  } else {
    within <- scatter_rank(s$within, n)
    if (within$rank < p)
      plan$problem <- sprintf(paste(
        "the within-class scatter of `x` is singular (rank %d of %d): the classes",
        "have no spread at all along some direction, which makes the ratio of",
        "determinants 0 / 0 in double precision"), within$rank, p)
  }
  # The sizes of the scatter in the units of the data: pre-scaling by 2^pre
  # multiplied entry (j, k) by 2^(pre_j + pre_k).
  shift <- rep_len(2 * pre, p)
  if (by_column) {
    # Columns apart, rated as they stand: each column at its pre-scaled
    # size, and one power of two more for the determinant of those.
    plan$exponent <- pre + unit_exponent(logdet, 2 * q)
    return(plan)
  }
  if (q < p) {
    # A search sees q columns: the total scatter of a q-column projection is
    # about the geometric mean of the columns' total scatter to the power q.
    size <- q * mean(log2(total_diag[!constant]) - shift[!constant])
  } else {
    size <- logdet - sum(shift)
  }
  plan$exponent <- unit_exponent(size, 2 * q)
  # With columns of sizes far apart, the geometric mean lies far below the
  # largest column, whose projections' determinants must not overflow: at
  # most 2^960 for a projection on it alone.
  largest <- q * max(log2(total_diag) - shift)
  if (largest + 2 * q * plan$exponent > .unit_band[2L])
    plan$exponent <- as.integer(floor((.unit_band[2L] - largest) / (2 * q)))
  plan
}

# NA with a warning that says why an index value cannot be computed.
index_na <- function(index, why) {
  warn_user(sprintf("The %s index cannot be computed: %s; NA returned.", index, why))
  NA_real_
}
