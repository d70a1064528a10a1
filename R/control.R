# Long native calls under the user's control. The library's internal entries
# (quorvik_search, quorvik_rate; their calls are in R/native.R) poll for a
# user interrupt every few milliseconds of work and, about every half second,
# call native_report() below with the share of the work done. They count the
# ratings whose denominator vanished instead of writing "ZERO VARIANCE" to
# the console, and end with a status:
#   0 done; 1 interrupted by the user; 2 stopped by native_report.
# An interrupted call has returned its scratch and saved R's generator state
# before R raises the interrupt here.

# What native_report works with during one native call, or during a stage
# of R code with native calls within: the progressr progressor of the call,
# the whole steps of it this stage has (`steps`) and has reported
# (`reported`), the steps a native search's share of work done maps onto
# (`span`), what asks the search to stop (`stop`, a stop_signal() as a
# restart sees it), and an error raised while reporting or by R's own checks
# (a time limit), to be raised again once the native call has returned.
.control <- new.env(parent = emptyenv())
.control$progress <- NULL
.control$steps <- 0L
.control$reported <- 0L
.control$span <- c(0L, 0L)
.control$last <- 0
.control$stop <- NULL
.control$error <- NULL

# Called by the library, on the main thread, during a long search or rating.
# Its own interrupts and errors end the native call with a status instead of
# unwinding through it.
native_report <- function(fraction) {
  tryCatch({
    report_share(fraction)
    if (stop_requested()) 2L else 0L
  }, interrupt = function(cond) 1L,
  error = function(e) {
    .control$error <- e
    2L
  })
}

# Progress goes to progressr in whole steps, .search_steps for each search,
# since its handlers draw whole steps only: a search's share of work done
# moves the bar by the steps of its span it has reached. Where the share
# stands still for .tick_seconds (the annealing's share creeps once it has
# cooled), or in R code whose share is unknown, a tick moves it instead.
.search_steps <- 10000L
.tick_seconds <- 1

report_share <- function(fraction) {
  span <- .control$span
  if (!advance_to(span[1L] + floor(fraction * (span[2L] - span[1L])))) progress_tick()
}

# Reports the steps of the stage up to `step`, none beyond its steps;
# whether it reported any.
advance_to <- function(step) {
  gain <- as.integer(min(step, .control$steps)) - .control$reported
  if (is.null(.control$progress) || gain <= 0L) return(FALSE)
  .control$progress(amount = gain)
  .control$reported <- .control$reported + gain
  .control$last <- proc.time()[[3L]]
  TRUE
}

# The steps a stage's next part may take: a native search's share maps onto
# from..to, and ticks come closer to `to`.
progress_span <- function(from, to) {
  .control$span <- as.integer(c(from, to))
}

# A step of work whose share is unknown (a rating in a loop, a regression of
# the starts): once .tick_seconds have passed since the bar last moved, a
# 64th of the steps left to the end of the span, at least one, so that the
# bar moves while the work runs and never passes the span.
progress_tick <- function() {
  if (is.null(.control$progress) || proc.time()[[3L]] - .control$last < .tick_seconds)
    return(invisible(FALSE))
  left <- .control$span[2L] - .control$reported
  invisible(left > 0L && advance_to(.control$reported + max(1L, left %/% 64L)))
}

# What tells the restarts of a call to end their searches, wherever the plan
# runs them: a stop file, written on an interrupt; a file that exists while
# the caller waits for them, gone when the caller's R ends (its temporary
# directory goes with it); and the caller's process, for an end so abrupt
# that R removes nothing. A restart watches what it can see from where it
# runs (watched_signal()). A call made within another's task (the restarts
# of a fold of pp_cv()) stops with the enclosing call too: its signal holds
# the enclosing one as `parent`.
stop_signal <- function(parent = .control$stop) {
  file <- tempfile("quorvik-stop-")
  running <- paste0(file, "-running")
  file.create(running)
  list(file = file, running = running, pid = Sys.getpid(),
       node = Sys.info()[["nodename"]], parent = parent)
}

# The stop signal as a restart watches it: the running file only if it
# sees it, the process only on the caller's machine.
watched_signal <- function(signal) {
  if (is.null(signal)) return(NULL)
  signal$running_seen <- file.exists(signal$running)
  signal$same_node <- .Platform$OS.type == "unix" &&
    identical(signal$node, Sys.info()[["nodename"]])
  signal$parent <- watched_signal(signal$parent)
  signal
}

