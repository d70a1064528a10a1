# The stages of pp_optimize() once its arguments are checked: the exact
# projection where the index has one, otherwise the restarts of a stochastic
# search, each polished.

# The search a call without `search` gets: the closed form where there is one.
default_search <- function(index, r) if (has_exact(index, r)) "exact" else "annealing"

# The exact projection of the data (class_data()) divided by `divisors`, as
# the search result: its value is the library's rating of the projected
# data, which it holds as `projected` with `keep` (data in the units as
# given). NULL when W is singular.
exact_stage <- function(data, settings, q, divisors, keep = FALSE) {
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  codes <- data$codes; sizes <- data$sizes
  e <- exact_projection(data, settings, q, divisors)
  if (is.null(e$projection)) return(NULL)
  z <- data$x %*% original_coefficients(e$projection, divisors)
  rated <- rate_quiet(z, codes, sizes, index, r, lambda)
  # Columns of sizes far apart (scale = FALSE) can leave the projected data
  # far from the units of the data: those are then rated in units of their
  # own, as pp_index() rates them (the PDA index keeps its units).
  if (rated$vanished > 0 || !is.finite(rated$value))
    rated <- rate_quiet(
      scaled_data(z, unit_plan(class_data(z, codes, sizes), settings, q)$exponent),
      codes, sizes, index, r, lambda)
  value <- rated$value
  # The same numbers optimum_value() gives, from the eigenproblem solved here.
  optimum <- if (index == "lr") sqrt(e$ratio) else 1 - prod(1 / (1 + e$values[seq_len(q)]))
  list(projection = e$projection, index = value, values = value, kept = 1L,
       optimum = optimum, projected = if (keep) z,
       exact = list(eigenvalues = e$values, informative = e$informative))
}

