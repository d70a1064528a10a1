# Wide data, with at least as many columns as rows: every class-separation
# matrix of the determinant indices lives in the span of the centred rows,
# of dimension r < n, so the closed forms and ratings work in the r
# coordinates of a thin SVD of the centred data (n x p) and never form a
# p x p matrix. A projection A = V a (V the p x r basis) sees a'W a and
# a'B a; the PDA penalty n lambda I_p adds n lambda I_r in the span and the
# same factor n lambda to both determinants along each of the p - r other
# directions, which the ratio cancels.

# Whether the data are wide: at least as many columns as rows.
wide_data <- function(x) ncol(x) >= nrow(x)

# The span of the centred rows of checked data (class_data()) divided by
# `divisors` (as given for NULL): the rank r, the singular values above
# max(n, p) eps times the largest; the coordinates z = centred data %*% V
# (n x r) of its orthonormal basis V (p x r); and V' with rows beyond the
# r-th, as LAPACK returns it (span_directions() maps coordinates through
# it, with no copy of V). Kept in the data's cache for the divisors it was
# made with.
data_span <- function(data, divisors = NULL) {
  held <- data$cache$span
  if (!is.null(held) && identical(held$divisors, divisors)) return(held)
  x <- data$x
  centred <- x - rep(class_pass(data)$overall, each = nrow(x))
  if (!is.null(divisors)) centred <- centred / rep(divisors, each = nrow(x))
  s <- La.svd(centred)
  rm(centred)
  rank <- sum(s$d > max(dim(x)) * .Machine$double.eps * s$d[1L])
  keep <- seq_len(rank)
  span <- list(rank = rank, z = s$u[, keep, drop = FALSE] * rep(s$d[keep], each = nrow(x)),
               vt = s$vt, divisors = divisors)
  assign("span", span, envir = data$cache)
  span
}

# The directions (p x k) of coordinates a (r x k) in the span: V a.
span_directions <- function(span, a) {
  crossprod(span$vt, rbind(a, matrix(0, nrow(span$vt) - span$rank, ncol(a))))
}

# The within- and between-class matrices of the index of `settings` in the
# coordinates of the span (r x r), with the span and the dimensions left
# outside it (p - r), in the units of scatter_matrices().
span_scatter <- function(data, settings, divisors = NULL) {
  span <- data_span(data, divisors)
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
  s <- span_scatter(data, index_settings("pda", 1L, lambda))
  logdet <- function(m) {
    d <- determinant(m, logarithm = TRUE)
    if (d$sign <= 0) -Inf else as.numeric(d$modulus)
  }
  1 - exp(logdet(s$within) - logdet(s$within + s$between))
}
