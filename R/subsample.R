# Searches on a subsample of the rows. Every candidate of a search projects
# (and for a split index sorts) every row, so on many rows a search costs in
# proportion to them while its answer hardly moves: above .subsample_rows
# rows the restarts search a stratified subsample of that many, and the
# winner is then confirmed on all rows: every restart's projection rated on
# them, the best polished on them (the smooth indices), and the value
# reported the library's rating of the returned projection on all the rows
# given (bench/DECISIONS.md).

# The size of the subsample `control$subsample` asks for: TRUE (or none
# given) for the default, FALSE for all rows, or a whole number of rows.
check_subsample <- function(subsample) {
  if (is.null(subsample) || isTRUE(subsample)) return(.subsample_rows)
  if (isFALSE(subsample)) return(Inf)
  if (!is_whole(subsample) || subsample < .subsample_least)
    stop_arg(sprintf(paste("`control$subsample` must be TRUE, FALSE or a whole number of",
                           "rows of at least %d."), .subsample_least))
  as.numeric(subsample)
}

# The rows the searches of a call run on, in their order in the data: NULL
# (all rows, and no random number drawn) on at most `size` rows; otherwise
# about `size` rows drawn with sample() from R's stream, on the main thread
# before any search, so set.seed() gives the same rows under every plan and
# thread count. Each class keeps its share of the rows, but at least
# .subsample_class_floor rows, or an equal part of `size` where that is
# fewer (all of a smaller class): a class of a few rows
# among many would otherwise be left out or reduced to a handful, and the
# search would not see it. Never fewer than two rows of a class (with a
# single row a class has no within-class spread, and every rating of the
# determinant and Lr indices vanishes): where that leaves no fewer rows
# than there are, all rows (NULL).
subsample_rows <- function(codes, sizes, size) {
  n <- length(codes)
  if (n <= size) return(NULL)
  floor <- max(2L, min(.subsample_class_floor, size %/% length(sizes)))
  take <- pmin(sizes, pmax(round(size * sizes / n), floor))
  if (sum(take) >= n) return(NULL)
  rows <- unlist(lapply(seq_along(sizes), function(k) {
    members <- which(codes == k)
    members[sample.int(length(members), take[k])]
  }))
  sort(rows)
}

