# The threads a call's searches and ratings run on, decided by call_threads()
# alone, within these caps:
# - at most the library's own cap, native_max_threads(): a search takes one
#   candidate in a few, and the ratings after a taken one are made again, so
#   more lanes mostly rate in vain; a count asked for above it is taken as
#   the cap, with a message;
# - for NULL, parallelly::availableCores() where the work runs (it respects
#   options(mc.cores) and the limits of the machine, and it is 1 inside a
#   future worker), and no more than the cores free at the time of each
#   search, native_free_cores(), with one at least: on a machine whose cores
#   other work keeps busy, threads would only take turns on the cores with
#   it and each other (bench/threads.R);
# - one for each restart on a plan of several workers, so that the workers do
#   not oversubscribe the machine;
# - and, in the library itself, a search on data of fewer than 1000 numbers
#   on one (they are rated faster than threads can be handed work), a split
#   rating on no more threads than columns.
# The cap is the library's, read from it, since the library holds every
# count to it whatever it is given. The result is the same on any number of
# threads.
# `free` is read only for NULL.
call_threads <- function(threads, workers = 1L, free = native_free_cores()) {
  if (workers > 1) return(1L)
  most <- native_max_threads()
  if (is.null(threads)) return(max(1L, min(available_cores(), most, free)))
  if (threads > most) {
    message(sprintf(
      "`threads` = %d: a search or rating runs on at most %d threads, so %d are used.",
      as.integer(threads), most, most))
    threads <- most
  }
  as.integer(threads)
}

# parallelly::availableCores() by its methods but "nproc", which starts a
# program at each call (on a busy machine a wait of tens of milliseconds,
# and a call decides its threads at every search and polish); the cores the
# process may run on, which that program reads, bound native_free_cores()
# already.
available_cores <- function() {
  methods <- eval(formals(parallelly::availableCores)$methods, asNamespace("parallelly"))
  as.integer(parallelly::availableCores(methods = setdiff(methods, "nproc")))
}

# The count a call asks for: NULL (decided where the work runs) or a whole
# number from 1 to 256, held to the library's cap with a message right away
# (call_threads()).
check_threads <- function(threads) {
  if (is.null(threads)) return(NULL)
  if (!is_whole(threads) || threads < 1 || threads > 256)
    stop_arg("`threads` must be a whole number from 1 to 256, or NULL for the default.")
  call_threads(threads)
}
