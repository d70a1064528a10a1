# The threads a call's searches and ratings run on, decided here alone. The
# library rates on at most .max_threads threads: a search takes one candidate
# in a few, and the ratings after a taken one are made again, so more lanes
# mostly rate in vain. A search on data of fewer than 1000 numbers runs on
# one (they are rated faster than threads can be handed work), and a split
# rating on no more threads than columns. The result is the same on any
# number of threads.
.max_threads <- 8L

# The count a call asks for: NULL (decided where the work runs, by
# search_threads()) or a whole number from 1 to 256, taken as .max_threads,
# with a message, when it is more.
check_threads <- function(threads) {
  if (is.null(threads)) return(NULL)
  if (!is_whole(threads) || threads < 1 || threads > 256)
    stop_arg("`threads` must be a whole number from 1 to 256, or NULL for the default.")
  if (threads > .max_threads) {
    message(sprintf(
      "`threads` = %d: a search or rating runs on at most %d threads, so %d are used.",
      as.integer(threads), .max_threads, .max_threads))
    threads <- .max_threads
  }
  as.integer(threads)
}

# The count the work runs on, where it runs: the checked count; for NULL
# parallelly::availableCores() there (it respects options(mc.cores) and the
# limits of the machine, and it is 1 inside a future worker), at most
# .max_threads; one for each restart on a plan of several workers, so that
# the workers do not oversubscribe the machine.
search_threads <- function(threads, workers = 1L) {
  if (workers > 1) return(1L)
  if (is.null(threads)) threads <- min(parallelly::availableCores(), .max_threads)
  as.integer(threads)
}
