# The best value an index can reach over all orthonormal p x q projections,
# where it has a closed form.
pp_optimum <- function(x, class,
                       index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
                       q = 1, r = 1, lambda = 0.1) {
  index <- if (missing(index)) "lda" else check_choice(index, names(.index_codes), "index")
  d <- prepare(x, class)
  q <- check_q(q, ncol(d$x))
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  # The LDA indices' ratio of determinants is the same in any units; their
  # scatter matrices are formed in units where they cannot overflow.
  x <- if (index %in% c("lda", "lda_scaled"))
    scaled_data(d$x, unit_plan(d$x, d$codes, d$sizes, index, q)$exponent) else d$x
  optimum_value(x, d$codes, d$sizes, index, q, lambda)
}

# The indices built on two determinants are 1 - det(A'WA) / det(A'(W + B)A)
# for their own W and B. The ratio depends only on the column space of A, and
# over q-dimensional spaces it is smallest on the span of the q leading
# generalised eigenvectors of (B, W), where it equals prod 1 / (1 + l_i).
# For the PDA index this holds because A'A = I turns the penalty n lambda I_q
# of the projected data into A'(n lambda I_p)A. The other indices have no such
# form: NA. NA as well when W is singular, as the bound is then not attained.
optimum_value <- function(x, codes, sizes, index, q, lambda) {
  if (!(index %in% c("lda", "lda_scaled", "pda"))) return(NA_real_)
  s <- scatter_matrices(x, codes, sizes, index, lambda)
  l <- generalised_eigenvalues(s$between, s$within)
  if (anyNA(l)) return(NA_real_)
  1 - prod(1 / (1 + l[seq_len(q)]))
}

# Within- and between-class matrices of the LDA, scaled LDA and PDA indices.
# The within-class sums go through class_scatter() in blocks of rows, so that
# no copy of the whole data is made.
scatter_matrices <- function(x, codes, sizes, index, lambda) {
  n <- nrow(x); p <- ncol(x)
  means <- rowsum(x, codes, reorder = TRUE) / sizes
  within <- class_scatter(x, codes, sizes, scaled = index == "lda_scaled")$within
  between_dev <- sweep(means, 2L, colMeans(x))
  switch(index,
    lda = list(within = within, between = crossprod(between_dev * sqrt(sizes))),
    lda_scaled = list(within = within, between = crossprod(between_dev)),
    pda = list(within = (1 - lambda) * within + n * lambda * diag(p),
               between = (1 - lambda) * crossprod(between_dev * sqrt(sizes))))
}

# Eigenvalues of W^-1 B, largest first, through the Cholesky factor of W so
# that the problem stays symmetric. Both matrices are scaled by the diagonal
# of W first, which leaves the eigenvalues as they are and makes the test for
# a singular W blind to the units of the variables; NA when W is singular.
generalised_eigenvalues <- function(b, w) {
  singular <- rep(NA_real_, ncol(w))
  d <- diag(w)
  if (!all(is.finite(d)) || any(d <= 0)) return(singular)
  s <- 1 / sqrt(d)
  w <- w * tcrossprod(s)
  b <- b * tcrossprod(s)
  r <- tryCatch(chol(w), error = function(e) NULL)
  if (is.null(r) || min(diag(r)) <= sqrt(.Machine$double.eps)) return(singular)
  inv <- backsolve(r, diag(ncol(w)))
  m <- crossprod(inv, b %*% inv)
  l <- eigen((m + t(m)) / 2, symmetric = TRUE, only.values = TRUE)$values
  pmax(l, 0)
}
