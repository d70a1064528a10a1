# Rates data as it stands with one of the six class-separation indices.
pp_index <- function(x, class,
                     index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
                     r = 1, lambda = 0.1) {
  index <- if (missing(index)) "lda" else check_choice(index, names(.index_codes), "index")
  d <- prepare(x, class)
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  rate_native(d$x, d$codes, d$sizes, index, r, lambda)
}

# One index on checked data, under the library's control (see R/control.R):
# interruptible, and a vanished denominator gives NA with one warning instead
# of 0 and a line on standard output.
rate_native <- function(x, codes, sizes, index, r, lambda) {
  out <- settle(with_control(
    .C(C_quorvik_rate, nrow(x), ncol(x), length(sizes), x, codes, sizes,
       .index_codes[[index]], r, lambda, value = 0, status = 0L, counts = double(2))))
  if (warn_vanished(index, out$counts[1L], out$counts[2L])) return(NA_real_)
  out$value
}
