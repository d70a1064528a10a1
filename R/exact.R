# The best projection in closed form, for the indices that have one.
#
# The LDA, scaled LDA and PDA indices are 1 - det(A'WA) / det(A'(W + B)A) for
# their own W and B (see scatter_matrices()), which depends on the span of A
# only and is largest on the span of the q leading generalised eigenvectors
# of (B, W). The Lr index with r = 2 is sqrt(tr(A'BA) / tr(A'WA)) with the
# LDA index's W and B; over orthonormal A its maximum rho* is the root of
# f(rho) = sum of the q largest eigenvalues of B - rho W, and A is the q
# leading eigenvectors of B - rho* W. The trace-ratio iteration
# rho <- tr(A'BA) / tr(A'WA) with A from B - rho W is Newton's method on f:
# it rises monotonically and ends at the root.

# Columns the closed form gives weight 0: constant columns, which carry no
# class information, and exact copies of an earlier column (the first is
# kept). Either leaves W singular, so the eigenproblem of all the columns has
# no solution, while the other columns' exact projection, with zeros for
# these, is the best projection that puts no weight on them. Returns the
# columns kept and a sentence that names the others, or NULL when every
# column counts. The ranges and sums come from the class pass of the data
# (class_data()); only columns of equal sums are compared.
zero_weight_columns <- function(data) {
  x <- data$x; vars <- data$vars
  pass <- class_pass(data)
  constant <- column_spread(pass)$constant
  sums <- colSums(pass$sums)
  copy_of <- rep(NA_integer_, ncol(x))
  for (j in which(!constant & duplicated(sums))) {
    for (k in which(sums[seq_len(j - 1L)] == sums[[j]] & !constant[seq_len(j - 1L)] &
                    is.na(copy_of[seq_len(j - 1L)]))) {
      if (all(x[, j] == x[, k])) {
        copy_of[j] <- k
        break
      }
    }
  }
  zero <- constant | !is.na(copy_of)
  if (!any(zero)) return(NULL)
  named <- function(j) {
    if (length(j) == 1L) sprintf("`%s` is", vars[j]) else
      sprintf("%s are", quote_names(vars[j]))
  }
  parts <- c(if (any(constant)) paste(named(which(constant)), "constant"),
             vapply(which(!is.na(copy_of)), function(j) {
               sprintf("`%s` repeats `%s`", vars[j], vars[copy_of[j]])
             }, ""))
  list(keep = which(!zero),
       note = sprintf("%s: weight 0 on %s, and the exact projection of the other columns",
                      paste(parts, collapse = "; "), if (sum(zero) == 1L) "it" else "them"))
}

# The exact projection of checked data (class_data()) for the index of
# `settings` and the variables divided by `divisors` (as given for NULL): a
# p x q matrix with orthonormal columns in
# canonical form, its eigenvalues, the number of directions that carry class
# information, and whether W is singular (then no projection).
exact_projection <- function(data, settings, q, divisors = NULL) {
  if (settings$index == "lr") return(exact_trace_ratio(data, q, divisors))
  # In the span of wide data the LDA indices' W is singular but where the
  # data's rank is at most n - g, so only the PDA index asks for the span's
  # basis at once; the others make it once W turns out regular.
  pda <- settings$index == "pda"
  s <- determinant_scatter(data, settings, divisors, q, basis = pda)
  e <- generalised_eigen(s$between, s$within)
  if (is.null(e)) return(list(projection = NULL, singular = TRUE))
  basis <- qr.Q(qr(e$vectors[, seq_len(q), drop = FALSE]))
  # In the span of wide data, the p - r directions outside it carry no
  # class information: eigenvalue 0.
  if (!is.null(s$span)) {
    basis <- span_directions(if (pda) s$span else data_span(data, divisors), basis)
    e$values <- c(e$values, numeric(s$outside))
  }
  list(projection = canonical_signs(basis), values = e$values,
       informative = informative_rank(e$values), singular = FALSE)
}

