# The class scatter of the data: the within- and between-class matrices,
# built once per matrix of data in one pass over its rows and kept in the
# cache the data carry (class_data()), the matrices each determinant index
# takes from them, and their rank.

# A cache of the scatter matrices of one data matrix, made where the data
# are and handed along with them, so that a call builds each kind once
# however many stages use it (the checks of unit_plan(), the exact
# projection, the optimum, the informed starts).
scatter_cache <- function() new.env(parent = emptyenv())

# class_scatter() of checked data (class_data(); the kind of the scaled LDA
# index with `scaled`), from their cache when it holds it, else built and
# kept there.
cached_scatter <- function(data, scaled) {
  kind <- if (scaled) "scaled" else "plain"
  if (!is.null(data$cache[[kind]])) return(data$cache[[kind]])
  s <- class_scatter(data$x, data$codes, data$sizes, scaled = scaled)
  assign(kind, s, envir = data$cache)
  s
}

# The within-class and between-class scatter matrices of the LDA (or, with
# scaled = TRUE, the scaled LDA) index or, with spread = TRUE, the largest
# within-class deviation of each column instead, all of the data times
# 2^pre: the one builder of these matrices. One pass over the rows in blocks
# of about 65000 numbers, so no copy of the whole data is made. B is taken
# about the column means of the data (of pre-scaled data, the size-weighted
# mean of the class means, which needs no copy of them).
class_scatter <- function(x, codes, sizes, scaled = FALSE, pre = 0L, spread = FALSE) {
  n <- nrow(x); p <- ncol(x)
  block <- max(1L, 2^16 %/% p)
  blocks <- seq(1L, n, by = block)
  # Pre-scaled data have the means of the scaled data, summed block by
  # block, so that no class sum overflows; the deviations are then in those
  # units already.
  prescaled <- any(pre != 0L)
  if (prescaled) {
    sums <- matrix(0, length(sizes), p)
    for (first in blocks) {
      rows <- first:min(n, first + block - 1L)
      part <- rowsum(scaled_data(x[rows, , drop = FALSE], pre), codes[rows], reorder = TRUE)
      at <- as.integer(rownames(part))
      sums[at, ] <- sums[at, ] + part
    }
    means <- sums / sizes
  } else {
    means <- rowsum(x, codes, reorder = TRUE) / sizes
  }
  w <- matrix(0, p, p)
  largest <- numeric(p)
  every <- max(1L, length(blocks) %/% 8L)
  for (first in blocks) {
    if (first > 1L && ((first - 1L) %/% block) %% every == 0L) release_memory(x, full = FALSE)
    rows <- first:min(n, first + block - 1L)
    dev <- (if (prescaled) scaled_data(x[rows, , drop = FALSE], pre) else
      x[rows, , drop = FALSE]) - means[codes[rows], , drop = FALSE]
    if (spread) {
      largest <- pmax(largest, vapply(seq_len(p), function(j) max(abs(dev[, j])), numeric(1)))
      next
    }
    if (scaled) dev <- dev / sqrt(sizes[codes[rows]])
    w <- w + crossprod(dev)
  }
  if (spread) return(list(spread = largest))
  overall <- if (prescaled) colSums(means * sizes) / n else colMeans(x)
  between <- sweep(means, 2L, overall)
  list(within = w,
       between = if (scaled) crossprod(between) else crossprod(between * sqrt(sizes)))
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

# Within- and between-class matrices of the LDA, scaled LDA and PDA indices,
# for the variables divided by `divisors` (as given for NULL): the matrices
# of the data as given (class_scatter(), through the cache of x), scaled, and
# then the PDA penalty of the scaled space.
scatter_matrices <- function(data, settings, divisors = NULL) {
  n <- nrow(data$x); p <- ncol(data$x)
  index <- settings$index; lambda <- settings$lambda
  s <- cached_scatter(data, index == "lda_scaled")
  if (!is.null(divisors)) {
    unit <- tcrossprod(1 / divisors)
    s <- list(within = s$within * unit, between = s$between * unit)
  }
  if (index == "pda")
    s <- list(within = (1 - lambda) * s$within + n * lambda * diag(p),
              between = (1 - lambda) * s$between)
  s
}
