# The class scatter of the data: the column ranges, class sums and within-
# class scatter of one native pass over the rows (class_sums()), kept in the
# cache the data carry (class_data()), the between- and within-class
# matrices each determinant index takes from them, and their rank.

# A cache of the class pass of one data matrix, made where the data are and
# handed along with them, so that a call makes the pass once however many
# stages use it (the checks of scale, reach and units, the exact
# projection, the optimum, the informed starts).
scatter_cache <- function() new.env(parent = emptyenv())

# The class pass of checked data (class_data()), from their cache when it
# holds it, else made and kept there. On wide data (wide_data()) the pass
# leaves out the p x p scatter unless `scatter` asks for it.
class_pass <- function(data, scatter = FALSE) {
  cache <- data$cache
  if (!is.null(cache$scatter)) return(cache$scatter)
  full <- scatter || !wide_data(data$x)
  if (!full && !is.null(cache$pass)) return(cache$pass)
  s <- class_sums(data$x, data$codes, data$sizes, threads = data$threads, scatter = full)
  assign(if (full) "scatter" else "pass", s, envir = cache)
  s
}

# The class pass of checked data when it has been made already, else NULL.
held_pass <- function(data) {
  if (!is.null(data$cache$scatter)) data$cache$scatter else data$cache$pass
}

# The one builder of the class sums and scatter: one native pass over the
# rows of x times 2^pre per column (no copy of x is made), with the class
# means and the column means it gives; without `scatter`, no within-class
# matrices (NULL).
class_sums <- function(x, codes, sizes, pre = NULL, threads = 1L, scatter = TRUE) {
  if (!is.null(pre) && all(pre == 0L)) pre <- NULL
  if (!is.null(pre)) pre <- rep_len(pre, ncol(x))
  s <- native_pass(x, codes, sizes, pre, threads, scatter)
  s$sums <- matrix(s$sums, length(sizes), ncol(x))
  s$means <- s$sums / sizes
  s$overall <- colSums(s$sums) / nrow(x)
  if (!scatter) {
    s$within <- s$within_scaled <- NULL
    return(s)
  }
  s$within <- matrix(s$within, ncol(x), ncol(x))
  s$within_scaled <- matrix(s$within_scaled, ncol(x), ncol(x))
  s
}

# The within-class and between-class scatter matrices of the LDA (or, with
# scaled = TRUE, the scaled LDA) index from a class pass: B is taken about
# the column means.
class_scatter <- function(pass, sizes, scaled = FALSE) {
  between <- sweep(pass$means, 2L, pass$overall)
  if (scaled)
    return(list(within = pass$within_scaled, between = crossprod(between)))
  list(within = pass$within, between = crossprod(between * sqrt(sizes)))
}

# class_scatter() of checked data (class_data(); the kind of the scaled LDA
# index with `scaled`), from their class pass.
cached_scatter <- function(data, scaled) {
  class_scatter(class_pass(data, scatter = TRUE), data$sizes, scaled)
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