# The matrices of the determinant index of `settings` for a closed form of
# q directions: scatter_matrices(), or for wide data (wide_data()) whose
# span holds q directions, span_scatter(), in its coordinates and with the
# span (its basis with `basis`).
determinant_scatter <- function(data, settings, divisors, q, basis = TRUE) {
  if (wide_data(data$x)) {
    s <- span_scatter(data, settings, divisors, basis)
    if (ncol(s$within) >= q) return(s)
  }
  scatter_matrices(data, settings, divisors)
}

# Trace-ratio iteration for the Lr index with r = 2. W singular on a space of
# q or more dimensions lets tr(A'WA) vanish with tr(A'BA) > 0: no maximum.
exact_trace_ratio <- function(data, q, divisors = NULL) {
  # W has rank at most n - g (g the classes with rows), so with p >= n - g + q
  # columns it is singular on q dimensions or more whatever the values: then
  # no p x p matrix is formed.
  if (ncol(data$x) >= nrow(data$x) - sum(data$sizes > 0) + q)
    return(list(projection = NULL, singular = TRUE))
  # Wide data: W vanishes along the p - r directions outside the span of the
  # rows, and along the span's own null directions, which the span's r x r
  # matrices count without a p x p one.
  if (wide_data(data$x)) {
    s <- span_scatter(data, .lda_settings, divisors, basis = FALSE)
    unit <- mean(diag(s$within))
    if (!is.finite(unit) || unit <= 0 ||
        s$outside + ncol(within_null_space(s$within / unit)) >= q)
      return(list(projection = NULL, singular = TRUE))
  }
  s <- scatter_matrices(data, .lda_settings, divisors)
  b <- s$between; w <- s$within
  # Scaling both by the same number changes no ratio and keeps the
  # eigenproblems in a sane range whatever the units.
  unit <- mean(diag(w))
  if (!is.finite(unit) || unit <= 0) return(list(projection = NULL, singular = TRUE))
  b <- b / unit; w <- w / unit
  if (ncol(within_null_space(w)) >= q) return(list(projection = NULL, singular = TRUE))
  lead <- function(m) {
    e <- eigen((m + t(m)) / 2, symmetric = TRUE)
    list(vectors = e$vectors[, seq_len(q), drop = FALSE], values = e$values)
  }
  ratio <- function(a) sum(diag(crossprod(a, b %*% a))) / sum(diag(crossprod(a, w %*% a)))
  rho <- 0
  a <- lead(b)$vectors
  for (i in seq_len(100L)) {
    next_rho <- ratio(a)
    done <- next_rho - rho <= 1e-15 * next_rho
    rho <- max(rho, next_rho)
    e <- lead(b - rho * w)
    a <- e$vectors
    if (done) break
  }
  # Class information lies in the directions where B carries weight; the
  # eigenvalues of B relative to W tell how many there are.
  l <- generalised_eigen(b, w)
  list(projection = canonical_signs(a), values = e$values, ratio = rho,
       informative = if (is.null(l)) NA_integer_ else informative_rank(l$values),
       singular = FALSE)
}

# An orthonormal basis (p x k) of the directions along which W, scaled to a
# sane range, vanishes up to rounding: its eigenvectors of eigenvalue at most
# 1e-12 times the largest.
within_null_space <- function(w) {
  values <- eigen(w, symmetric = TRUE, only.values = TRUE)$values
  null <- values <= max(values) * 1e-12
  if (!any(null)) return(matrix(0, nrow(w), 0L))
  e <- eigen(w, symmetric = TRUE)
  e$vectors[, e$values <= max(e$values) * 1e-12, drop = FALSE]
}

