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
  if (!is.finite(value))
    return(index_na(index, "its sums or determinants leave the range of doubles"))
  value
}

# The native call for one index on checked data. Codes are 1..g and the
# group-id table is 1..g, so the library takes the codes as they are. The
# split indices rate their columns on `threads` threads, with the same value.
rate_native <- function(x, codes, sizes, index, r, lambda, threads = 1L) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  switch(index,
    lda = .C(C_discriminant1, n, p, g, x, codes, seq_len(g), sizes, value = 0)$value,
    lda_scaled = .C(C_discriminant2, n, p, g, x, codes, seq_len(g), sizes, value = 0)$value,
    lr = .C(C_discriminant3, n, p, g, x, codes, seq_len(g), sizes, value = 0, r)$value,
    pda = .C(C_pda, n, p, g, x, codes, seq_len(g), sizes, value = 0, lambda)$value,
    gini = ,
    entropy = .C(C_quorvik_split_rate, n, p, g, x, codes, sizes, .index_codes[[index]],
                 as.integer(threads), value = 0)$value)
}