# The search stage (search_stage()) of `problem` (optimize_problem()) run on
# the rows `rows`, then confirmed on all rows: each restart's projection
# rated on all rows, the best of them polished there where the index is
# smooth and the call polishes, and the values reported those ratings.
subsample_stage <- function(problem, a, rows) {
  given <- problem$given
  codes <- given$codes[rows]
  sub <- class_data(given$x[rows, , drop = FALSE], codes, tabulate(codes, length(given$sizes)),
                    given$vars)
  # A split index gets a second, larger sample of .subsample_hop_rows rows
  # (all rows where fewer), drawn here before any search: its informed
  # starts are made from it, and the hops below run on it. Made on the
  # subsample, whose class floors weigh the small classes up, the starts
  # led the searches to lower peaks (bench/DECISIONS.md).
  split <- a$refine && is_split_index(a$index)
  second <- if (split) subsample_rows(given$codes, given$sizes, .subsample_hop_rows)
  starts_from <- if (split) {
    if (is.null(second)) problem$rated() else
      class_data(scaled_data(given$x[second, , drop = FALSE], problem$plan$exponent),
                 given$codes[second], tabulate(given$codes[second], length(given$sizes)),
                 given$vars)
  }
  if (split && is.null(second)) second <- seq_along(given$codes)
  found <- search_stage(sub, problem$plan$exponent, problem$rated_divisors,
                        problem$settings, a$q, a$search, tuning_of(a), a$restarts, a$refine,
                        sphere = !is.null(problem$divisors), start = problem$start,
                        more = a$more, after = .subsample_steps, starts_from = starts_from)
  rm(sub, starts_from)
  settings <- problem$settings; divisors <- problem$rated_divisors
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  codes <- given$codes; sizes <- given$sizes
  x <- scaled_data(given$x, problem$plan$exponent)
  # The ratings on all rows take the call's threads, with the same result.
  threads <- call_threads(a$threads)
  rate <- function(b) rate_given(x, b, divisors, codes, sizes, settings, threads)
  # The stage's progress bar goes on through the work on all rows, with
  # .subsample_steps steps: a share of them after each rating, and a search's
  # steps (.search_steps) for each annealing hop; what is left at the end.
  progress <- found$progress
  left <- .subsample_steps
  # The bar ends with the steps; on an error or interrupt before, here.
  on.exit(if (left > 0L) progress(type = "finish"), add = TRUE)
  advance <- function(steps) {
    steps <- min(as.integer(steps), left)
    if (steps > 0L) progress(amount = steps)
    left <<- left - steps
  }
  projections <- found$projections
  share <- (.subsample_steps - .search_steps * .subsample_hops) %/% (length(projections) + 2L)
  values <- vapply(projections, function(b) {
    value <- rate(b)
    advance(share)
    value
  }, numeric(1))
  kept <- which.max(values)
  if (length(kept) == 0L) kept <- 1L  # every value NaN
  b <- projections[[kept]]
  value <- values[kept]
  polish <- a$refine && smooth_index(index) && is.finite(value)
  if (polish) {
    # The polish climbs on the data searched, x divided by the divisors; its
    # result is kept when the library rates it higher on x.
    xs <- standardise(x, divisors)
    release_memory(xs)
    polished <- polish_projection(xs, codes, sizes, index, r, lambda,
                                  matrix(b, nrow(b), a$q), budget = .subsample_polish_budget,
                                  threads = a$threads)
    rm(xs)
    advance(share)
    polished_value <- rate(polished$projection)
    polish <- is.finite(polished_value) && polished_value > value
    if (polish) {
      b <- polished$projection
      value <- polished_value
    }
  }
  # (no hop from a projection at the index's ceiling: nothing rates higher)
  hopped <- split && is.finite(value) && !at_ceiling(value, fit_ceiling(sizes, index))
  if (hopped) {
    # A split index has no gradient to climb: .subsample_hops times a short
    # annealing search (a hop, as after the polish by whole rows, at decay
    # .subsample_hop_decay) from the best projection so far on the second
    # sample, kept when the library rates its result higher on all rows.
    hop_codes <- codes[second]
    hop_x <- standardise(x[second, , drop = FALSE], divisors)
    hop_sizes <- tabulate(hop_codes, length(sizes))
    before <- value
    for (i in seq_len(.subsample_hops)) {
      hop <- settle(with_control(search_native(
        hop_x, hop_codes, hop_sizes, index_code(index), a$q, "annealing",
        temperature = min(a$temperature, .split_polish_hop_temperature),
        decay = min(a$decay, .subsample_hop_decay), energy = a$energy, r = r,
        lambda = lambda, start = b, threads = a$threads), progress))
      left <- left - hop$reported  # reported by the search itself
      if (hop$status != 0L) break
      hop_value <- rate(matrix(hop$projection, nrow(b), a$q))
      if (is.finite(hop_value) && hop_value > value) {
        b <- matrix(hop$projection, nrow(b), a$q)
        value <- hop_value
      }
    }
    rm(hop_x)
    hopped <- value > before
  }
  advance(left)
  # The restarts' values stay their ratings before the polish, so that their
  # agreement is that of the searches.
  found$projection <- b
  found$index <- value
  found$values <- values
  found$kept <- kept
  found$projections <- NULL
  found$progress <- NULL
  found$subsample <- list(rows = length(rows), of = length(codes),
                          polished = if (polish || hopped) values[kept])
  found
}

# The line print() and summary() add for a fit searched on a subsample.
subsample_note <- function(x) {
  s <- x$subsample
  if (is.null(s)) return(invisible())
  cat(strwrap(sprintf(paste("Subsample: the searches ran on %d of the %d rows (every class",
                            "kept); the index values are the library's ratings on all %d",
                            "rows%s."), s$rows, s$of, s$of,
                      if (!is.null(s$polished))
                        sprintf(", the kept search refined on them from %s",
                                format(s$polished, digits = 8L)) else ""),
              width = 78L, exdent = 2L), sep = "\n")
}