stop_requested <- function(s = .control$stop) {
  !is.null(s) && (file.exists(s$file) || (isTRUE(s$running_seen) && !file.exists(s$running)) ||
                    (isTRUE(s$same_node) && !process_alive(s$pid)) ||
                    stop_requested(s$parent))
}

# Whether the process pid runs: signal 0 tests that it exists, and a process
# that has ended but is not yet reaped (state Z) counts as ended.
process_alive <- function(pid) {
  if (!isTRUE(tools::pskill(pid, 0L))) return(FALSE)
  stat <- suppressWarnings(tryCatch(readLines(file.path("/proc", pid, "stat"), n = 1L),
                                    error = function(e) character()))
  !length(stat) || !grepl("^[0-9]+ \\(.*\\) Z", stat)
}

# Runs code (one native call, or a stage of R code that makes native calls)
# with the report state set for it, and puts the state of any enclosing call
# back afterwards. A call within another (a rating in a polish) reports no
# progress of its own but stops with the enclosing one. Returns the value of
# code, a list, with the steps reported and any reporting error attached.
with_control <- function(code, progress = NULL, stop = .control$stop,
                         steps = .search_steps) {
  # The fields one by one: the polish makes this call for every rating, and
  # mget(ls()) with list2env() cost it about twice as much.
  old_progress <- .control$progress; old_steps <- .control$steps
  old_reported <- .control$reported; old_span <- .control$span
  old_stop <- .control$stop; old_error <- .control$error
  on.exit({
    .control$progress <- old_progress; .control$steps <- old_steps
    .control$reported <- old_reported; .control$span <- old_span
    .control$stop <- old_stop; .control$error <- old_error
  })
  .control$progress <- progress
  .control$steps <- steps
  .control$reported <- 0L
  .control$span <- c(0L, steps)
  .control$stop <- stop
  .control$error <- NULL
  .control$last <- proc.time()[[3L]]
  out <- code
  out$reported <- .control$reported
  out$error <- .control$error
  out
}

# Holds R's BLAS to at most `threads` threads until the frame `frame` ends
# (normally, by an error or an interrupt), and sets back the count it had
# then. The calls hold it to one thread: the matrix products of their R-level
# stages then use no CPU beyond the `threads` of the library's own stages,
# and round alike on every machine and under any load (a threaded BLAS
# splits some products by its thread count, and the last bits of a
# projection changed with it). With a BLAS whose count cannot be set (R's
# own, single-threaded) nothing changes. Call it on the main thread.
local_blas_threads <- function(threads, frame = parent.frame()) {
  old <- native_blas_threads()
  if (old > threads) {
    do.call(on.exit, list(as.call(list(native_blas_threads, old)), add = TRUE), envir = frame)
    native_blas_threads(threads)
  }
  invisible(old)
}

with_blas_threads <- function(threads, code) {
  local_blas_threads(threads)
  code
}

# The condition R signals for a user interrupt, raised for an interrupt the
# library caught: tryCatch(..., interrupt = ) and withCallingHandlers() see
# it as they see any Ctrl-C. Without a handler, R goes back to the top level
# as after any interrupt.
raise_interrupt <- function() {
  signalCondition(structure(list(), class = c("interrupt", "condition")))
  invokeRestart("abort")
}

# Acts on the status of a native call made in this R session: the user's
# interrupt is raised again, an error of the progress report is raised.
settle <- function(out) {
  if (identical(out$status, 1L)) raise_interrupt()
  if (!is.null(out$error)) stop(out$error)
  invisible(out)
}

# One warning for the ratings of a search call whose denominator vanished,
# naming the index, the count and what it does to the result (pp_index says
# it through index_na()).
warn_vanished <- function(index, vanished, ratings) {
  if (vanished <= 0) return(invisible(FALSE))
  meaning <- index_fact(index, "vanished")
  label <- index_fact(index, "label")
  msg <- if (vanished >= ratings) {
    sprintf(paste("All %s ratings of the %s index had a vanished denominator: %s.",
                  "Every projection was rated 0, so the search had nothing to go by",
                  "and its result is no better than a random projection."),
            format(ratings, big.mark = ","), label, meaning)
  } else {
    sprintf(paste("%s of %s ratings of the %s index had a vanished denominator: %s.",
                  "Those projections were rated 0, as low as the index goes, which",
                  "steers the search away from them."),
            format(vanished, big.mark = ","), format(ratings, big.mark = ","), label,
            meaning)
  }
  warn_user(msg)
  invisible(TRUE)
}
