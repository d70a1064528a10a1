# Projection pursuit: the orthonormal p x q projection that maximises an index,
# found by one of the library's three stochastic searches.
pp_optimize <- function(x, class, index = "lda", q = 1,
                        search = c("cooling", "annealing", "halving"),
                        temperature = 1, cooling = 0.99, energy = 0.01,
                        r = 1, lambda = 0.1) {
  call <- match.call()
  index <- check_choice(index, names(.index_codes), "index")
  search <- if (missing(search)) "cooling" else check_choice(search, .search_names, "search")
  d <- prepare(x, class)
  q <- check_q(q, ncol(d$x))
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  temperature <- check_tuning(temperature, "temperature")
  cooling <- check_tuning(cooling, "cooling")
  energy <- check_tuning(energy, "energy")

  fit <- search_native(d$x, d$codes, d$sizes, .index_codes[[index]], q, search,
                       temperature, cooling, energy, r, lambda)
  vars <- colnames(d$x)
  axes <- paste0("PP", seq_len(q))
  projection <- matrix(fit$projection, ncol(d$x), q, dimnames = list(vars, axes))
  projected <- d$x %*% projection
  structure(list(projection = projection, index_value = fit$index,
                 index = index, search = search, q = q, levels = d$levels,
                 projected = projected, class = d$factor,
                 tuning = list(temperature = temperature, cooling = cooling,
                               energy = energy, r = r, lambda = lambda),
                 call = call),
            class = "pp_projection")
}

# One native search on checked arguments. R's generator drives the random
# start and the candidates; annealing's own generator is seeded from R's
# stream first, so set.seed() reproduces every search.
search_native <- function(x, codes, sizes, method, q, search, temperature,
                          cooling, energy, r, lambda) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  common <- list(n, p, g, x, codes, seq_len(g), sizes, method,
                 cooling = cooling, temperature = temperature, q,
                 index = 0, projection = double(p * q))
  out <- switch(search,
    cooling = do.call(.C, c(list(C_optimize1), common, list(r, lambda))),
    halving = do.call(.C, c(list(C_optimize3), common, list(r, lambda))),
    annealing = {
      seed_own_generator()
      do.call(.C, c(list(C_optimize2), common, list(energy, r, lambda)))
    })
  list(index = out$index, projection = out$projection)
}

# A seed for the library's own generator drawn from R's stream; whole numbers
# below 2^24 pass through its single-precision seed unchanged.
seed_own_generator <- function() {
  seed <- floor(stats::runif(1L) * 2^24)
  .C(C_quorvik_seed, as.double(seed))
  invisible(seed)
}
