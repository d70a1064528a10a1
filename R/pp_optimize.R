# Projection pursuit: the orthonormal p x q projection that maximises an index,
# found by one of the library's three stochastic searches, run once or from
# several random starts, or in closed form where the index has one. A
# generic: the default method takes the data and the classes, the formula
# method (R/formula.R) a model formula.
pp_optimize <- function(x, ...) UseMethod("pp_optimize")

pp_optimize.default <- function(x, class, index = "lda", q = 1,
                                search = c("exact", "annealing", "cooling", "halving"),
                                temperature = 1, decay = NULL, energy = 0.001,
                                r = 1, lambda = 0.1, restarts = NULL, scale = TRUE,
                                refine = TRUE, start = NULL,
                                threads = getOption("quorvik.threads"), cooling,
                                na.action = getOption("na.action"), prior = NULL,
                                control = list(), CV = FALSE, ...) {
  check_dots(...)
  call <- match.call()
  call[[1L]] <- quote(pp_optimize)
  # Check, fill in the defaults, pick the strategy, and make the result.
  tuned <- names(check_control(control, environment(), .control_names))
  for (name in tuned) assign(name, control[[name]])
  a <- optimize_arguments(x, class, index, q, !missing(q), search,
                          !missing(search) || "search" %in% tuned,
                          temperature, decay, energy, r, lambda, restarts, refine, start,
                          threads, if (!missing(cooling)) cooling, na.action)
  a$subsample <- check_subsample(control$subsample)
  prior <- fit_prior(prior, a$d)
  if (check_cv(CV, a)) return(leave_one_out(a, scale, prior, call))
  local_blas_threads(1L)
  fit <- if (a$search == "exact") fit_without_zero_columns(a, scale, call)
  if (is.null(fit)) {
    problem <- optimize_problem(a, scale)
    found <- find_projection(problem, a)
    fit <- projection_fit(found, problem, a, call)
  }
  model_fields(fit, a$d$x, prior, held_pass(a$data))
}

# The names `control` may give, the tuning arguments of pp_optimize(), and
# `subsample`, which no argument takes (R/subsample.R).
.control_names <- c("search", "temperature", "decay", "energy", "restarts", "threads",
                    "subsample")

# The tuning arguments given in `control`, a list as stats::optim() and glm()
# take, checked: each a name of `allowed` and not also given as an argument
# of the call whose frame is `frame`.
check_control <- function(control, frame, allowed) {
  if (!is.list(control) || (length(control) > 0L && is.null(names(control))))
    stop_arg("`control` must be a list of named tuning arguments.")
  unknown <- setdiff(names(control), allowed)
  if (length(unknown) > 0L)
    stop_arg(sprintf("`control` has %s; it takes %s.",
                     paste(sprintf("`%s`", unknown), collapse = ", "),
                     paste(sprintf("`%s`", allowed), collapse = ", ")))
  twice <- names(control)[vapply(names(control), function(name) {
    exists(name, frame, inherits = FALSE) && !eval(call("missing", as.name(name)), frame)
  }, logical(1))]
  if (length(twice) > 0L)
    stop_arg(sprintf("%s given both as an argument and in `control`.",
                     paste(sprintf("`%s`", twice), collapse = ", ")))
  control
}

