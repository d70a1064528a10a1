# Rates data as it stands with one of the six class-separation indices, in
# units where the library's sums stay well inside the range of doubles (see
# units.R); NA with a warning where the value cannot be computed.
pp_index <- function(x, class,
                     index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
                     r = 1, lambda = 0.1, threads = getOption("quorvik.threads")) {
  index <- if (missing(index)) "lda" else check_choice(index, names(.index_codes), "index")
  threads <- if (is.null(threads)) parallelly::availableCores() else check_threads(threads)
  d <- prepare(x, class)
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  plan <- unit_plan(d$x, d$codes, d$sizes, index, ncol(d$x), r, lambda)
  if (!is.null(plan$problem)) return(index_na(index, plan$problem))
  value <- rate_native(scaled_data(d$x, plan$exponent), d$codes, d$sizes, index, r, lambda,
                       threads)
  # NA has been warned about already (a vanished denominator); NaN and
  # infinities come from sums that overflowed.
  if (is.nan(value) || is.infinite(value))
    return(index_na(index, "its sums or determinants leave the range of doubles"))
  value
}

# One index on checked data, under the library's control (see R/control.R):
# interruptible, and a vanished denominator gives NA with one warning instead
# of 0 and a line on standard output. The split indices, which have no
# denominator, rate their columns on `threads` threads when there are several,
# with the same value.
rate_native <- function(x, codes, sizes, index, r, lambda, threads = 1L) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  if (index %in% c("gini", "entropy") && threads > 1L)
    return(.C(C_quorvik_split_rate, n, p, g, x, codes, sizes, .index_codes[[index]],
              as.integer(threads), value = 0)$value)
  out <- settle(with_control(
    .C(C_quorvik_rate, n, p, g, x, codes, sizes, .index_codes[[index]], r, lambda,
       value = 0, status = 0L, counts = double(2))))
  if (out$counts[1L] > 0)
    return(index_na(index, sprintf("its denominator vanished: %s", .vanished_meaning[[index]])))
  out$value
}
