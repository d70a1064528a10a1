# Long native calls under the user's control. The library's internal entries
# (quorvik_search, quorvik_rate) poll for a user interrupt every few
# milliseconds of work and, about every half second, call native_report()
# below with the share of the work done. They count the ratings whose
# denominator vanished instead of writing "ZERO VARIANCE" to the console,
# and end with a status:
#   0 done; 1 interrupted by the user; 2 stopped by native_report.
# An interrupted call has returned its scratch and saved R's generator state
# before R raises the interrupt here.

# What native_report works with during one native call: the progressr
# progressor of the call, the share of the current search already reported
# to it, a file whose existence asks the search to stop (restarts on
# workers), and an error raised while reporting, to be raised again once the
# native call has returned.
.control <- new.env(parent = emptyenv())
.control$progress <- NULL
.control$reported <- 0
.control$stop_file <- NULL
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

report_share <- function(fraction) {
  gain <- fraction - .control$reported
  if (!is.null(.control$progress) && gain > 0) {
    .control$progress(amount = gain)
    .control$reported <- fraction
  }
}

stop_requested <- function() {
  !is.null(.control$stop_file) && file.exists(.control$stop_file)
}

# Runs one native call (code) with the report state set for it, and puts the
# state of any enclosing call back afterwards. Returns the call's value with
# the share reported and any reporting error attached.
with_control <- function(code, progress = NULL, stop_file = NULL) {
  # The four fields one by one: the polish makes this call for every rating,
  # and mget(ls()) with list2env() cost it about twice as much.
  old_progress <- .control$progress; old_reported <- .control$reported
  old_stop_file <- .control$stop_file; old_error <- .control$error
  on.exit({
    .control$progress <- old_progress; .control$reported <- old_reported
    .control$stop_file <- old_stop_file; .control$error <- old_error
  })
  .control$progress <- progress
  .control$reported <- 0
  .control$stop_file <- stop_file
  .control$error <- NULL
  out <- code
  out$reported <- .control$reported
  out$error <- .control$error
  out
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
.vanished_meaning <- c(
  lda = "the total scatter of the projected data was singular (determinant below 1e-8)",
  lda_scaled = "the scaled total scatter of the projected data was singular (determinant below 1e-8)",
  pda = "the penalised total scatter of the projected data was singular (determinant below 1e-8)",
  lr = "the within-class part of the projected data was below 1e-8 (every class nearly constant)")

.index_labels <- c(lda = "LDA", lda_scaled = "scaled LDA", lr = "Lr", pda = "PDA",
                   gini = "Gini", entropy = "entropy")

warn_vanished <- function(index, vanished, ratings) {
  if (vanished <= 0) return(invisible(FALSE))
  meaning <- .vanished_meaning[[index]]
  label <- .index_labels[[index]]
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
  warning(msg, call. = FALSE)
  invisible(TRUE)
}
