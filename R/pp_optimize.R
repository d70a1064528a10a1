# Projection pursuit: the orthonormal p x q projection that maximises an index,
# found by one of the library's three stochastic searches, run once or from
# several random starts.
pp_optimize <- function(x, class, index = "lda", q = 1,
                        search = c("annealing", "cooling", "halving"),
                        temperature = 1, decay = NULL, energy = 0.001,
                        r = 1, lambda = 0.1, restarts = 4,
                        threads = getOption("quorvik.threads"), cooling) {
  call <- match.call()
  index <- check_choice(index, names(.index_codes), "index")
  search <- if (missing(search)) "annealing" else check_choice(search, .search_names, "search")
  d <- prepare(x, class)
  q <- check_q(q, ncol(d$x))
  r <- check_r(r)
  lambda <- check_lambda(lambda)
  temperature <- check_temperature(temperature)
  if (!missing(cooling)) {
    warning("`cooling` is deprecated; use `decay`, the same factor.", call. = FALSE)
    if (is.null(decay)) decay <- cooling
  }
  if (is.null(decay)) decay <- .default_decay[[search]]
  decay <- check_decay(decay)
  energy <- check_tuning(energy, "energy")
  restarts <- check_restarts(restarts)
  if (!is.null(threads)) threads <- check_threads(threads)
  plan <- unit_plan(d$x, d$codes, d$sizes, index, q, r, lambda)
  check_rank(plan, q)
  if (index == "lr" && !is.null(plan$problem))
    stop_arg(sprintf("The %s index cannot be searched: %s.", index, plan$problem))
  rated <- scaled_data(d$x, plan$exponent)

  args <- list(x = rated, codes = d$codes, sizes = d$sizes,
               method = .index_codes[[index]], q = q, search = search,
               temperature = temperature, decay = decay, energy = energy,
               r = r, lambda = lambda, threads = threads)
  fits <- run_searches(args, restarts)
  warn_vanished(index, sum(vapply(fits, `[[`, numeric(1), "vanished")),
                sum(vapply(fits, `[[`, numeric(1), "ratings")))
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L) kept <- 1L  # every value NaN
  fit <- fits[[kept]]
  if (!is.finite(fit$index))
    warning(sprintf(paste("The %s index of the projection found cannot be computed:",
                          "its sums or determinants leave the range of doubles."), index),
            call. = FALSE)

  vars <- colnames(d$x)
  axes <- paste0("PP", seq_len(q))
  projection <- matrix(fit$projection, ncol(d$x), q, dimnames = list(vars, axes))
  projected <- d$x %*% projection
  structure(list(projection = projection, index_value = fit$index,
                 index = index, search = search, q = q, levels = d$levels,
                 projected = projected, class = d$factor,
                 restarts = restarts, restart_values = values, kept = kept,
                 optimum = optimum_value(if (index == "pda") d$x else rated,
                                         d$codes, d$sizes, index, q, lambda),
                 tuning = list(temperature = temperature, decay = decay,
                               energy = energy, r = r, lambda = lambda),
                 call = call),
            class = "pp_projection")
}

# The decay (the factor the temperature is multiplied by every pass) each
# search uses when none is given. Annealing's was chosen by measuring how
# close its searches come to the best LDA index.
.default_decay <- c(annealing = 0.999, cooling = 0.99, halving = 0.99)

