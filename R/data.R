# What a search or a rating works on, as two objects: the data (the matrix,
# the class codes 1..g, the class sizes, the column names, the cache of
# their class pass and the threads it runs on) and the settings of the index (its name, the power
# r of the Lr index and the penalty lambda of the PDA index).

class_data <- function(x, codes, sizes, vars = colnames(x), cache = scatter_cache(),
                       threads = 1L) {
  list(x = x, codes = codes, sizes = sizes, vars = vars, cache = cache, threads = threads)
}

# The class data of checked rows (prepare_rows()), their class pass on
# `threads` threads (a call's own count) where the data are large enough
# for threads to pay; the pass the checks made already where they made one.
rows_data <- function(d, threads = 1L) {
  threads <- if (length(d$x) < .pass_threaded_length) 1L else call_threads(threads)
  class_data(d$x, d$codes, d$sizes, d$vars,
             cache = if (is.null(d$cache)) scatter_cache() else d$cache, threads = threads)
}


# The same data times 2^exponent, with the cache of those (the data's own
# for 2^0, which leaves them as they are).
data_in_units <- function(data, exponent, cache = scatter_cache()) {
  if (all(exponent == 0L)) return(data)
  class_data(scaled_data(data$x, exponent), data$codes, data$sizes, data$vars, cache,
             data$threads)
}

index_settings <- function(index, r = 1L, lambda = 0.1) {
  list(index = index, r = r, lambda = lambda)
}

# Collects R's garbage once a matrix of the size of `x` has become garbage,
# when x is large: R would collect it only once its heap had grown by about
# as much again, so that the garbage of one stage would add to what the next
# one holds. On smaller data that costs more time than the memory is worth.
release_memory <- function(x, full = TRUE) {
  if (length(x) >= .release_length) invisible(gc(verbose = FALSE, full = full))
}

.release_length <- 2^21

# The garbage of one of many steps that each leave a little (a block of the
# span of wide data, a class-parting regression), collected after the step
# when the data are of 2 MB or more: R would collect it only once its heap
# had grown by several times the data. On smaller data the collections cost
# more time than the memory is worth.
release_step <- function(x) {
  if (length(x) >= .release_step_length) invisible(gc(full = FALSE, verbose = FALSE))
}

.release_step_length <- 2^18