# Classes that separate perfectly: q orthonormal directions (for the
# variables divided by `divisors`) along which every class is constant while
# the class means differ, so that a within-class part as small as one likes
# comes with a between part that stays. The Lr index then has no maximum; a
# determinant index (`index`) reaches its largest value, 1, once one
# direction is such, and its other directions are taken where the classes
# spread most (W's leading eigenvectors outside those). The basis of W's
# null space is turned so that its first columns carry the most
# between-class spread. Wide data (wide_data()) are worked in the span of
# their rows (span_scatter()). NULL when W leaves too few such directions or
# the classes do not differ along them.
separating_projection <- function(data, q, divisors = NULL, index = "lr") {
  s <- determinant_scatter(data, .lda_settings, divisors, q)
  unit <- mean(diag(s$within))
  if (!is.finite(unit) || unit <= 0 || !all(is.finite(s$between))) return(NULL)
  w <- s$within / unit
  null <- within_null_space(w)
  lr <- index == "lr"
  # For the Lr index, the directions outside the span of wide data are null
  # directions of W as well.
  outside <- if (lr && !is.null(s$span)) s$outside else 0L
  if (ncol(null) < (if (lr) q - outside else 1L) || ncol(null) == 0L) return(NULL)
  b <- s$between / unit
  m <- crossprod(null, b %*% null)
  e <- eigen((m + t(m)) / 2, symmetric = TRUE)
  # Between-class spread along the null space at the rounding level of B.
  if (e$values[1L] <= max(diag(b)) * 1e-12) return(NULL)
  k <- min(q, ncol(null))
  a <- null %*% e$vectors[, seq_len(k), drop = FALSE]
  if (k < q && !lr) {
    # The directions of most within-class spread in the rest of the space.
    rest <- diag(nrow(w)) - tcrossprod(a)
    r <- eigen(rest %*% w %*% rest, symmetric = TRUE)
    a <- cbind(a, r$vectors[, seq_len(q - k), drop = FALSE])
  }
  if (!is.null(s$span)) a <- span_directions(s$span, a)
  if (ncol(a) < q) a <- cbind(a, outside_directions(a, q - ncol(a), s$span))
  canonical_signs(a)
}

# k orthonormal directions orthogonal to the orthonormal columns of `a`
# (p x m, m + k <= p), which lie in the span of wide data: the axes 1, 2,
# ... each with its part in the span of the data's rows and of the
# directions before it taken out, those of less than half their length left
# out. Outside the span of the rows every class is constant.
outside_directions <- function(a, k, span) {
  out <- matrix(0, nrow(a), 0L)
  for (j in seq_len(nrow(a))) {
    if (ncol(out) == k) break
    v <- numeric(nrow(a))
    v[j] <- 1
    v <- v - span_directions(span, span_axis(span, j))
    if (ncol(out) > 0L) v <- v - out %*% crossprod(out, v)
    size <- sqrt(sum(v * v))
    if (size > 0.5) out <- cbind(out, v / size)
  }
  out
}

# The LDA index, whose W and B the Lr index with r = 2 and the informed
# starts take.
.lda_settings <- index_settings("lda", 1L, 0)

# Generalised eigenvalues (largest first) and eigenvectors of (B, W) through
# the Cholesky factor of W, after both are scaled by the diagonal of W so
# that the test for a singular W does not depend on the units of the
# variables; NULL when W is singular.
generalised_eigen <- function(b, w) {
  d <- diag(w)
  if (!all(is.finite(d)) || any(d <= 0)) return(NULL)
  s <- 1 / sqrt(d)
  w <- w * tcrossprod(s)
  b <- b * tcrossprod(s)
  r <- tryCatch(chol(w), error = function(e) NULL)
  if (is.null(r) || min(diag(r)) <= sqrt(.Machine$double.eps)) return(NULL)
  inv <- backsolve(r, diag(ncol(w)))
  m <- crossprod(inv, b %*% inv)
  e <- eigen((m + t(m)) / 2, symmetric = TRUE)
  list(values = pmax(e$values, 0), vectors = s * (inv %*% e$vectors))
}

# The number of eigenvalues that are not zero up to rounding: the directions
# along which the class means differ (at most g - 1 for the LDA and PDA
# indices, whose B is weighted about the overall mean).
informative_rank <- function(values) {
  top <- max(values)
  if (!is.finite(top) || top <= 0) return(0L)
  sum(values > top * sqrt(.Machine$double.eps))
}

# Each column's sign fixed so that its entry of largest magnitude (the first
# of equal ones) is positive.
canonical_signs <- function(a) {
  for (j in seq_len(ncol(a))) {
    k <- which.max(abs(a[, j]))
    if (a[k, j] < 0) a[, j] <- -a[, j]
  }
  a
}
