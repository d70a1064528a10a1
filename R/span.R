# Wide data, with at least as many columns as rows: every class-separation
# matrix of the determinant indices lives in the span of the centred rows,
# of dimension r < n, so the closed forms and ratings work in the r
# coordinates of a thin SVD of the centred data (n x p) and never form a
# p x p matrix. A projection A = V a (V the p x r basis) sees a'W a and
# a'B a; the PDA penalty n lambda I_p adds n lambda I_r in the span and the
# same factor n lambda to both determinants along each of the p - r other
# directions, which the ratio cancels.
#
# The SVD is reached without an n x p copy of the centred data: their
# columns, a block at a time, are stacked under an n x n factor whose QR
# gives the next factor, so that the last one, M, has M'M equal to the
# centred data's n x n cross-products at the accuracy of a QR of all of
# them. The SVD of M' is U S W' with the data's own singular values and left
# vectors, and V = Q W with Q the product of the steps' orthogonal factors,
# applied through their reflections where a direction is asked for: V is
# never formed, and it is as accurate as a QR makes it.

# Whether the data are wide: at least as many columns as rows.
wide_data <- function(x) ncol(x) >= nrow(x)

# The columns of the centred rows one block holds: a 16th of the data, at
# most 2^17 values, but at least n columns, so that a QR step of n + b rows
# costs little beside the block's own.
span_block <- function(n, p) {
  as.integer(min(p, max(n, floor(min(2^17, n * p / 16) / n))))
}

# The centred columns `cols` of x, each divided by its divisor (as given
# for NULL), transposed (length(cols) x n): the values of the centred data,
# each column's mean and divisor taken along the rows of the transpose.
centred_columns <- function(x, overall, divisors, cols) {
  block <- t(x[, cols, drop = FALSE]) - overall[cols]
  if (!is.null(divisors)) block <- block / divisors[cols]
  block
}

# The first columns of each block of p columns taken span_block() at a time.
block_starts <- function(n, p) seq(1L, p, by = span_block(n, p))

# The span of the centred rows of checked data (class_data()) divided by
# `divisors` (as given for NULL): the rank r, the singular values above
# max(n, p) eps times the largest; the coordinates z = centred data %*% V
# (n x r) of its orthonormal basis V (p x r); and what V = Q W is formed
# from: the QR of each step (`steps`, whose reflections make Q) and W's
# first r columns (n x r; see span_directions()), which only `basis` asks
# for: without it no step is kept. Kept in the data's cache for the
# divisors it was made with.
data_span <- function(data, divisors = NULL, basis = TRUE) {
  held <- data$cache$span
  if (!is.null(held) && identical(held$divisors, divisors) && (!basis || !is.null(held$steps)))
    return(held)
  x <- data$x
  n <- nrow(x); p <- ncol(x)
  overall <- class_pass(data)$overall
  factor <- NULL
  width <- span_block(n, p)
  starts <- block_starts(n, p)
  steps <- vector("list", length(starts))
  for (k in seq_along(starts)) {
    block <- centred_columns(x, overall, divisors, starts[k]:min(p, starts[k] + width - 1L))
    f <- qr(rbind(factor, block), LAPACK = TRUE)
    rm(block)
    factor <- qr.R(f)[, order(f$pivot), drop = FALSE]
    if (basis) steps[[k]] <- f
    rm(f)
    release_step(x)
  }
  s <- La.svd(t(factor))
  rank <- sum(s$d > max(n, p) * .Machine$double.eps * s$d[1L])
  keep <- seq_len(rank)
  span <- list(rank = rank, z = s$u[, keep, drop = FALSE] * rep(s$d[keep], each = n),
               w = t(s$vt[keep, , drop = FALSE]), steps = if (basis) steps, starts = starts,
               p = p, divisors = divisors)
  assign("span", span, envir = data$cache)
  span
}

# The directions (p x k) of coordinates a (r x k) in the span: V a = Q W a,
# the reflections of the steps applied from the last: each step's QR turns
# the n coordinates of the factor before it, and the rows of its block.
span_directions <- function(span, a) {
  n <- nrow(span$w)
  top <- span$w %*% a
  out <- matrix(0, span$p, ncol(a))
  for (k in rev(seq_along(span$steps))) {
    f <- span$steps[[k]]
    y <- qr.qy(f, rbind(top, matrix(0, nrow(f$qr) - n, ncol(a))))
    first <- if (k > 1L) n else 0L
    out[span$starts[k] + seq_len(nrow(y) - first) - 1L, ] <- y[first + seq_len(nrow(y) - first), ]
    top <- y[seq_len(n), , drop = FALSE]
  }
  out
}

# The coordinates (r x 1) of axis j in the span: row j of V, W' Q' e_j, the
# reflections applied from the step of j's block on.
span_axis <- function(span, j) {
  n <- nrow(span$w)
  k <- findInterval(j, span$starts)
  f <- span$steps[[k]]
  e <- numeric(nrow(f$qr))
  e[(if (k > 1L) n else 0L) + j - span$starts[k] + 1L] <- 1
  c <- qr.qty(f, e)[seq_len(n)]
  for (later in span$steps[-seq_len(k)])
    c <- qr.qty(later, c(c, numeric(nrow(later$qr) - n)))[seq_len(n)]
  crossprod(span$w, c)
}

# The within- and between-class matrices of the index of `settings` in the
# coordinates of the span (r x r), with the span (its basis with `basis`)
# and the dimensions left outside it (p - r), in the units of
# scatter_matrices().
span_scatter <- function(data, settings, divisors = NULL, basis = TRUE) {
  span <- data_span(data, divisors, basis)
  z <- span$z
  codes <- data$codes; sizes <- data$sizes; n <- nrow(z)
  means <- rowsum(z, codes, reorder = TRUE) / sizes
  dev <- z - means[codes, , drop = FALSE]
  between <- sweep(means, 2L, colSums(means * sizes) / n)
  if (settings$index == "lda_scaled") {
    s <- list(within = crossprod(dev / sqrt(sizes[codes])), between = crossprod(between))
  } else {
    s <- list(within = crossprod(dev), between = crossprod(between * sqrt(sizes)))
  }
  if (settings$index == "pda") {
    lambda <- settings$lambda
    s <- list(within = (1 - lambda) * s$within + n * lambda * diag(span$rank),
              between = (1 - lambda) * s$between)
  }
  c(s, list(span = span, outside = ncol(data$x) - span$rank))
}

# The PDA index of wide data as they stand, 1 - det(W') / det(W' + B'),
# from the determinants in the span: the library's own rating would form
# p x p matrices whose determinants hold (n lambda)^p, beyond doubles once
# p is in the hundreds. NA without a penalty (the LDA index, whose within
# scatter is singular here).
span_pda_index <- function(data, lambda) {
  s <- span_scatter(data, index_settings("pda", 1L, lambda), basis = FALSE)
  logdet <- function(m) {
    d <- determinant(m, logarithm = TRUE)
    if (d$sign <= 0) -Inf else as.numeric(d$modulus)
  }
  1 - exp(logdet(s$within) - logdet(s$within + s$between))
}
