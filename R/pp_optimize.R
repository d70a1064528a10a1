# Projection pursuit: the orthonormal p x q projection that maximises an index,
# found by one of the library's three stochastic searches, run once or from
# several random starts. A generic: the default method takes the data and the
# classes, the formula method (R/formula.R) a model formula.
pp_optimize <- function(x, ...) UseMethod("pp_optimize")

pp_optimize.default <- function(x, class, index = "lda", q = 1,
                                search = c("annealing", "cooling", "halving"),
                                temperature = 1, cooling = NULL, energy = 0.001,
                                r = 1, lambda = 0.1, restarts = 4,
                                na.action = getOption("na.action"), ...) {
  check_dots(...)
  call <- match.call()
  call[[1L]] <- quote(pp_optimize)
  index <- check_choice(index, names(.index_codes), "index")
  search <- if (missing(search)) "annealing" else check_choice(search, .search_names, "search")
  d <- prepare_rows(x, class, na.action)
  q <- check_q(q, ncol(d$x))
  if (index %in% c("lda", "lda_scaled")) check_rank(d$x, q)
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  temperature <- check_tuning(temperature, "temperature")
  if (is.null(cooling)) cooling <- .default_cooling[[search]]
  cooling <- check_tuning(cooling, "cooling")
  energy <- check_tuning(energy, "energy")
  restarts <- check_restarts(restarts)

  args <- list(x = d$x, codes = d$codes, sizes = d$sizes,
               method = .index_codes[[index]], q = q, search = search,
               temperature = temperature, cooling = cooling, energy = energy,
               r = r, lambda = lambda)
  fits <- run_searches(args, restarts)
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L) kept <- 1L  # every value NaN
  fit <- fits[[kept]]

  vars <- colnames(d$x)
  axes <- paste0("PP", seq_len(q))
  projection <- matrix(fit$projection, ncol(d$x), q, dimnames = list(vars, axes))
  projected <- d$x %*% projection
  structure(list(projection = projection, index_value = fit$index,
                 index = index, search = search, q = q, levels = d$levels,
                 projected = projected, class = d$factor,
                 restarts = restarts, restart_values = values, kept = kept,
                 optimum = optimum_value(d$x, d$codes, d$sizes, index, q, lambda),
                 tuning = list(temperature = temperature, cooling = cooling,
                               energy = energy, r = r, lambda = lambda),
                 na.action = d$na.action, call = call),
            class = "pp_projection")
}

# The cooling factor each search uses when none is given. Annealing's was
# chosen by measuring how close its searches come to the best LDA index.
.default_cooling <- c(annealing = 0.999, cooling = 0.99, halving = 0.99)

# The searches of one pp_optimize call. A single search runs right here on
# R's own stream, exactly as a plain call of the library would. Several run as
# futures, wherever future::plan() sends them, each on its own parallel-safe
# stream derived from R's stream at the call, so that set.seed() gives the
# same searches under every plan and with any number of workers.
run_searches <- function(args, restarts) {
  if (restarts == 1L) return(list(do.call(search_native, args)))
  future.apply::future_lapply(seq_len(restarts), restart_search, args = args,
                              future.seed = TRUE, future.packages = "quorvik")
}

restart_search <- function(i, args) do.call(search_native, args)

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