# The arguments of pp_optimize() checked, in the order a user meets their
# errors, with the defaults that depend on others filled in (the decay and
# the restarts depend on the search the restarts run), the rows
# (prepare_rows()) as `d`.
optimize_arguments <- function(x, class, index, q, q_given, search, search_given, temperature,
                               decay, energy, r, lambda, restarts, refine, start, threads, cooling,
                               na.action) {
  index <- check_choice(index, index_names(), "index")
  r <- check_r(r)
  # q not given: the start's columns where a start is given.
  if (!q_given && !is.null(start)) {
    start_matrix <- if (inherits(start, "pp_projection")) start$projection else start
    if (!is.null(ncol(start_matrix))) q <- ncol(start_matrix)
  }
  search <- if (!search_given) {
    if (is.null(start)) default_search(index, r) else "annealing"
  } else {
    check_choice(search, c(.search_names, "exact"), "search")
  }
  if (search == "exact" && !has_exact(index, r))
    stop_arg(sprintf(paste("`search` = \"exact\" needs an index with a closed form",
                           "(%s), not \"%s\"%s."), exact_names(), index,
                     if (index == "lr") sprintf(" with r = %d", r) else ""))
  d <- prepare_rows(x, class, na.action, threads)
  q <- check_q(q, ncol(d$x))
  lambda <- check_lambda(lambda)
  temperature <- check_temperature(temperature)
  if (!is.null(cooling)) {
    warn_user("`cooling` is deprecated; use `decay`, the same factor.")
    if (is.null(decay)) decay <- cooling
  }
  stochastic <- if (search == "exact") "annealing" else search
  refine <- check_flag(refine, "refine")
  # The polished annealing of the Lr index without a closed form: many
  # shorter searches (bench/DECISIONS.md).
  many <- refine && stochastic == "annealing" && index == "lr" && r != 2L
  # So are those of a split index on data the polish by whole rows runs on
  # (the polish does the last of the climbing); the time saved goes to more
  # column-by-column starts (column_count()).
  short <- refine && stochastic == "annealing" && split_polish_applies(index, nrow(d$x))
  if (is.null(decay)) decay <- if (many) .lr_decay else if (short) .informed_split_decay else
    .default_decay[[stochastic]]
  decay <- check_decay(decay)
  energy <- check_tuning(energy, "energy")
  # Restarts not given: for a split index the first round of the adaptive
  # restarts, with rounds added up to .restart_cap (run_searches()).
  adaptive <- is.null(restarts) && is_split_index(index)
  if (is.null(restarts))
    restarts <- if (many) .lr_restarts else if (adaptive) .restart_first else .default_restarts
  restarts <- check_restarts(restarts)
  threads <- check_threads(threads)
  list(d = d, data = rows_data(d, threads), index = index, r = r, q = q, search = search,
       search_given = search_given,
       lambda = lambda, temperature = temperature, decay = decay, energy = energy,
       restarts = restarts, more = if (adaptive) .restart_cap - restarts else 0L,
       refine = refine, start = start, threads = threads)
}

# The exact fit of the columns that carry weight when some carry none (see
# zero_weight_columns()), for all of them: zero rows for the columns left
# out, which add nothing to the projected data. NULL when every column
# carries weight, or too few do for q directions.
fit_without_zero_columns <- function(a, scale, call) {
  d <- a$d
  zero <- zero_weight_columns(a$data)
  if (is.null(zero) || length(zero$keep) < a$q) return(NULL)
  warn_user(sprintf("%s.", zero$note))
  divisors <- check_scale(scale, a$data)
  kept <- d$x[, zero$keep, drop = FALSE]
  colnames(kept) <- d$vars[zero$keep]
  args <- list(kept, d$factor, index = a$index, q = a$q, temperature = a$temperature,
               decay = a$decay, energy = a$energy, r = a$r, lambda = a$lambda,
               restarts = if (a$more > 0L) NULL else a$restarts,
               scale = if (is.null(divisors)) FALSE else
                 divisors[zero$keep], refine = a$refine, threads = a$threads,
               na.action = stats::na.pass,
               control = list(subsample = if (is.finite(a$subsample)) a$subsample else FALSE))
  if (a$search_given) args$search <- a$search
  fit <- do.call(pp_optimize.default, args)
  projection <- matrix(0, ncol(d$x), a$q, dimnames = list(d$vars, colnames(fit$projection)))
  projection[zero$keep, ] <- fit$projection
  fit$projection <- projection
  fit$scale <- divisors
  fit$zero_weight <- zero$note
  fit$na.action <- d$na.action
  fit$call <- call
  fit
}

