# The best value an index can reach over all orthonormal p x q projections,
# where it has a closed form; with `scale` as in pp_optimize(), and with its
# default, over the projections orthonormal for the variables so divided, so
# that a default fit is measured against the optimum of its own space. A
# generic: default and formula methods.
pp_optimum <- function(x, ...) UseMethod("pp_optimum")

pp_optimum.default <- function(x, class,
                               index = "lda", q = 1, r = 1, lambda = 0.1, scale = TRUE,
                               na.action = getOption("na.action"), ...) {
  check_dots(...)
  # The same BLAS as pp_optimize(), so that its optimum is this one to the bit.
  local_blas_threads(1L)
  index <- check_choice(index, index_names(), "index")
  d <- prepare_rows(x, class, na.action)
  q <- check_q(q, ncol(d$x))
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  # The optimum of the projections that pp_optimize() returns for data with
  # constant or repeated columns: weight 0 on those.
  data <- rows_data(d)
  zero <- if (has_exact(index, r)) zero_weight_columns(data)
  if (!is.null(zero) && length(zero$keep) >= q) {
    divisors <- check_scale(scale, data)
    kept <- d$x[, zero$keep, drop = FALSE]
    colnames(kept) <- d$vars[zero$keep]
    return(pp_optimum.default(kept, d$factor, index = index, q = q, r = r, lambda = lambda,
                              scale = if (is.null(divisors)) FALSE else divisors[zero$keep],
                              na.action = stats::na.pass))
  }
  divisors <- check_scale(scale, data)
  if (is.null(divisors)) check_reach(data)
  # As in pp_optimize(): divisors far from 1 in exactly changed units.
  standard <- in_divisor_units(d$x, divisors)
  d$x <- standard$x
  divisors <- standard$divisors
  # The data in the units pp_optimize() rates them in (a power of two, 1 for
  # the PDA index with a penalty), the divisors of `scale` scaled alike.
  given <- if (identical(d$x, data$x)) data else class_data(d$x, d$codes, d$sizes, d$vars)
  settings <- index_settings(index, r, lambda)
  plan <- if (is_split_index(index)) list(exponent = 0L) else unit_plan(given, settings, q)
  # Constant or dependent columns, or a W singular at the precision of the
  # library's determinants: the bound of the determinant indices is not
  # attained (see pp_optimize()).
  if (index != "lr" && !is.null(plan$problem)) return(NA_real_)
  exponent <- plan$exponent
  # Classes that separate perfectly: the Lr index grows without bound.
  if (index == "lr" && !is.null(separating_projection(given, q, divisors)))
    return(Inf)
  optimum_value(data_in_units(given, exponent), settings, q,
                if (is.null(divisors)) NULL else scaled_data(divisors, exponent))
}

# The indices built on two determinants are 1 - det(A'WA) / det(A'(W + B)A)
# for their own W and B. The ratio depends only on the column space of A, and
# over q-dimensional spaces it is smallest on the span of the q leading
# generalised eigenvectors of (B, W), where it equals prod 1 / (1 + l_i).
# For the PDA index this holds because A'A = I turns the penalty n lambda I_q
# of the projected data into A'(n lambda I_p)A. The Lr index with r = 2 is the
# square root of the trace ratio that exact_trace_ratio() maximises. The
# other indices have no such form: NA. NA as well when W is singular, as the
# bound is then not attained.
optimum_value <- function(data, settings, q, divisors = NULL) {
  index <- settings$index
  if (index == "lr" && settings$r == 2L) {
    e <- exact_trace_ratio(data, q, divisors)
    return(if (e$singular) NA_real_ else sqrt(e$ratio))
  }
  if (!identical(index_fact(index, "exact"), "eigen")) return(NA_real_)
  s <- determinant_scatter(data, settings, divisors, q)
  l <- generalised_eigenvalues(s$between, s$within)
  if (anyNA(l)) return(NA_real_)
  1 - prod(1 / (1 + l[seq_len(q)]))
}

# Eigenvalues of W^-1 B, largest first (see generalised_eigen()); NA when W
# is singular.
generalised_eigenvalues <- function(b, w) {
  e <- generalised_eigen(b, w)
  if (is.null(e)) rep(NA_real_, ncol(w)) else e$values
}
