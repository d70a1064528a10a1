# The polish of a projection found by a search: a local search over small
# rotations of the projection, rated by the library's own index.
#
# A projection a (p x q, orthonormal columns) is moved by the angles theta:
# q (p - q) of them turn its columns towards its orthogonal complement, and
# for the indices whose value depends on the basis within the span (the Lr
# index with r other than 2, the split indices) q (q - 1) / 2 more turn the
# columns among themselves. theta = 0 is a itself. The determinant indices
# and the Lr index are smooth in theta (the Lr index with r = 1 piecewise
# linear with many small pieces) and get a quasi-Newton search (BFGS): for
# the Lr index with its gradient in closed form (lr_slope(), taken to the
# angles by chart$gradient), for the others by forward differences. The
# split indices are piecewise constant in theta; a derivative-free search
# along random directions with a shrinking step gained nothing on the data
# measured (bench/DECISIONS.md), so they get no polish: their refinement is the
# annealing search from the informed starts (see informed_starts()).

# Orthonormal columns spanning m, each turned so that the triangular factor
# has a positive diagonal: near an orthonormal matrix this is a smooth map
# that leaves an orthonormal matrix as it is.
orthonormal_columns <- function(m) {
  d <- qr(m)
  signs <- sign(diag(qr.R(d)))
  signs[signs == 0] <- 1
  qr.Q(d) * rep(signs, each = nrow(m))
}

# The projections near a as a function of the angles.
rotation_chart <- function(a, within) {
  p <- nrow(a); q <- ncol(a)
  comp <- if (p > q) qr.Q(qr(a), complete = TRUE)[, -seq_len(q), drop = FALSE] else NULL
  outward <- (p - q) * q
  pairs <- if (within && q > 1L) which(lower.tri(diag(q)), arr.ind = TRUE) else NULL
  size <- outward + if (is.null(pairs)) 0L else nrow(pairs)
  turned <- function(theta) {
    m <- a
    if (outward > 0L) m <- m + comp %*% matrix(theta[seq_len(outward)], p - q, q)
    if (!is.null(pairs)) {
      s <- matrix(0, q, q)
      # outward + seq_len(): with p = q there are no outward angles, and
      # theta[-seq_len(0)] would be empty rather than all of theta.
      s[pairs] <- theta[outward + seq_len(nrow(pairs))]
      m <- m + a %*% (s - t(s))
    }
    m
  }
  at <- function(theta) orthonormal_columns(turned(theta))
  list(at = at, size = size)
}

# Polishes a on the data x: the best projection met and its value, rated by
# the library, never worse than a's own value (value_a when the caller has
# it). Rounds of the local search run from the best projection so far until
# a round gains less than a relative 1e-10 or the rating budget is spent.
refine_projection <- function(x, codes, sizes, index, r, lambda, a,
                              value_a = NULL, budget = NULL) {
  if (index == "lr") {
    if (is.null(budget)) {
      q <- ncol(a)
      budget <- refine_budget(index, q * (nrow(a) - q) + if (r != 2L) q * (q - 1L) %/% 2L else 0L)
    }
    return(polish_native(x, codes, sizes, r, a, value_a, budget))
  }
  # Each rating leaves its projected data as garbage; on large data a quick
  # collection every other rating keeps it from piling up on top of what
  # the call holds.
  rated <- 0L
  rating <- projected_rating(x, codes, sizes, index, r, lambda)
  rate <- function(b) {
    rated <<- rated + 1L
    if (rated %% 2L == 0L) release_memory(x, full = FALSE)
    rating(b)
  }
  best <- if (is.null(value_a)) rate(a) else value_a
  within <- basis_dependent(index, r)
  size <- rotation_chart(a, within)$size
  if (size == 0L) return(list(projection = a, index = best, ratings = 0L))
  if (is.null(budget)) budget <- refine_budget(index, size)
  used <- 0L
  for (round in seq_len(4L)) {
    if (used >= budget) break
    chart <- rotation_chart(a, within)
    f <- function(theta) { used <<- used + 1L; rate(chart$at(theta)) }
    step <- quasi_newton(f, chart$size, budget - used)
    b <- chart$at(step)
    v <- rate(b)
    used <- used + 1L
    gain <- v - best
    if (!isTRUE(gain > 0)) break  # no gain, or none to compare (both -Inf)
    a <- b; best <- v
    if (gain <= 1e-10 * abs(best)) break
  }
  list(projection = a, index = best, ratings = used)
}

# The library's rating of the data x projected by b as a function of b,
# -Inf where the value cannot be computed, so that a search moves away.
projected_rating <- function(x, codes, sizes, index, r, lambda) {
  function(b) {
    progress_tick()
    v <- rate_quiet(x %*% b, codes, sizes, index, r, lambda)$value
    if (is.finite(v)) v else -Inf
  }
}

# Ratings a polish may spend, by the number of angles.
refine_budget <- function(index, size) 60L * size + 400L

# BFGS on the angles from 0, maximising f, with forward differences of step
# 1e-6 from the value at the point, which optim() has just asked for: a
# gradient costs size ratings instead of the 2 size of central differences.
quasi_newton <- function(f, size, budget) {
  last <- list(theta = NULL, value = NA_real_)
  fn <- function(theta) {
    v <- f(theta)
    last <<- list(theta = theta, value = v)
    v
  }
  gr <- function(theta) {
    v0 <- if (identical(theta, last$theta)) last$value else f(theta)
    vapply(seq_len(size), function(i) {
      t <- theta; t[i] <- t[i] + 1e-6
      (f(t) - v0) / 1e-6
    }, numeric(1))
  }
  iterations <- max(1L, budget %/% (size + 3L))
  out <- tryCatch(
    stats::optim(rep(0, size), fn, gr, method = "BFGS",
                 control = list(fnscale = -1, maxit = iterations, reltol = 1e-12)),
    error = function(e) NULL)
  if (is.null(out) || !all(is.finite(out$par))) rep(0, size) else out$par
}

# The Lr polish in the library (quorvik_polish): the same search as
# refine_projection() with the gradient in closed form, without R's cost per
# rating (native_polish()).
polish_native <- function(x, codes, sizes, r, a, value_a, budget) {
  out <- settle(with_control(
    native_polish(x, codes, sizes, a,
                  list(q = ncol(a), r = r, budget = budget,
                       value = if (is.null(value_a)) NA_real_ else value_a))))
  list(projection = matrix(out$projection, nrow(a), ncol(a)), index = out$index,
       ratings = out$ratings)
}