# The data of a call as every stage sees them, checked for what the index
# needs: the rows in standard units (`d`), the divisors as given and in those
# units, the class data (class_data()) with the cache of their scatter
# matrices, the index settings, the units unit_plan() picks and the start;
# rated() gives the class data in those units (made when a stage asks).
optimize_problem <- function(a, scale) {
  d <- a$d
  divisors <- check_scale(scale, a$data)
  if (is.null(divisors)) check_reach(a$data)
  start <- a$start
  if (!is.null(start)) {
    if (a$search == "exact")
      stop_arg("`start` continues a stochastic search; `search` = \"exact\" takes none.")
    start <- check_start(start, d$x, a$q, divisors, d$vars)
  }
  # Every stage works on the columns of divisors far from 1 in exactly
  # changed units, with their divisors alike: the same standardised data.
  given_divisors <- divisors
  standard <- in_divisor_units(d$x, divisors)
  d$x <- standard$x
  divisors <- standard$divisors
  # The data as they stand, and in the units unit_plan() picks (the same
  # data when its power is 2^0), each with the cache of its scatter
  # matrices, which every stage shares.
  given <- if (identical(d$x, a$data$x)) a$data else
    class_data(d$x, d$codes, d$sizes, d$vars, threads = a$data$threads)
  settings <- index_settings(a$index, a$r, a$lambda)
  plan <- unit_plan(given, settings, a$q)
  rated_cache <- if (all(plan$exponent == 0L)) given$cache else scatter_cache()
  check_rank(plan, a$q)
  if (a$index == "lr" && !is.null(plan$problem))
    stop_arg(sprintf("The %s index cannot be searched: %s.", a$index, plan$problem))
  # The penalty of the PDA index is in the units of the data, so no power of
  # two may change them: columns whose squares overflow cannot be rated.
  if (a$index == "pda" && a$lambda > 0 && is.null(divisors) &&
      nzchar(extreme_note(given)))
    stop_arg(sprintf(paste("The %s index with a penalty cannot be searched on these data as",
                           "given: its sums of squares leave the range of doubles%s; use",
                           "scale = TRUE, or give those columns smaller units."),
                     a$index, extreme_note(given)))
  # Every stage works on the data in the units unit_plan() picks, a power of
  # two times x, with the divisors scaled alike: the variables divided by
  # them, and every rating, are the same to the bit.
  rated_divisors <- if (is.null(divisors)) NULL else scaled_data(divisors, plan$exponent)
  list(d = d, divisors = divisors, given_divisors = given_divisors, given = given,
       settings = settings, plan = plan, rated_cache = rated_cache,
       rated_divisors = rated_divisors, start = start,
       rated = function() data_in_units(given, plan$exponent, rated_cache))
}

# The strategy: the separating projection where the classes separate (the
# Lr index), else the closed form where the index has one and W allows it,
# else the restarts of the stochastic search. The stage's result, with the
# search that made it as `search`.
find_projection <- function(problem, a) {
  index <- a$index; search <- a$search; plan <- problem$plan
  # Constant or dependent columns, or a within-class scatter singular at the
  # precision of the library's determinants (unit_plan()), leave the
  # determinant indices without a closed form even where the eigenproblem
  # still solves in rounding noise: its span would hold a direction without
  # variance, rated 0, and its optimum would not be attained.
  degenerate <- if (index != "lr") plan$problem
  # Classes that separate perfectly leave the Lr index without a maximum and
  # give the LDA indices their largest value, 1, at once.
  found <- if (index == "lr" || (span_index(index) && !is.null(degenerate) && search == "exact"))
    separated_stage(problem, a)
  if (!is.null(found)) search <- "exact"
  if (search == "exact" && is.null(found)) {
    if (is.null(degenerate))
      found <- exact_stage(problem$rated(), problem$settings, a$q, problem$rated_divisors,
                           keep = all(plan$exponent == 0L))
    if (is.null(found)) {
      why <- if (is.null(degenerate)) "the within-class scatter of `x` is singular" else
        if (startsWith(degenerate, "the within-class scatter")) degenerate else
          paste("the within-class scatter of `x` is singular:", degenerate)
      if (a$search_given)
        stop_arg(sprintf(paste("%s, so the %s index has no finite best projection in",
                               "closed form; use a stochastic `search`."), why, index))
      warn_user(sprintf("%s; no closed form, so the annealing search ran instead.", why))
      search <- "annealing"
    }
  }
  rows <- if (is.null(found)) subsample_rows(problem$given$codes, problem$given$sizes,
                                              a$subsample)
  if (!is.null(rows)) {
    a$search <- search
    found <- subsample_stage(problem, a, rows)
  }
  if (is.null(found))
    found <- search_stage(problem$given, plan$exponent, problem$rated_divisors,
                          problem$settings, a$q, search, tuning_of(a), a$restarts, a$refine,
                          sphere = !is.null(problem$divisors), start = problem$start,
                          cache = problem$rated_cache, more = a$more)
  if (search != "exact")
    warn_vanished(index, found$vanished, found$ratings)
  if (!is.finite(found$index))
    warn_user(sprintf(paste("The %s index of the projection found cannot be computed:",
                            "its sums or determinants leave the range of doubles."), index))
  found$search <- search
  found$degenerate <- degenerate
  found
}

