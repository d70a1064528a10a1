# The restarts of a search, run here or as futures wherever future::plan()
# sends them, reproducible from set.seed() under every plan, and stopped
# together on an interrupt.

# The searches of one pp_optimize call. A single search runs right here on
# R's own stream, exactly as a plain call of the library would. Several run as
# futures, wherever future::plan() sends them, each on its own parallel-safe
# stream derived from R's stream at the call, so that set.seed() gives the
# same searches under every plan and with any number of workers.
#
# Threads: a search rates its candidates on the threads call_threads()
# decides (R/threads.R), the same result on any number.
#
# The searches from `informed` starts follow the first round's random
# restarts, each with a stream of its own after theirs, so the random
# restarts are the same with and without them. With an index's ceiling
# (`finish$ceiling`, the split indices) they run before them, and where one
# reaches the ceiling (at_ceiling(), on the values `rate` gives) no random
# restart runs (attribute "ceiling_stop"): the decision reads the values
# alone, and the searches that run keep their streams.
#
# Adaptive restarts: with `more` > 0, rounds of .restart_round random
# restarts are added, up to `more` in all, while the best value so far has
# not been reached by two searches (restart_doubt() on the values `rate`
# gives the searches, in field `given`, with the index's ceiling
# `finish$ceiling`). The streams of every restart
# the call may run are drawn from R's stream before the first round
# (restart_streams()): the first round's random restarts, the informed
# starts, then the added ones in order. Whether a round is added depends on
# the values alone, and a round's size on nothing else, so the result is the
# same under every plan and with any number of workers or threads. The fits
# come back in that order but with the added random restarts before the
# informed starts, as `restarts` of them in all (attribute "restarts").
#
# Progress goes to `progress`, the call's progressr progressor (see
# search_stage()), .search_steps whole steps per search, reported in parts
# while a long search runs; the steps of the restarts not added are
# reported at the end. A user interrupt is raised here once the
# searches have stopped: one caught by the library ends its search and asks
# the other restarts, through the stop file of a stop_signal(), to end
# theirs; one that reaches R while it waits for workers writes that file on
# its way out, and the workers end their searches within about a second.
# Should this R process end before the workers do (an interrupt under
# Rscript, a kill), they end theirs as soon as they see it gone.
run_searches <- function(args, restarts, finish, informed = list(), progress = NULL,
                         more = 0L, rate = NULL) {
  total <- restarts + length(informed)
  if (total == 1L && more == 0L) {
    fit <- settle(with_control(finish_search(args, finish), progress))
    if (!is.null(progress)) progress(amount = .search_steps - fit$reported)
    return(structure(list(fit), restarts = restarts))
  }
  workers <- future::nbrOfWorkers()
  if (workers > 1) args$threads <- call_threads(args$threads, workers)
  seeds <- restart_streams(total + more)
  ceiling <- if (is.null(finish$ceiling)) Inf else finish$ceiling
  round <- function(which) {
    fits <- run_futures(which, restart_search, args = args, finish = finish,
                        informed = informed, restarts = restarts, progress = progress,
                        seeds = seeds[which])
    status <- vapply(fits, `[[`, integer(1), "status")
    if (any(status == 1L)) raise_interrupt()
    for (fit in fits) settle(fit)
    if (any(status != 0L)) stop_arg("a restart was stopped before its end")
    fits
  }
  given <- function(fits) vapply(fits, `[[`, numeric(1), "given")
  # With a ceiling (a split index) the searches from the informed starts run
  # first; where one reaches it, no random restart runs: none can rate
  # higher. Each search keeps its stream, so those that run are the same as
  # when all run in one round.
  stopped <- FALSE
  if (is.finite(ceiling) && length(informed) > 0L && restarts > 0L && !is.null(rate)) {
    fits <- rate(round(restarts + seq_along(informed)))
    stopped <- any(vapply(given(fits), at_ceiling, logical(1), ceiling))
    if (!stopped) fits <- c(round(seq_len(restarts)), fits)
  } else {
    fits <- round(seq_len(total))
  }
  ran <- if (stopped) 0L else restarts
  added <- 0L
  while (added < more && !stopped) {
    fits <- rate(fits)
    if (!restart_doubt(given(fits), ceiling)$reached_once) break
    size <- min(.restart_round, more - added)
    fits <- c(fits, round(total + added + seq_len(size)))
    added <- added + size
  }
  if (!is.null(progress) && ran + added < restarts + more)
    progress(amount = .search_steps * (restarts + more - ran - added))
  random <- c(seq_len(ran), ran + length(informed) + seq_len(added))
  structure(fits[c(random, setdiff(seq_along(fits), random))],
            restarts = ran + added, ceiling_stop = if (stopped) TRUE)
}

