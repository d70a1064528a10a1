# Warm starts: a search that continues from a given projection instead of a
# random one.

# The start of a call as a p x q matrix for the variables searched (divided
# by `divisors` when they are not NULL). A matrix is taken as such a
# projection; a previous fit gives its projection, carried over to this
# call's scaling through its coefficients for the variables as given. Its
# columns must be linearly independent; the search orthonormalises them.
check_start <- function(start, x, q, divisors, vars = colnames(x)) {
  p <- ncol(x)
  if (inherits(start, "pp_projection")) {
    a <- original_coefficients(start$projection, start$scale)
    if (!identical(rownames(a), vars))
      stop_arg(sprintf("`start` is a fit on the variables %s, not on those of `x`.",
                       paste(rownames(a), collapse = ", ")))
    if (!is.null(divisors)) a <- a * divisors
  } else if (is.matrix(start) && is.numeric(start)) {
    a <- start
  } else {
    stop_arg("`start` must be a numeric p x q matrix or a result of pp_optimize().")
  }
  if (nrow(a) != p || ncol(a) != q)
    stop_arg(sprintf("`start` must have %d rows and `q` = %d columns, not %d x %d.",
                     p, q, nrow(a), ncol(a)))
  if (!all(is.finite(a)))
    stop_arg("`start` must hold finite values only.")
  if (qr(a, tol = 1e-10)$rank < q)
    stop_arg("`start` must have linearly independent columns.")
  storage.mode(a) <- "double"
  unname(a)
}