# The tuning a fit records and the stages read.
tuning_of <- function(a) {
  list(temperature = a$temperature, decay = a$decay, energy = a$energy,
       r = a$r, lambda = a$lambda, threads = a$threads)
}

# Classes that separate perfectly leave the Lr index without a maximum and
# the LDA indices at their largest value, 1: no search, the projection along
# which they separate (separating_projection()), and the library's rating of
# it. NULL when they do not separate.
separated_stage <- function(problem, a) {
  separated <- separating_projection(problem$given, a$q, problem$rated_divisors, a$index)
  if (is.null(separated)) return(NULL)
  d <- problem$d
  value <- rate_quiet(scaled_data(d$x, problem$plan$exponent) %*%
                        original_coefficients(separated, problem$rated_divisors),
                      d$codes, d$sizes, a$index, a$r, a$lambda)
  q <- a$q
  lr <- a$index == "lr"
  along <- if (lr) q else 1L
  warn_user(sprintf(paste("The classes separate perfectly: along %d orthonormal direction%s",
                          "every class is constant and the class means differ, so the %s",
                          "index %s. No search ran; the projection returned is",
                          "one such, rated %s%s."), along, if (along == 1L) "" else "s",
                    index_fact(a$index, "label"),
                    if (lr) "has no maximum" else "reaches its largest value, 1",
                    format(value$value, digits = 8L),
                    if (value$vanished > 0) " (its within-class part vanished)" else ""))
  list(projection = separated, index = value$value, values = value$value,
       kept = 1L, optimum = if (lr) Inf else 1, separated = lr && value$vanished > 0)
}

# The pp_projection of a call from its stage's result.
projection_fit <- function(found, problem, a, call) {
  d <- problem$d; q <- a$q; search <- found$search
  axes <- paste0("PP", seq_len(q))
  projection <- matrix(found$projection, ncol(d$x), q, dimnames = list(d$vars, axes))
  projected <- if (!is.null(found$projected)) found$projected else
    d$x %*% original_coefficients(projection, problem$divisors)
  dimnames(projected) <- list(rownames(d$x), axes)
  informed <- if (is.null(found$informed)) 0L else found$informed
  structure(list(projection = projection, index_value = found$index,
                 index = a$index, search = search, q = q, levels = d$levels,
                 projected = projected, class = d$factor,
                 restarts = if (search == "exact") 1L else
                   if (is.null(found$restarts)) a$restarts else found$restarts,
                 restart_values = found$values, kept = found$kept,
                 optimum = if (!is.null(found$optimum)) found$optimum else
                   if (!is.null(found$degenerate)) NA_real_ else
                     optimum_value(problem$rated(), problem$settings, q, problem$rated_divisors),
                 scale = problem$given_divisors, refine = a$refine && search != "exact",
                 informed = informed,
                 informed_from = found$informed_from,
                 exact = found$exact,
                 doubt = if (has_exact(a$index, a$r)) NULL else
                   restart_doubt(found$values, fit_ceiling(d$sizes, a$index),
                                 added = if (a$more > 0L && !is.null(found$restarts))
                                   max(0L, found$restarts - a$restarts) else NA_integer_,
                                 angles = span_angles(found$projections, found$kept),
                                 informed = informed,
                                 short = a$refine && smooth_index(a$index)),
                 ceiling_stop = found$ceiling_stop,
                 separated = found$separated, subsample = found$subsample,
                 tuning = tuning_of(a), na.action = d$na.action, call = call),
            class = "pp_projection")
}
