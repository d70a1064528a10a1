# Rates data as it stands with one of the six class-separation indices, in
# units where the library's sums stay well inside the range of doubles (see
# units.R); NA with a warning where the value cannot be computed.
pp_index <- function(x, class,
                     index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
                     r = 1, lambda = 0.1) {
  index <- if (missing(index)) "lda" else check_choice(index, names(.index_codes), "index")
  d <- prepare(x, class)
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  plan <- unit_plan(d$x, d$codes, d$sizes, index, ncol(d$x), r, lambda)
  if (!is.null(plan$problem)) return(index_na(index, plan$problem))
  value <- rate_native(scaled_data(d$x, plan$exponent), d$codes, d$sizes, index, r, lambda)
  # NA has been warned about already (a vanished denominator); NaN and
  # infinities come from sums that overflowed.
  if (is.nan(value) || is.infinite(value))
    return(index_na(index, "its sums or determinants leave the range of doubles"))
  value
}

# One index on checked data, under the library's control (see R/control.R):
# interruptible, and a vanished denominator gives NA with one warning instead
# of 0 and a line on standard output.
rate_native <- function(x, codes, sizes, index, r, lambda) {
  out <- settle(with_control(
    .C(C_quorvik_rate, nrow(x), ncol(x), length(sizes), x, codes, sizes,
       .index_codes[[index]], r, lambda, value = 0, status = 0L, counts = double(2))))
  if (out$counts[1L] > 0)
    return(index_na(index, sprintf("its denominator vanished: %s", .vanished_meaning[[index]])))
  out$value
}
