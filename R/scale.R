# The space a search works in. With scale = TRUE every variable is divided by
# its standard deviation before the search, so the projection found, and its
# index value, are the same whatever units the variables are measured in. No
# index depends on the location of a variable, so nothing is centred, and the
# projected data stay a linear function of the variables as given: the product
# of x and projection / divisors equals that of x / divisors and projection.

# The divisors of the columns of checked data (class_data()): their standard
# deviations for scale = TRUE (1 for a constant column, which no division
# would help), the caller's own positive numbers for a numeric vector, NULL
# for scale = FALSE.
check_scale <- function(scale, data) {
  x <- data$x; vars <- data$vars
  p <- ncol(x)
  if (isTRUE(scale)) {
    s <- column_sd(x, class_pass(data))
    s[s <= 0] <- 1
    return(stats::setNames(s, vars))
  }
  if (isFALSE(scale)) return(NULL)
  if (!is.numeric(scale) || length(scale) != p || !all(is.finite(scale)) || any(scale <= 0))
    stop_arg(sprintf(paste("`scale` must be TRUE, FALSE or %d finite positive",
                           "divisors, one per column of `x`."), p))
  stats::setNames(as.double(scale), vars)
}

# The standard deviation of each column of x (0 for a constant column, and
# for every column of a single row), from the class pass of x (class_pass())
# where it is given, else a column at a time. A standard deviation outside
# 2^-450 to 2^450 may come from squares that underflowed or a sum that
# overflowed (data in units far from 1, which the searches handle): such
# columns are summed relative to their largest deviation instead. Other
# columns keep the plain sum, bit for bit, at no extra cost.
column_sd <- function(x, pass = NULL) {
  n <- nrow(x)
  # Each column's squares about its mean from the class pass where there is
  # one, with no centred copy of the data; otherwise a column at a time.
  s <- if (!is.null(pass)) sqrt(pass$total / (n - 1L)) else
    vapply(seq_len(ncol(x)), function(k) {
      centred <- x[, k] - mean(x[, k])
      sqrt(sum(centred * centred) / (n - 1L))
    }, numeric(1))
  for (k in which(!(is.finite(s) & s >= 2^-450 & s <= 2^450)))
    s[k] <- relative_sd(x[, k] - mean(x[, k]), s[k])
  s[!is.finite(s)] <- 0
  as.double(s)
}

# The standard deviation of a centred column summed relative to its largest
# deviation: for a deviation outside 2^-450 to 2^450, whose squares may
# underflow or whose sum may overflow. `plain` where the column is constant
# or not finite.
relative_sd <- function(centred, plain) {
  top <- max(abs(centred))
  if (!(top > 0) || !is.finite(top)) return(plain)
  v <- centred / top
  top * sqrt(sum(v * v) / (length(v) - 1L))
}

# The data divided column by column by the divisors (as given for NULL). The
# repeated divisors are a temporary that the division writes its result
# into, so the call holds one matrix of the data's size, with no garbage of
# columns taken one at a time; on large data the garbage of the stages
# before goes first.
standardise <- function(x, divisors) {
  if (is.null(divisors)) return(x)
  release_memory(x, full = FALSE)
  x / rep(unname(divisors), each = nrow(x))
}

# Divisors far from 1, outside 2^-450 to 2^450 (a standard deviation of data
# in units far from 1, or a subnormal one), make coefficients that over- or
# underflow and standardised data that reach the library only after its
# squares have left the range of doubles. The columns of such divisors are
# taken in exactly changed units instead: times the power of two per column
# returned here (0 for the others; 0L when there are none), with their
# divisors alike, which leaves the standardised data as they were.
divisor_units <- function(divisors) {
  if (is.null(divisors)) return(0L)
  k <- -as.integer(round(log2(divisors)))
  k[abs(k) <= 450L] <- 0L
  if (all(k == 0L)) 0L else k
}

# The data x and their divisors with such columns in those units: the same
# standardised data, which every stage then works on.
in_divisor_units <- function(x, divisors) {
  units <- divisor_units(divisors)
  if (all(units == 0L)) return(list(x = x, divisors = divisors))
  list(x = scaled_data(x, units), divisors = scaled_data(divisors, units))
}

# Coefficients that give the same projected data from the variables as
# given: the projection's rows divided by the divisors.
original_coefficients <- function(projection, divisors) {
  if (is.null(divisors)) return(projection)
  projection / divisors
}

# Orthonormal columns spanning m, each turned so that the triangular factor
# has a positive diagonal: near an orthonormal matrix this is a smooth map
# that leaves an orthonormal matrix as it is.
orthonormal_basis <- function(m) {
  d <- qr(m)
  signs <- sign(diag(qr.R(d)))
  signs[signs == 0] <- 1
  qr.Q(d) * rep(signs, each = nrow(m))
}

# The sphering of standardised data by their total covariance, for the
# searches of the indices whose value depends on the span of the projection
# only (the LDA and scaled LDA indices): the search runs on x %*% m, and a
# projection b found there spans the same projected data as m %*% b does on
# x. Steps in this metric are isotropic in the directions that separate the
# classes, where steps in the given metric follow a thin ridge when the
# within-class scatter is ill-conditioned. NULL when the covariance is
# singular.
sphering <- function(x) {
  r <- tryCatch(chol(stats::cov(x)), error = function(e) NULL)
  if (is.null(r) || min(diag(r)) <= sqrt(.Machine$double.eps) * max(diag(r)))
    return(NULL)
  backsolve(r, diag(ncol(x)))
}

check_flag <- function(value, name) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop_arg(sprintf("`%s` must be TRUE or FALSE.", name))
  value
}
