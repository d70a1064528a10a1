# Independent R computations the tests compare the package with: class means
# and deviations, the scatter matrices of the determinant indices, each
# index's formula, the best value over all projections, and tolerances
# derived from the precision the library computes in.

# Group means (one row per id), their deviations from the overall means, and
# the observations' deviations from their group means. Labels are looked up
# in ids, as the library does.
class_parts <- function(x, labels, ids = sort(unique(labels))) {
  x <- as.matrix(x)
  code <- match(labels, ids)
  sizes <- tabulate(code, length(ids))
  means <- rowsum(x, code, reorder = TRUE) / sizes
  list(sizes = sizes, between = sweep(means, 2, colMeans(x)),
       within = x - means[code, , drop = FALSE], code = code)
}

# Within-class (w) and between-class (b) matrices of the LDA, scaled LDA and
# PDA indices, built class by class.
scatter <- function(x, labels, index = "lda", lambda = 0.1, ids = sort(unique(labels))) {
  d <- class_parts(x, labels, ids)
  n <- nrow(d$within); p <- ncol(d$within)
  w <- crossprod(d$within)
  b <- crossprod(d$between * sqrt(d$sizes))
  switch(index,
    lda = list(w = w, b = b),
    lda_scaled = list(
      w = Reduce(`+`, lapply(seq_along(ids), function(c) {
        crossprod(d$within[d$code == c, , drop = FALSE]) / d$sizes[c]
      })),
      b = crossprod(d$between)),
    pda = list(w = (1 - lambda) * w + diag(n * lambda, p), b = (1 - lambda) * b))
}

# 1 - det(W) / det(W + B) of the determinant indices; for the LDA index this
# is one minus Wilks' lambda.
det_index <- function(x, labels, index = "lda", lambda = 0.1, ids = sort(unique(labels))) {
  s <- scatter(x, labels, index, lambda, ids)
  1 - det(s$w) / det(s$w + s$b)
}

lr_formula <- function(x, labels, r, ids = sort(unique(labels))) {
  d <- class_parts(x, labels, ids)
  sum(d$sizes * abs(d$between)^r)^(1 / r) / sum(abs(d$within)^r)^(1 / r)
}

# The best value of a determinant index over q-column projections,
# 1 - prod 1 / (1 + l_i) over the q largest eigenvalues of W^-1 B, and the
# orthonormalised leading eigenvectors, a projection that reaches it.
best_by_eigen <- function(x, labels, index = "lda", q = 1, lambda = 0.1) {
  s <- scatter(x, labels, index, lambda)
  l <- sort(Re(eigen(solve(s$w) %*% s$b, only.values = TRUE)$values), decreasing = TRUE)
  1 - prod(1 / (1 + l[seq_len(q)]))
}

best_projection <- function(x, labels, index = "lda", q = 1, lambda = 0.1) {
  s <- scatter(x, labels, index, lambda)
  e <- eigen(solve(s$w) %*% s$b)
  v <- Re(e$vectors[, order(Re(e$values), decreasing = TRUE)[seq_len(q)], drop = FALSE])
  qr.Q(qr(v))
}

# The weighted impurity of partings by the index's formula (the package's
# own, which the polish by whole rows uses: the R code writes it once): row i
# of `below` and `above` holds the class counts of the two sides of parting i.
parting_impurity <- function(below, above, index) {
  if (is.null(dim(below))) below <- matrix(below, 1L)
  if (is.null(dim(above))) above <- matrix(above, 1L)
  k <- rowSums(below)
  quorvik:::parting_impurities(below, above, k, k + rowSums(above), index)
}

# The lowest weighted impurity over all cuts of a column, and the whole set,
# computed from the sorted codes; the worst column rates the data.
best_impurity <- function(x, codes, g, index) {
  x <- as.matrix(x)
  n <- nrow(x)
  sizes <- tabulate(codes, g)
  per_column <- apply(x, 2, function(v) {
    left <- apply(outer(codes[order(v)], seq_len(g), "=="), 2, cumsum)[-n, , drop = FALSE]
    right <- matrix(sizes, n - 1, g, byrow = TRUE) - left
    min(parting_impurity(sizes, 0 * sizes, index), parting_impurity(left, right, index))
  })
  max(per_column)
}

# The split index as the R API rates it, from its definition: for every
# column the lowest weighted impurity over the thresholds t among its values
# (rows with values up to t on one side) and the whole set, the worst column
# rating the data; Gini 1 - that impurity, entropy 1 - it / ln g.
threshold_index <- function(x, class, index) {
  x <- as.matrix(x)
  codes <- as.integer(factor(class))
  g <- max(codes)
  sizes <- tabulate(codes, g)
  per_column <- apply(x, 2, function(v) {
    thresholds <- sort(unique(v))[-length(unique(v))]
    cuts <- vapply(thresholds, function(t) {
      left <- tabulate(codes[v <= t], g)
      parting_impurity(left, sizes - left, index)
    }, numeric(1))
    min(parting_impurity(sizes, 0 * sizes, index), cuts)
  })
  if (index == "gini") 1 - max(per_column) else 1 - max(per_column) / log(g)
}

# Tolerances from the precision in play. The library sums in double precision
# in a fixed order without compensation, so a sum of m terms carries a
# relative error of at most about m * eps.
eps <- .Machine$double.eps

# A value formed by a handful of operations on exact inputs.
tol_ops <- function(ops) ops * eps

# The determinant indices: W and W + B are sums of n terms per element, p x p,
# and the error of a matrix moves its determinant by up to p times its
# condition number times that error; the index carries both determinants'.
tol_det <- function(x, labels, index = "lda", lambda = 0.1) {
  s <- scatter(x, labels, index, lambda)
  n <- nrow(as.matrix(x)); p <- ncol(s$w)
  (n + p) * p * eps * (kappa(s$w, exact = TRUE) + kappa(s$w + s$b, exact = TRUE))
}

# The Lr index: two sums of n p powers (each within an ulp or so), then two
# roots and a quotient.
tol_lr <- function(x) (2 * length(as.matrix(x)) + 8) * eps

# The library orthonormalises in single precision: the columns of a
# projection are orthonormal to about 8 p units of 2^-24.
tol_single <- function(p) 8 * p * 2^-24

# The projected data as the library forms them: each element the sum over the
# variables in order, from 0, of projection times data, so that an index of
# these data equals the library's rating bit for bit.
project_in_order <- function(x, a) {
  x <- as.matrix(x); a <- as.matrix(a)
  vapply(seq_len(ncol(a)), function(c) {
    Reduce(`+`, lapply(seq_len(ncol(x)), function(k) a[k, c] * x[, k]), 0)
  }, numeric(nrow(x)))
}
