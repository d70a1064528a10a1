# Rates data as it stands with one of the six class-separation indices, in
# units where the library's sums stay well inside the range of doubles (see
# units.R); NA with a warning where the value cannot be computed. A generic: a
# default method for data and classes, a formula method (R/formula.R).
pp_index <- function(x, ...) UseMethod("pp_index")

pp_index.default <- function(x, class,
                             index = "lda", r = 1, lambda = 0.1,
                             threads = getOption("quorvik.threads"),
                             na.action = getOption("na.action"), ...) {
  check_dots(...)
  index <- check_choice(index, index_names(), "index")
  # Only the split indices rate their columns on threads; the others need
  # no count (and no look at the machine's cores, which costs a process),
  # but for the class pass of the checks on large data (rows_data()).
  asked <- check_threads(threads)
  threads <- if (is_split_index(index)) call_threads(asked) else 1L
  local_blas_threads(1L)
  d <- prepare_rows(x, class, na.action, asked)
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  data <- rows_data(d, asked)
  plan <- unit_plan(data, index_settings(index, r, lambda), ncol(d$x), columns = TRUE)
  if (!is.null(plan$problem)) return(index_na(index, plan$problem))
  # The PDA index of wide data from the span of their rows (span_pda_index()).
  if (index == "pda" && lambda > 0 && wide_data(d$x)) return(span_pda_index(data, lambda))
  value <- rate_native(scaled_data(d$x, plan$exponent), d$codes, d$sizes, index, r, lambda,
                       threads)
  # NA has been warned about already (a vanished denominator); NaN and
  # infinities come from sums that overflowed.
  if (is.nan(value) || is.infinite(value))
    return(index_na(index, paste0("its sums or determinants leave the range of doubles",
                                  extreme_note(data))))
  value
}

# One index on checked data, under the library's control (see R/control.R):
# interruptible, and a vanished denominator gives NA with one warning instead
# of 0 and a line on the console.
rate_native <- function(x, codes, sizes, index, r, lambda, threads = 1L) {
  out <- rate_quiet(x, codes, sizes, index, r, lambda, threads)
  if (out$vanished > 0)
    return(index_na(index, sprintf("its denominator vanished: %s", index_fact(index, "vanished"))))
  out$value
}

# The library's rating of checked data, interruptible and silent: the value
# (0 where the denominator vanished, as the library rates such a projection
# in a search) and the number of vanished denominators, 0 or 1. The split
# indices, which have no denominator, rate only the cuts between distinct
# values (?pp_index), their columns on `threads` threads where the library
# finds that useful, with the same value.
rate_quiet <- function(x, codes, sizes, index, r, lambda, threads = 1L) {
  out <- settle(with_control(native_rate(x, codes, sizes, index, r, lambda, threads)))
  list(value = out$value, vanished = out$counts[1L])
}

# The library's rating of the data x (the data as given to a stage, in the
# units the call works in) projected by the projection b of x divided by
# `divisors`: the value a projection found on the data searched is
# reported with. Its projected data go at once, with a quick collection
# on large data, so that the ratings of many projections do not pile up.
rate_given <- function(x, b, divisors, codes, sizes, settings, threads = 1L) {
  z <- x %*% original_coefficients(b, divisors)
  value <- rate_quiet(z, codes, sizes, settings$index, settings$r, settings$lambda,
                      threads)$value
  rm(z)
  release_memory(x, full = FALSE)
  value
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