# The restarts of a stochastic search for the index of `settings` on the
# data (class_data()) of matrix `given`: the data x (given times 2^exponent,
# the units unit_plan() picks) divided by `divisors`, xs. With
# `sphere` (scaled data) the searches and the polish of the LDA indices run
# on the sphered data (see sphering()), and each result comes back as an
# orthonormal basis of its span in xs. On scaled or sphered data the value
# of each result is the rating of x projected by its coefficients for it,
# the projected data that predict() gives.
#
# Besides the caller's data the stage holds one matrix of their size while
# the searches run, the data searched, which the native searches read in
# place (through .Call): x, when it is a copy, is let go before the searches
# and made again for the ratings after them, and xs once the sphered data
# are made from it. `cache` is the cache of the scatter matrices of x (see
# class_data()), for the informed starts.
search_stage <- function(data, exponent, divisors, settings, q, search, tuning,
                         restarts, refine, sphere = TRUE, start = NULL,
                         cache = scatter_cache(), more = 0L, after = 0L,
                         starts_from = NULL) {
  given <- data$x; codes <- data$codes; sizes <- data$sizes
  rm(data)
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  x <- scaled_data(given, exponent)
  # One progress bar for the stage: .search_steps for the starts' making,
  # where there are informed starts, and for each search; the steps of the
  # informed starts that turned out NULL are reported once they are made.
  # `after` steps more are left for the caller's work after the stage, which
  # reports them through the stage's `progress` and ends the bar.
  most <- if (refine && is.null(start) && !has_exact(index, r))
    informed_most(index, q, length(sizes), nrow(given)) else 0L
  progress <- progressr::progressor(
    steps = .search_steps * (restarts + more + most + (most > 0L)) + after,
    # with steps left for the caller, the bar outlives this frame, unless
    # the stage ends in an error or interrupt
    on_exit = after == 0L)
  handed <- FALSE
  if (after > 0L) on.exit(if (!handed) progress(type = "finish"), add = TRUE)
  # The ratings of the projections found on the data as given to the stage
  # (rate_given()), on the call's threads, with the same values on any
  # number.
  threads <- call_threads(tuning$threads)
  ceiling <- fit_ceiling(sizes, index)
  informed <- list()
  if (most > 0L) {
    # (`starts_from`: other class data in the same units to make them from,
    # more rows for a search on a subsample of them)
    searched <- if (is.null(starts_from)) class_data(x, codes, sizes, cache = cache) else
      starts_from
    made <- with_control(list(starts = informed_starts(searched, q, divisors, index)), progress)
    rm(searched)
    informed <- made$starts
    progress(amount = .search_steps * (1L + most - length(informed)) - made$reported)
    # An informed start at the index's ceiling is the answer: no search can
    # rate higher, so none runs (on wide data the class-parting directions
    # often part the classes as well as any cut can).
    top <- ceiling_start(informed, x, divisors, codes, sizes, settings, threads, ceiling)
    if (!is.null(top)) {
      progress(amount = .search_steps * (restarts + more + length(informed)))
      handed <- TRUE
      return(list(projection = top$projection, index = top$value, values = top$value,
                  kept = 1L, projections = list(top$projection), restarts = 0L,
                  informed = 0L, progress = progress, informed_from = top$from,
                  searched = top$value, polish = 0L, vanished = 0, ratings = 0,
                  ceiling_stop = list(searches = 0L, from = top$from)))
    }
  }
  rerate <- !is.null(divisors)
  # Where x times 2^exponent is exact, so is the divisors', and x / divisors
  # is the data as given over the divisors as given, the same quotients to
  # the bit: then x goes before xs is made.
  direct <- rerate && exponent != 0L && exact_power(given, divisors, exponent)
  if (direct) rm(x)
  # The garbage of the checks goes before the copies are made, and that of
  # each copy before the next.
  release_memory(given)
  xs <- if (direct) standardise(given, divisors / 2^exponent) else standardise(x, divisors)
  if (rerate && !direct) rm(x)
  release_memory(xs)
  metric <- if (sphere && span_index(index)) sphering(xs) else NULL
  # A start for the sphered data spans what the start spans in xs.
  if (!is.null(start) && !is.null(metric)) start <- solve(metric, start)
  if (!is.null(metric)) xs <- xs %*% metric
  args <- list(x = xs,
               codes = codes, sizes = sizes, method = index_code(index),
               q = q, search = search, temperature = tuning$temperature,
               decay = tuning$decay, energy = tuning$energy,
               r = r, lambda = lambda, start = start,
               threads = tuning$threads)
  rm(xs)
  release_memory(args$x)
  # The adaptive restarts decide on the values reported, the ratings of the
  # searches' projections on the data as given to the stage: a search's own
  # rating of the data searched can differ from it where rounding breaks ties
  # of the projected values otherwise.
  rate_fits <- function(fits) {
    x <- scaled_data(given, exponent)
    for (i in seq_along(fits)) if (is.null(fits[[i]]$given))
      fits[[i]]$given <- rate_given(x, fits[[i]]$projection, divisors, codes, sizes, settings,
                                    threads)
    fits
  }
  finish <- list(divisors = divisors, metric = metric, refine = refine, index = index,
                 ceiling = ceiling)
  fits <- run_searches(args, restarts, finish, informed, progress, more, rate_fits)
  restarts <- attr(fits, "restarts")
  stopped <- attr(fits, "ceiling_stop")
  if (refine && smooth_index(index) && is.null(metric))
    fits <- polish_winner(fits, args, index, restarts)
  # A split index is rated afresh on the data as given to the stage even
  # where the data searched are those data: a search reports its own rating
  # of its own projection of the data, and the value reported is the rating
  # of the returned projection, as pp_index() gives it.
  if (rerate || is_split_index(index)) {
    args <- NULL
    release_memory(given)
    # Each rating leaves its projected data as garbage; on large data a quick
    # collection after each keeps the restarts' from piling up.
    fits <- rate_fits(fits)
    for (i in seq_along(fits)) fits[[i]]$index <- fits[[i]]$given
  }
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L) kept <- 1L  # every value NaN
  handed <- TRUE
  list(projection = fits[[kept]]$projection, index = fits[[kept]]$index,
       values = values, kept = kept, projections = lapply(fits, `[[`, "projection"),
       restarts = restarts, informed = length(informed), progress = progress,
       informed_from = attr(informed, "from"),
       searched = vapply(fits, `[[`, numeric(1), "searched"),
       polish = vapply(fits, `[[`, integer(1), "polish"),
       vanished = sum(vapply(fits, `[[`, numeric(1), "vanished")),
       ratings = sum(vapply(fits, `[[`, numeric(1), "ratings")),
       ceiling_stop = if (!is.null(stopped)) list(searches = length(fits)))
}

# The first of the informed starts (those made here: a projection each) whose
# rating on the data as given to the stage, x, reaches the index's ceiling:
# its `projection`, `value` and where it came from (`from`); NULL where none
# does, or the index has no ceiling.
ceiling_start <- function(informed, x, divisors, codes, sizes, settings, threads, ceiling) {
  if (!is.finite(ceiling)) return(NULL)
  for (i in seq_along(informed)) {
    b <- informed[[i]]
    if (!is.matrix(b)) next
    value <- rate_given(x, b, divisors, codes, sizes, settings, threads)
    if (at_ceiling(value, ceiling))
      return(list(projection = b, value = value, from = attr(informed, "from")[i]))
  }
  NULL
}

# The random restarts are polished with a third of the budget an informed
# start gets; where one of them is the best, it gets the rest of that
# budget here, on the data searched. On vehicle (q = 2, Lr with r = 1) the
# best restart often stood a few tenths of a percent below the peak it had
# reached (bench/DECISIONS.md).
polish_winner <- function(fits, args, index, restarts) {
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L || kept > restarts || fits[[kept]]$status != 0L) return(fits)
  b <- matrix(fits[[kept]]$projection, ncol(args$x), args$q)
  budget <- polish_budget(polish_angles(nrow(b), args$q, basis_dependent(index, args$r)))
  budget <- budget - budget %/% .restart_polish_divisor
  polished <- polish_projection(args$x, args$codes, args$sizes, index, args$r, args$lambda,
                                b, values[kept], budget, args$threads)
  fits[[kept]]$projection <- polished$projection
  fits[[kept]]$index <- polished$index
  fits[[kept]]$polish <- fits[[kept]]$polish + polished$ratings
  fits
}

