# The units of the data. The LDA, scaled LDA, Lr, Gini and entropy indices do
# not change when all the data are multiplied by one number, but the native
# library's floor for a vanished denominator (1e-8) is absolute and its sums
# can overflow. The R layer therefore hands the library the data multiplied by
# a power of two, chosen to put the numbers the index forms well inside the
# range of doubles. Multiplying by a power of two is exact: every mean, sum,
# product and determinant the index forms is multiplied by a power of two as
# well, so no bit of a well-scaled problem changes, and data that already
# lie in that range are passed on untouched. The PDA index is left alone: its
# penalty n * lambda is in the units of the data, so its value depends on them.

# log2 of the band a denominator may lie in without rescaling (2^0 is 1e8
# times the library's floor of 1e-8; 2^960 is far from the largest double,
# 2^1024), and of the middle of the range that data outside the band are
# moved to.
.unit_band <- c(0, 960)
.unit_target <- 498

# The data a native call rates: x itself, or x times 2^exponent.
scaled_data <- function(x, exponent) {
  if (exponent == 0L) return(x)
  if (abs(exponent) <= 1000L) return(x * 2^exponent)
  # In two steps when 2^exponent itself is not a double; each step moves the
  # numbers towards their final size, so neither overflows on the way.
  half <- exponent %/% 2L
  x * 2^half * 2^(exponent - half)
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
# overflows), and which columns are constant.
column_spread <- function(x) {
  # Each column is read through a copy; on large data the copies go every
  # few columns, young garbage that a quick collection frees.
  every <- max(1L, ncol(x) %/% 4L)
  lim <- vapply(seq_len(ncol(x)), function(j) {
    v <- x[, j]
    if (j %% every == 0L) release_memory(x, full = FALSE)
    c(min(v), max(v))
  }, numeric(2))
  list(range = lim[2L, ] / 2 - lim[1L, ] / 2, constant = lim[1L, ] == lim[2L, ],
       magnitude = pmax(abs(lim[1L, ]), abs(lim[2L, ])))
}

# The within-class and total scatter matrices of the LDA (or, with scaled =
# TRUE, the scaled LDA) index or, with spread = TRUE, the largest within-class
# deviation of each column instead, all of the data times 2^pre. One pass
# over the rows in blocks of about 65000 numbers, so no copy of the whole
# data is made.
class_scatter <- function(x, codes, sizes, scaled = FALSE, pre = 0L, spread = FALSE) {
  n <- nrow(x); p <- ncol(x)
  means <- rowsum(x, codes, reorder = TRUE) / sizes
  w <- matrix(0, p, p)
  largest <- numeric(p)
  block <- max(1L, 2^16 %/% p)
  blocks <- seq(1L, n, by = block)
  every <- max(1L, length(blocks) %/% 8L)
  for (first in blocks) {
    if (first > 1L && ((first - 1L) %/% block) %% every == 0L) release_memory(x, full = FALSE)
    rows <- first:min(n, first + block - 1L)
    dev <- scaled_data(x[rows, , drop = FALSE] - means[codes[rows], , drop = FALSE], pre)
    if (spread) {
      largest <- pmax(largest, vapply(seq_len(p), function(j) max(abs(dev[, j])), numeric(1)))
      next
    }
    if (scaled) dev <- dev / sqrt(sizes[codes[rows]])
    w <- w + crossprod(dev)
  }
  if (spread) return(list(spread = largest))
  overall <- colSums(means * sizes) / n
  between <- scaled_data(sweep(means, 2L, overall), pre)
  b <- if (scaled) crossprod(between) else crossprod(between * sqrt(sizes))
  list(within = w, total = w + b)
}

# Rank of a scatter matrix and the columns that depend on the others, by a
# pivoted Cholesky factorisation of its correlation form. A column counts as
# dependent when the share of its variance the columns before it leave
# unexplained is below n * eps: that is as far as a sum of n squares in
# doubles resolves it, so the library's determinants cannot tell it from 0.
scatter_rank <- function(s, n, use = seq_len(ncol(s))) {
  d <- sqrt(diag(s))[use]
  zero <- use[d == 0]
  use <- use[d != 0]
  if (length(use) == 0L) return(list(rank = 0L, dependent = zero))
  corr <- s[use, use, drop = FALSE] / tcrossprod(d[d != 0])
  f <- suppressWarnings(chol(corr, pivot = TRUE, tol = n * .Machine$double.eps))
  rank <- attr(f, "rank")
  later <- attr(f, "pivot")[seq_len(length(use) - rank) + rank]
  list(rank = rank, dependent = sort(c(zero, use[later])))
}

# Whether every column is constant within every class.
constant_within <- function(x, codes)
  all(vapply(seq_len(ncol(x)), function(j)
    all(vapply(split(x[, j], codes), function(v) all(v == v[1L]), logical(1))), logical(1)))

quote_names <- function(names) paste0("`", names, "`", collapse = ", ")

# The checks and the exponent of one rating or search on checked data:
# `problem` is NULL or the reason the index cannot be computed, `rank` the
# centred rank for the LDA indices, `exponent` the power of two the data are
# rated in. q is the number of columns the index sees.
unit_plan <- function(x, codes, sizes, index, q, r = 1L, lambda = 0.1,
                      vars = colnames(x)) {
  n <- nrow(x); p <- ncol(x)
  plan <- list(problem = NULL, rank = NA_integer_, exponent = 0L)
  if (index == "pda" && lambda > 0) return(plan)
  spread <- column_spread(x)
  range <- spread$range
  if (all(spread$constant)) {
    if (index %in% c("gini", "entropy")) return(plan)
    plan$problem <- "every column of `x` is constant"
    plan$rank <- 0L
    return(plan)
  }
  if (index %in% c("gini", "entropy")) {
    plan$exponent <- unit_exponent(log2(max(range)), 1, band = c(-500, 500), target = 0)
    return(plan)
  }
  # Pre-scaling that puts the largest half range between 1 and 2, for data
  # whose squares could overflow or underflow; other data are summed as
  # they are.
  top <- log2(max(range))
  pre <- if (abs(top) > 400) -as.integer(floor(top)) else 0L
  s <- class_scatter(x, codes, sizes, scaled = index == "lda_scaled", pre = pre,
                     spread = index == "lr")
  if (index == "lr") {
    within <- max(s$spread)
    # Deviations at the rounding level of the class means, n eps times the
    # largest magnitude of the data, may come from classes without any
    # spread; those are looked for exactly.
    rounding <- 4 * n * .Machine$double.eps * scaled_data(max(spread$magnitude), pre)
    if (within == 0 || (within <= rounding && constant_within(x, codes))) {
      plan$problem <- paste("every row of `x` equals its class mean, so the within-class",
                            "part of the Lr index is 0")
      return(plan)
    }
    # The within part is at least the r-th power of the largest deviation,
    # and a projection's within part can be far smaller still: its largest
    # deviation is moved to the middle of the range whatever it is, so that
    # the r-th powers have the most room on either side.
    plan$exponent <- unit_exponent(r * (log2(within) - pre), r,
                                   band = rep(.unit_target, 2L))
    return(plan)
  }
  # The determinant indices: LDA, scaled LDA, and PDA without penalty.
  constant <- spread$constant
  total <- scatter_rank(s$total, n, use = which(!constant))
  plan$rank <- total$rank
  if (any(constant)) {
    plan$problem <- sprintf("`x` has constant columns (%s)", quote_names(vars[constant]))
  } else if (total$rank < p) {
    plan$problem <- sprintf(
      "`x` has rank %d once centred, below its %d columns: %s depend%s linearly on the others",
      total$rank, p, quote_names(vars[total$dependent]),
      if (length(total$dependent) == 1L) "s" else "")
  } else {
    within <- scatter_rank(s$within, n)
    if (within$rank < p)
      plan$problem <- sprintf(paste(
        "the within-class scatter of `x` is singular (rank %d of %d): the classes",
        "have no spread at all along some direction, which makes the ratio of",
        "determinants 0 / 0 in double precision"), within$rank, p)
  }
  if (q < p) {
    # A search sees q columns: the total scatter of a q-column projection is
    # about the geometric mean of the columns' total scatter to the power q.
    size <- q * mean(log2(diag(s$total)[!constant])) - 2 * q * pre
  } else {
    size <- as.numeric(determinant(s$total, logarithm = TRUE)$modulus) / log(2) - 2 * p * pre
  }
  # The PDA index (here without penalty) keeps the units of the data.
  plan$exponent <- if (index == "pda") 0L else unit_exponent(size, 2 * q)
  plan
}

# NA with a warning that says why an index value cannot be computed.
index_na <- function(index, why) {
  warning(sprintf("The %s index cannot be computed: %s; NA returned.", index, why),
          call. = FALSE)
  NA_real_
}