# The searches of one pp_optimize call. A single search runs right here on
# R's own stream, exactly as a plain call of the library would. Several run as
# futures, wherever future::plan() sends them, each on its own parallel-safe
# stream derived from R's stream at the call, so that set.seed() gives the
# same searches under every plan and with any number of workers.
#
# Threads: a search rates its candidates on `threads` threads, the same
# result on any number. NULL takes parallelly::availableCores() where the
# search runs, which is 1 inside a future worker; on a plan with more than
# one worker every restart's search runs on one thread.
#
# Progress goes to a progressr progressor of one step per search, reported in
# parts while a long search runs. A user interrupt is raised here once the
# searches have stopped: one caught by the library ends its search and asks
# the other restarts, through a stop file, to end theirs; one that reaches R
# while it waits for workers writes that file on its way out, and the workers
# end their searches within about a second.
run_searches <- function(args, restarts) {
  progress <- progressr::progressor(steps = restarts)
  if (restarts == 1L) {
    fit <- settle(with_control(do.call(search_native, args), progress))
    progress(amount = 1 - fit$reported)
    return(list(fit))
  }
  if (future::nbrOfWorkers() > 1) args$threads <- 1L
  stop_file <- tempfile("quorvik-stop-")
  fits <- withCallingHandlers(
    with_caller_generator(
      future.apply::future_lapply(seq_len(restarts), restart_search, args = args,
                                  progress = progress, stop_file = stop_file,
                                  future.seed = TRUE, future.packages = "quorvik",
                                  # restart_search is the package's own and
                                  # its arguments go as arguments: no globals
                                  # to look for in its code
                                  future.globals = FALSE)),
    interrupt = function(cond) file.create(stop_file))
  status <- vapply(fits, `[[`, integer(1), "status")
  if (any(status == 1L)) raise_interrupt()
  for (fit in fits) settle(fit)
  if (any(status != 0L)) stop("a restart was stopped before its end", call. = FALSE)
  fits
}

# Evaluates code that derives L'Ecuyer-CMRG streams from R's generator and
# leaves the caller's generator kind as it was. future.apply switches the kind
# to derive the streams and puts the caller's .Random.seed back afterwards,
# advanced by one draw; but when R's generator has not been used yet in the
# session there is no .Random.seed to put back, and the switched kind would
# stay. So the generator is started first, in the caller's kind, as any first
# draw starts it (from the clock and the process id), and the kind is
# restored should the code change it all the same.
with_caller_generator <- function(code) {
  if (!exists(".Random.seed", envir = globalenv(), inherits = FALSE))
    stats::runif(1L)
  kind <- RNGkind()
  on.exit(if (!identical(RNGkind(), kind)) do.call(RNGkind, as.list(kind)))
  code
}

# One restart, on whichever R process the plan chose. An interrupt caught by
# the library is not raised on a worker (the worker would never answer); it is
# returned as the status, and the stop file tells the other restarts.
restart_search <- function(i, args, progress = NULL, stop_file = NULL) {
  if (!is.null(stop_file) && file.exists(stop_file))
    return(list(status = 2L))
  fit <- with_control(do.call(search_native, args), progress, stop_file)
  if (fit$status == 1L && !is.null(stop_file)) file.create(stop_file)
  if (fit$status == 0L && !is.null(progress)) progress(amount = 1 - fit$reported)
  fit
}

# One native search on checked arguments, under the library's control (see
# R/control.R). R's generator drives the random start and the candidates;
# annealing's own generator is seeded from R's stream first, so set.seed()
# reproduces every search. Returns the index and projection, the status and
# the counts of ratings whose denominator vanished and of all ratings.
search_native <- function(x, codes, sizes, method, q, search, temperature,
                          decay, energy, r, lambda, threads = 1L) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  if (is.null(threads)) threads <- parallelly::availableCores()
  if (search == "annealing") seed_own_generator()
  out <- .C(C_quorvik_search, n, p, g, x, codes, sizes, method,
            match(search, .search_names), decay, temperature, energy, q, r, lambda,
            start = double(p * q), has_start = 0L, index = 0, projection = double(p * q),
            status = 0L, counts = double(2), 1L, as.integer(threads))
  list(index = out$index, projection = out$projection, status = out$status,
       vanished = out$counts[1L], ratings = out$counts[2L])
}

# A seed for the library's own generator drawn from R's stream; whole numbers
# below 2^24 pass through its single-precision seed unchanged.
seed_own_generator <- function() {
  seed <- floor(stats::runif(1L) * 2^24)
  .C(C_quorvik_seed, as.double(seed))
  invisible(seed)
}
