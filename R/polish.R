# The polish of a projection found by a search, for the smooth indices
# (smooth_index()): a local search over small rotations of the projection,
# rated by the library's own index, in the library (quorvik_polish). For the
# Lr index its gradient is in closed form, for the determinant indices forward
# differences on the angles. The split indices get the polish by whole rows
# instead (split_polish.R).

# Polishes a on the data x: the best projection met and its value, rated by
# the library, never worse than a's own value (value_a when the caller has
# it), and the ratings spent. Rounds of the local search run from the best
# projection so far until a round gains less than a relative 1e-10 or the
# rating budget is spent. Its ratings and gradients share their rows among
# the call's threads (call_threads()) on large data, with the same result;
# the Lr polish climbs on its own value of the index and reports the
# library's rating of the projection it returns.
polish_projection <- function(x, codes, sizes, index, r, lambda, a,
                              value_a = NULL, budget = NULL, threads = 1L) {
  if (is.null(budget))
    budget <- polish_budget(polish_angles(nrow(a), ncol(a), basis_dependent(index, r)))
  polish_native(x, codes, sizes, index, r, lambda, a, value_a, budget, call_threads(threads))
}

# The angles the polish turns a p x q projection by: q (p - q) towards its
# complement and, for an index that depends on the basis within the span,
# q (q - 1) / 2 among its columns.
polish_angles <- function(p, q, within) q * (p - q) + if (within) (q * (q - 1L)) %/% 2L else 0L

# Ratings a polish may spend, by the number of angles.
polish_budget <- function(size) .polish_per_angle * size + .polish_base

# The library's polish (native_polish()), under the library's control.
polish_native <- function(x, codes, sizes, index, r, lambda, a, value_a, budget, threads) {
  out <- settle(with_control(
    native_polish(x, codes, sizes, a,
                  list(index = index_code(index), q = ncol(a), r = r, lambda = lambda,
                       budget = budget, value = if (is.null(value_a)) NA_real_ else value_a,
                       threads = threads))))
  list(projection = matrix(out$projection, nrow(a), ncol(a)), index = out$index,
       ratings = out$ratings)
}