# Whether multiplying the data and the divisors (already multiplied) by
# 2^-exponent and back is exact: a power of two of 2^0 to 2^1000 that
# overflows neither, whose products are then exact even for subnormal
# numbers.
exact_power <- function(data, divisors, exponent) {
  if (exponent < 1L || exponent > 1000L) return(FALSE)
  top <- max(abs(range(data)))
  is.finite(top * 2^exponent) && all(is.finite(divisors)) &&
    all(divisors / 2^exponent * 2^exponent == divisors)
}

# One search, then its polish and its way back to the data as given to the
# stage. Without a metric and a polish this is the native search unchanged.
# Besides the projection and its value it returns the native search's status
# and its counts of vanished denominators and of ratings (see R/control.R);
# a search stopped before its end is returned as it stands, unpolished.
finish_search <- function(args, finish) {
  smooth <- finish$refine && smooth_index(finish$index)
  informed <- isTRUE(finish$informed)
  # An informed start spans what the closed-form projection spans, in the
  # basis of its eigenproblem; an index that depends on the basis starts
  # from the best turn of it within that span.
  if (informed && basis_dependent(finish$index, args$r) && args$q > 1L)
    args$start <- turned_start(args$x, args$codes, args$sizes, finish$index, args$r,
                            args$lambda, matrix(args$start, ncol(args$x), args$q))
  # The search takes the steps of its progress but a fifth, left for the
  # polish that follows it.
  polished <- smooth || (finish$refine && split_polish_applies(finish$index, nrow(args$x)))
  progress_span(0L, if (polished) (.search_steps * 4L) %/% 5L else .search_steps)
  # An informed start of a smooth index is polished as it is: the annealing
  # from it gained nothing there.
  fit <- if (informed && smooth)
    list(projection = as.double(args$start),
         index = rate_quiet(args$x %*% args$start, args$codes, args$sizes,
                            finish$index, args$r, args$lambda)$value,
         status = 0L, vanished = 0, ratings = 0)
  else do.call(search_native, args)
  if (fit$status != 0L) return(fit)
  # A restart asked to stop ends here, before its polish.
  if (stop_requested()) return(list(status = 2L))
  progress_span(.control$reported, .search_steps)
  p <- ncol(args$x)
  b <- matrix(fit$projection, p, args$q)
  value <- fit$index
  polish <- 0L
  if (smooth) {
    # The informed starts get the full budget; the random restarts a third.
    budget <- polish_budget(polish_angles(p, args$q, basis_dependent(finish$index, args$r)))
    if (!informed) budget <- budget %/% .restart_polish_divisor
    polished <- polish_projection(args$x, args$codes, args$sizes, finish$index,
                                  args$r, args$lambda, b, value, budget, args$threads)
    b <- polished$projection; value <- polished$index; polish <- polished$ratings
  }
  vanished <- fit$vanished; ratings <- fit$ratings
  # A search at the index's ceiling needs no polish: nothing rates higher.
  if (finish$refine && split_polish_applies(finish$index, nrow(args$x)) &&
      !at_ceiling(value, finish$ceiling)) {
    # The split polish (split_polish()), then for a random restart
    # .split_polish_hops times a short annealing search (a hop) from the best
    # projection so far, from temperature .split_polish_hop_temperature at
    # decay .split_polish_hop_decay, polished in turn: the polish ends on the
    # peak nearest the search's result, the hop looks for a higher one nearby.
    # The informed starts' own annealing runs at decay .informed_split_decay,
    # the polish doing the climbing it did; a hop after it gained nothing on
    # the data measured.
    moved <- split_polish(args$x, args$codes, args$sizes, finish$index, b, value)
    b <- moved$projection; value <- moved$index; polish <- polish + moved$ratings
    for (hop in seq_len(if (informed) 0L else .split_polish_hops)) {
      if (stop_requested()) return(list(status = 2L))
      # The hop's search takes half the steps left, its polish ticks on.
      progress_span(.control$reported, (.control$reported + .search_steps) %/% 2L)
      hop_args <- args
      hop_args$start <- b
      hop_args$temperature <- min(args$temperature, .split_polish_hop_temperature)
      hop_args$decay <- min(args$decay, .split_polish_hop_decay)
      h <- do.call(search_native, hop_args)
      if (h$status != 0L) return(h)
      progress_span(.control$reported, .search_steps)
      vanished <- vanished + h$vanished; ratings <- ratings + h$ratings
      moved <- split_polish(args$x, args$codes, args$sizes, finish$index,
                           matrix(h$projection, p, args$q), h$index)
      polish <- polish + moved$ratings
      if (moved$index > value) {
        b <- moved$projection
        value <- moved$index
      }
    }
  }
  # A polish cut short by a request to stop is no result.
  if (stop_requested()) return(list(status = 2L))
  # On scaled data the caller rates b on the data as given to the stage.
  if (!is.null(finish$metric)) b <- orthonormal_basis(finish$metric %*% b)
  list(projection = b, index = value, searched = fit$index, polish = polish,
       status = 0L, vanished = vanished, ratings = ratings)
}
