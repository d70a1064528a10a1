# The R layer's calls into the library, all of them here: its .Call entries
# (src/init.cpp), each on checked arguments. The entries check the types and
# lengths of what they get and read their settings by name from a named list,
# so a wrong argument is an error naming it, never a crash; the wrappers here
# give them the storage modes they read. Through .Call the library reads the
# data matrix itself rather than the copy .C would make.

# The settings the entries read as integers; all others are doubles.
.integer_settings <- c("index", "search", "q", "r", "threads", "budget", "scatter")

# A named list of settings in the storage modes the entries read; a NULL
# setting stays NULL.
native_settings <- function(settings) {
  for (name in names(settings)) {
    value <- settings[[name]]
    if (!is.null(value))
      settings[[name]] <- if (name %in% .integer_settings) as.integer(value) else as.double(value)
  }
  settings
}

native_data <- function(x) {
  if (!is.double(x)) storage.mode(x) <- "double"
  x
}

# The most threads the library runs a search or a split rating on.
native_max_threads <- function() .Call(C_quorvik_max_threads_call)

# The cores free for a call's threads now: the cores the process may run on
# less the threads of other work ready to run, from 0 up.
native_free_cores <- function() .Call(C_quorvik_free_cores_call)

# The thread count of R's BLAS: `threads` >= 1 sets it and returns the count
# before, 0 only returns it; 0 where the count cannot be set.
native_blas_threads <- function(threads = 0L) {
  .Call(C_quorvik_blas_threads_call, list(threads = as.integer(threads)))
}

# One rating of x (n x p) with group codes 1..g, as the library rates in the
# R layer's searches; list(value, status, counts), counts being the ratings
# whose denominator vanished and all ratings. The split indices rate their
# columns on `threads` threads where the library finds that useful.
native_rate <- function(x, codes, sizes, index, r, lambda, threads = 1L) {
  .Call(C_quorvik_rate_call, native_data(x), as.integer(codes), as.integer(sizes),
        native_settings(list(index = index_code(index), r = r, lambda = lambda,
                             threads = threads)))
}

# The class pass of x (n x p) with group codes 1..g, under the library's
# control: each column's minimum and maximum, the class sums (g x p), the
# squares about the column means, the largest deviation from a class mean,
# and the within-class scatter summed over the classes, plain and each
# class's divided by its size (left out without `scatter`); of x times 2^pre
# per column for `pre`. The same bits on any number of threads.
native_pass <- function(x, codes, sizes, pre = NULL, threads = 1L, scatter = TRUE) {
  settle(with_control(.Call(C_quorvik_pass_call, native_data(x), as.integer(codes),
                            as.integer(sizes), if (!is.null(pre)) as.integer(pre),
                            native_settings(list(threads = threads,
                                                 scatter = as.integer(scatter))))))
}

# One native search on checked arguments, through the internal search entry
# under the library's control (see R/control.R). R's generator drives the
# random start (none with a start given) and the candidates; the annealing's
# own generator is seeded from R's stream, so set.seed() reproduces every
# search. Without a start the result and the random numbers drawn are those
# of optimize1, optimize2 or optimize3, except that the split indices rate
# only the cuts between distinct projected values (?pp_index). Returns the
# index and projection, the status and the counts of ratings whose
# denominator vanished and of all ratings.
search_native <- function(x, codes, sizes, method, q, search, temperature,
                          decay, energy, r, lambda, start = NULL, threads = 1L) {
  threads <- call_threads(threads)
  seed <- if (search == "annealing") annealing_seed()
  # The garbage of an earlier restart's polish goes before the search.
  release_memory(x, full = FALSE)
  out <- .Call(C_quorvik_search_call, native_data(x), as.integer(codes), as.integer(sizes),
               if (!is.null(start)) as.double(start),
               native_settings(list(index = method, search = match(search, .search_names),
                                    q = q, r = r, lambda = lambda, decay = decay,
                                    temperature = temperature, energy = energy,
                                    threads = threads, seed = seed)))
  list(index = out$index, projection = out$projection, status = out$status,
       vanished = out$counts[1L], ratings = out$counts[2L])
}

# A seed for the annealing's own generator drawn from R's stream; whole
# numbers below 2^24 pass through its single-precision seed unchanged.
annealing_seed <- function() floor(stats::runif(1L) * 2^24)

# The library's polish of `projection` (p x q) on x: settings, a named list
# of what quorvik_polish_call reads (index, q, r, lambda, budget, and value,
# NA to have the projection rated first). Returns list(projection, index,
# ratings, status, counts).
native_polish <- function(x, codes, sizes, projection, settings) {
  .Call(C_quorvik_polish_call, native_data(x), as.integer(codes), as.integer(sizes),
        as.double(projection), native_settings(settings))
}