# Runs task(i, ..., signal = ) for each i of `which` as futures, wherever
# future::plan() sends them, each on its own parallel-safe stream: `seeds`,
# one per task, or for TRUE the streams future.apply derives from R's stream
# here, before any of them runs: the same tasks under every plan and with
# any number of workers. A task begins with begin_task(), and catches an
# interrupt itself, returning it as its status. An interrupt that reaches R
# here, while it waits for the workers, writes the stop file of the call's
# stop_signal() on its way out; the tasks see it and end within about a
# second. task is the package's own and its arguments go as arguments: no
# globals to look for in its code.
run_futures <- function(which, task, ..., seeds = TRUE) {
  workers <- future::nbrOfWorkers()
  signal <- stop_signal()
  # An interrupt while the futures are still being sent to the workers of a
  # cluster plan (multisession) leaves a message half written on a socket,
  # and the next call on that plan waits for a worker that never answers.
  # Each task marks its start; when fewer than one per worker had started
  # at the interrupt, the plan's workers are replaced on the way out.
  started <- paste0(signal$file, "-started-")
  reset <- FALSE
  on.exit({
    unlink(c(signal$running, Sys.glob(paste0(started, "*"))))
    if (reset) replace_workers()
  }, add = TRUE)
  out <- withCallingHandlers(
    with_caller_generator(
      future.apply::future_lapply(which, task, ..., signal = signal,
                                  future.seed = seeds, future.packages = "quorvik",
                                  future.globals = FALSE)),
    interrupt = function(cond) {
      file.create(signal$file)
      reset <<- inherits(future::plan(), "cluster") &&
        length(Sys.glob(paste0(started, "*"))) < min(length(which), workers)
    })
  unlink(signal$file)
  out
}

# The stop signal of run_futures() as task i sees it where it runs, its
# start marked; NULL when the call was asked to stop before the task began.
begin_task <- function(signal, i) {
  signal <- watched_signal(signal)
  if (stop_requested(signal)) return(NULL)
  file.create(paste0(signal$file, "-started-", i))
  signal
}

# The streams of `count` restarts, drawn from R's stream as future.apply
# draws those of its elements (future.seed = TRUE): one L'Ecuyer-CMRG seed
# made from R's stream, R's stream then advanced by one draw, and the
# restarts' streams the sub-streams of that seed's successive streams. The
# first k streams are the same whatever the count.
restart_streams <- function(count) {
  with_caller_generator({
    env <- globalenv()
    caller <- get(".Random.seed", envir = env)
    if (RNGkind()[1L] != "L'Ecuyer-CMRG") {
      RNGkind("L'Ecuyer-CMRG")
      seed <- get(".Random.seed", envir = env)
      assign(".Random.seed", caller, envir = env)
    } else {
      seed <- caller
    }
    sample.int(1L, 1L)
    streams <- vector("list", count)
    for (i in seq_len(count)) {
      streams[[i]] <- parallel::nextRNGSubStream(seed)
      seed <- parallel::nextRNGStream(seed)
    }
    streams
  })
}

# New workers for the current cluster plan: the plan set again, after the
# old workers are shut down. Those still searching see the stop file and end.
replace_workers <- function() {
  strategy <- future::plan("list")
  tryCatch(future::plan(strategy, .cleanup = TRUE), error = function(e) NULL)
  invisible()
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

# One restart, on whichever R process the plan chose: a random restart, or
# for i of restarts + 1 to restarts + length(informed) a search from an
# informed start. An interrupt
# caught by the library is not raised on a worker (the worker would never
# answer); it is returned as the status, and the stop file tells the other
# restarts. On a worker too, R's BLAS runs on one thread (local_blas_threads()).
restart_search <- function(i, args, finish, informed = list(), restarts = i,
                           progress = NULL, signal = NULL) {
  if (!is.null(signal)) {
    signal <- begin_task(signal, i)
    if (is.null(signal)) return(list(status = 2L))
  }
  if (i > restarts && i <= restarts + length(informed)) {
    args$start <- informed[[i - restarts]]
    if (identical(args$start, "columns")) {
      # (its searches move no progress bar: the search from it does)
      made <- with_blas_threads(1L, with_control(column_start(args, finish$index,
                                                              finish$ceiling), NULL, signal))
      if (made$status != 0L) {
        if (!is.null(signal)) file.create(signal$file)
        return(made["status"])
      }
      args$start <- made$start
    }
    args$temperature <- min(args$temperature, .informed_temperature)
    if (split_polish_applies(finish$index, nrow(args$x)))
      args$decay <- min(args$decay, .informed_split_decay)
    finish$informed <- TRUE
  }
  fit <- with_blas_threads(1L, with_control(finish_search(args, finish), progress, signal))
  # An interrupt, or an error R raised during the search (a time limit),
  # ends the other restarts too.
  if (fit$status != 0L && !is.null(signal)) file.create(signal$file)
  if (fit$status == 0L && !is.null(progress)) progress(amount = .search_steps - fit$reported)
  fit
}
