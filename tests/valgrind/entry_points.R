# Calls every .C entry point of quorvik, and the R layer's .Call entries, on
# small data, for a run under valgrind memcheck (scripts/valgrind.sh): each
# index on ordinary data, with a group-id table that is looked up, on data
# with no spread (the "ZERO VARIANCE" report) and on arguments outside the
# contract; each search with every method code on a short schedule and on
# arguments it must turn away; orthonormal and iszero on ordinary and empty
# shapes; the .Call entries on good arguments and on those they refuse. The
# results are checked as well, so a wrong answer fails the run like a memory
# error.
library(quorvik)

native <- function(name, ...) .C(name, ..., PACKAGE = "quorvik")
expect <- function(ok, what) if (!isTRUE(ok)) stop(what, call. = FALSE)
# The R layer's entries, their settings a named list.
search_call <- function(x, codes, sizes, start, ...) {
  .Call(quorvik:::C_quorvik_search_call, x, codes, sizes, start, list(...))
}
rate_call <- function(x, codes, sizes, ...) {
  .Call(quorvik:::C_quorvik_rate_call, x, codes, sizes, list(...))
}
# Seeds the library's own generator (the annealing's) as the search entry
# does.
seed_annealing <- function(seed) {
  invisible(.Call(quorvik:::C_quorvik_seed_call, list(seed = as.double(seed))))
}

n <- 8L; p <- 3L; g <- 2L
x <- matrix(c(1.0, 1.3, 0.7, 1.1, 3.2, 2.9, 3.4, 3.1,
              0.2, -0.4, 0.5, 0.1, 0.3, -0.2, 0.6, 0.0,
              5.0, 4.1, 4.4, 5.3, 4.9, 4.2, 5.5, 4.6), n, p)
codes <- c(1L, 1L, 1L, 1L, 2L, 2L, 2L, 2L)
sizes <- c(4L, 4L)
looked_up <- c(7L, 7L, 7L, 7L, -3L, -3L, -3L, -3L)  # labels found in the table c(7, -3)
# No spread in one column: the 1 x 1 scatter is 0, the indices give 0, and
# all but PDA report "ZERO VARIANCE". (With several flat columns the
# determinant is 0 / 0, NaN, which is not below the threshold.)
flat <- rep(2.5, n)

table_index <- function(name, n, p, g, x, labels, ids, sizes, extra = list()) {
  args <- c(list(name, as.integer(n), as.integer(p), as.integer(g), as.double(x),
                 as.integer(labels), as.integer(ids), as.integer(sizes), value = 0), extra)
  do.call(native, args)$value
}
extras <- list(discriminant1 = list(), discriminant2 = list(),
               discriminant3 = list(2L), pda = list(0.2))

for (name in names(extras)) {
  e <- extras[[name]]
  v <- table_index(name, n, p, g, x, codes, 1:2, sizes, e)
  expect(is.finite(v) && v > 0, paste(name, "on separated groups"))
  expect(identical(table_index(name, n, p, g, x, looked_up, c(7L, -3L), sizes, e), v),
         paste(name, "with a looked-up table"))
  said <- capture.output(v <- table_index(name, n, 1L, g, flat, codes, 1:2, sizes, e))
  # (PDA's penalised total scatter, n lambda, is no vanished denominator.)
  expect(identical(v, 0) &&
           identical(said, if (name == "pda") character(0) else "ZERO VARIANCE"),
         paste(name, "on data without spread: 0, and the line on R's console"))
  # Outside the contract: a label missing from the table, a copied label
  # above g, g of 0, n of 0 (the Lr index gives 0 there), p of -1.
  expect(is.nan(table_index(name, n, p, g, x, replace(looked_up, 3, 99L), c(7L, -3L), sizes, e)),
         paste(name, "with a label missing from the table"))
  expect(is.nan(table_index(name, n, p, g, x, replace(codes, 5, 3L), 1:2, sizes, e)),
         paste(name, "with a copied label above g"))
  expect(is.nan(table_index(name, n, p, 0L, x, codes, 1L, 1L, e)), paste(name, "with g of 0"))
  empty <- table_index(name, 0L, p, g, 0, 1L, 1:2, c(0L, 0L), e)
  expect(if (name == "discriminant3") identical(empty, 0) else is.nan(empty),
         paste(name, "with n of 0"))
  expect(is.nan(table_index(name, n, -1L, g, 0, codes, 1:2, sizes, e)), paste(name, "with p of -1"))
}

split_rating <- function(name, n, q, g, x, codes, sizes) {
  native(name, as.integer(n), as.integer(q), as.integer(g), as.double(x),
         as.integer(codes), as.integer(sizes), value = 0)$value
}
for (name in c("cartgini", "cartentropy")) {
  v <- split_rating(name, n, p, g, x, codes, sizes)
  expect(is.finite(v), paste(name, "on separated groups"))
  expect(is.finite(split_rating(name, n, 1L, g, flat, codes, sizes)), paste(name, "on flat data"))
  expect(identical(split_rating(name, n, 0L, g, 0, codes, sizes), 1), paste(name, "with q of 0"))
  expect(is.nan(split_rating(name, n, p, g, x, replace(codes, 2, 3L), sizes)),
         paste(name, "with a code above g"))
  expect(is.nan(split_rating(name, n, p, g, x, replace(codes, 2, 0L), sizes)),
         paste(name, "with a code of 0"))
  expect(is.nan(split_rating(name, 0L, p, g, 0, 1L, sizes)), paste(name, "with n of 0"))
  expect(is.nan(split_rating(name, n, p, 0L, x, codes, 1L)), paste(name, "with g of 0"))
}

# The searches: every method code (and one that selects no index) on short
# schedules, then arguments each search must turn away.
index_of <- c("discriminant1", "discriminant2", "discriminant3", "cartgini",
              "cartentropy", "pda")
search <- function(name, method, q, n = 8L, p = 3L, g = 2L, xx = x, labels = codes,
                   ids = 1:2, sz = sizes, temperature = 0.1, cooling = 0.5) {
  args <- list(name, as.integer(n), as.integer(p), as.integer(g), as.double(xx),
               as.integer(labels), as.integer(ids), as.integer(sz), as.integer(method),
               cooling = as.double(cooling), temperature = as.double(temperature),
               as.integer(q), index = 0, projection = double(max(1L, p * q)))
  tail <- if (name == "optimize2") list(energy = 1e300, 2L, 0.2) else list(2L, 0.2)
  do.call(native, c(args, tail))
}
set.seed(17)
seed_annealing(12345)
for (name in c("optimize1", "optimize2", "optimize3")) {
  temperature <- if (name == "optimize2") 0.005 else 0.1
  cooling <- if (name == "optimize2") 0.1 else 0.5
  for (method in c(1:6, 0L)) {
    for (q in 1:2) {
      out <- search(name, method, q, temperature = temperature, cooling = cooling)
      a <- matrix(out$projection, p, q)
      expect(all(is.finite(a)) && max(abs(crossprod(a) - diag(q))) < 1e-5,
             paste(name, "method", method, "q", q, ": projection not orthonormal"))
      if (method %in% 1:6) {
        y <- x %*% a
        e <- switch(method, list(), list(), list(2L), NULL, NULL, list(0.2))
        v <- if (method %in% 4:5) split_rating(index_of[method], n, q, g, y, codes, sizes)
             else table_index(index_of[method], n, q, g, y, codes, 1:2, sizes, e)
        expect(isTRUE(all.equal(v, out$index, tolerance = 1e-7)),
               paste(name, "method", method, "q", q, ": index is not the projection's"))
      } else {
        expect(identical(out$index, 0), paste(name, "with no index"))
      }
    }
  }
  out <- search(name, 1L, 1L, xx = rep(flat, p), temperature = temperature, cooling = cooling)
  expect(identical(out$index, 0), paste(name, "on data without spread"))

  seed_before <- .Random.seed
  rejected <- list(
    list(q = 4L), list(q = 0L), list(q = 1L, n = 0L, xx = 0, labels = 1L),
    list(q = 1L, g = 0L, ids = 1L, sz = 1L), list(q = 1L, p = 0L, xx = 0),
    list(q = 2L, labels = replace(looked_up, 1, 5L), ids = c(7L, -3L)),
    list(q = 1L, labels = replace(codes, 8, -1L)))
  for (r in rejected) {
    out <- do.call(search, c(list(name, 1L), r))
    # The projection is NaN where the counts give it elements; the one
    # element an empty projection is passed as stays untouched.
    pq <- (if (is.null(r$p)) p else r$p) * r$q
    expect(is.nan(out$index) &&
             if (pq > 0) all(is.nan(out$projection)) else identical(out$projection, 0),
           paste(name, "did not turn away", paste(names(r), r, collapse = " ")))
  }
  expect(identical(.Random.seed, seed_before), paste(name, "drew for arguments it turned away"))
}

# The internal search entry: with has_start 0 every search is its optimizer,
# bit for bit, under the R layer's control or not and on any number of
# threads; with a start it continues from it; outside its contract NaN.
entry <- function(search, method, q, start = NULL, has_start = 0L, controlled = 0L,
                  threads = 1L) {
  native("quorvik_search", n, p, g, as.double(x), codes, sizes, as.integer(method),
         as.integer(search), 0.5, 0.1, 1e300, as.integer(q), 2L, 0.2,
         if (is.null(start)) double(p * q) else as.double(start), as.integer(has_start),
         index = 0, projection = double(p * q), status = 0L, counts = double(2),
         as.integer(controlled), as.integer(threads))
}
for (k in 1:3) {
  name <- c("optimize1", "optimize2", "optimize3")[k]
  for (method in c(1:6, 0L)) {
    set.seed(5); seed_annealing(99)
    a <- search(name, method, 2L, temperature = 0.1, cooling = 0.5)
    for (controlled in 0:1) for (threads in c(1L, 3L)) {
      set.seed(5); seed_annealing(99)
      b <- entry(k, method, 2L, controlled = controlled, threads = threads)
      expect(identical(a$index, b$index) && identical(a$projection, b$projection),
             paste("quorvik_search", k, "method", method, "controlled", controlled,
                   "threads", threads, "differs from", name))
    }
  }
  started <- entry(k, 1L, 2L, start = diag(p)[, 1:2], has_start = 1L)
  expect(is.finite(started$index), paste("quorvik_search", k, "from a start"))
}
seed_before <- .Random.seed
for (bad in list(list(4L, 0L, 2L), list(1L, 2L, 2L), list(1L, 0L, 4L)))
  expect(is.nan(entry(bad[[1]], 1L, bad[[3]], has_start = bad[[2]])$index),
         "quorvik_search did not turn away bad arguments")
expect(identical(.Random.seed, seed_before), "quorvik_search drew for arguments it turned away")

# The R layer's search entry through .Call: the same search as through .C,
# with the annealing on threads drawing ahead below its temperature floor
# (R's generator saved and set back), and arguments of the wrong type or
# length refused before anything runs.
# Data of 1200 numbers, so that the search uses the threads it is given.
set.seed(6)
call_x <- matrix(rnorm(400 * 3), 400) + rep(c(0, 1.5), each = 200)
call_codes <- rep(1:2, each = 200L)
call_entry <- function(threads) {
  set.seed(5)
  out <- search_call(call_x, call_codes, c(200L, 200L), NULL, index = 3L, search = 2L,
                     q = 2L, r = 1L, lambda = 0.2, decay = 0.9, temperature = 0.05,
                     energy = 0.001, threads = as.integer(threads), seed = 99)
  list(out = out, seed = .Random.seed)
}
one <- call_entry(1L)
expect(identical(call_entry(3L), one), "quorvik_search_call differs on 3 threads")
expect(is.finite(one$out$index) && one$out$status == 0L, "quorvik_search_call ran")
# The seed given to the entry is the seed quorvik_search would have run on.
set.seed(5); seed_annealing(99)
direct <- native("quorvik_search", 400L, 3L, 2L, call_x, call_codes, c(200L, 200L), 3L, 2L,
                 0.9, 0.05, 0.001, 2L, 1L, 0.2, double(6), 0L, index = 0,
                 projection = double(6), status = 0L, counts = double(2), 1L, 1L)
expect(identical(direct$projection, one$out$projection), "quorvik_search_call seeds as before")
refusals <- list(
  quote(search_call(x, codes, sizes, double(1), index = 1L, search = 1L, q = 2L, r = 1L,
                    lambda = 0.2, decay = 0.5, temperature = 0.1, energy = 1, threads = 1L)),
  quote(search_call(x, codes, sizes, NULL, index = 1L, search = 1L, q = 2L, r = 1L,
                    lambda = 0.2, decay = 0.5, temperature = 0.1, threads = 1L)),
  quote(search_call(x, codes[-1], sizes, NULL, index = 1L)),
  quote(rate_call(x, codes, sizes, index = 1L, r = 1, lambda = 0.2, threads = 1L)),
  quote(rate_call(x, as.double(codes), sizes, index = 1L)),
  quote(.Call(quorvik:::C_quorvik_polish_call, x, codes, sizes, double(5),
              list(index = 3L, q = 2L, r = 1L, lambda = 0, budget = 10L, value = NA_real_,
                   threads = 1L))),
  quote(.Call(quorvik:::C_quorvik_blas_threads_call, list(threads = -1L))),
  quote(.Call(quorvik:::C_quorvik_pass_call, x, replace(codes, 1L, 0L), sizes, NULL,
              list(threads = 1L, scatter = 1L))))
for (call in refusals)
  expect(identical(tryCatch(eval(call), error = function(e) "refused"), "refused"),
         paste("not refused:", deparse(call)[1]))
# The class pass, with powers of two per column and without its scatter.
pass_entry <- function(pre, scatter) {
  .Call(quorvik:::C_quorvik_pass_call, call_x, call_codes, c(200L, 200L), pre,
        list(threads = 2L, scatter = scatter))
}
full <- pass_entry(c(1L, 0L, -2L), 1L)
light <- pass_entry(NULL, 0L)
expect(full$status == 0L && length(full$within) == 9L && length(light$within) == 0L &&
         identical(light$minimum * c(2, 1, 0.25), full$minimum), "quorvik_pass_call ran")

# The polish through .Call: from a start on the same data it ends no
# lower than the start's rating, with an orthonormal projection, and an
# entropy search (its term table) on them; a projection of the wrong length
# is refused.
start <- qr.Q(qr(matrix(c(1, 0.2, -0.3, 0.1, 1, 0.4), 3)))
start_value <- rate_call(call_x %*% start, call_codes, c(200L, 200L), index = 3L, r = 1L,
                         lambda = 0, threads = 1L)$value
polished <- .Call(quorvik:::C_quorvik_polish_call, call_x, call_codes, c(200L, 200L),
                  as.double(start), list(index = 3L, q = 2L, r = 1L, lambda = 0,
                                         budget = 500L, value = NA_real_, threads = 1L))
expect(polished$status == 0L && polished$index >= start_value && polished$ratings > 0,
       "quorvik_polish_call ran")
expect(max(abs(crossprod(matrix(polished$projection, 3)) - diag(2))) < 1e-12,
       "quorvik_polish_call orthonormal")
# The PDA polish, by forward differences, the same way.
pda_start <- rate_call(call_x %*% start, call_codes, c(200L, 200L), index = 6L, r = 1L,
                       lambda = 0.1, threads = 1L)$value
pda_polished <- .Call(quorvik:::C_quorvik_polish_call, call_x, call_codes, c(200L, 200L),
                      as.double(start), list(index = 6L, q = 2L, r = 1L, lambda = 0.1,
                                             budget = 500L, value = NA_real_, threads = 1L))
expect(pda_polished$status == 0L && pda_polished$index >= pda_start &&
         pda_polished$ratings == pda_polished$counts[2L],
       "quorvik_polish_call ran the PDA polish")
entropy <- search_call(call_x, call_codes, c(200L, 200L), NULL, index = 5L, search = 1L,
                       q = 2L, r = 1L, lambda = 0.2, decay = 0.9, temperature = 1,
                       energy = 0.001, threads = 2L)
expect(is.finite(entropy$index) && entropy$status == 0L, "entropy search with its table")
refused <- tryCatch(.Call(quorvik:::C_quorvik_polish_call, call_x, call_codes, c(200L, 200L),
                          double(5), list(index = 3L, q = 2L, r = 1L, lambda = 0, budget = 500L,
                                          value = NA_real_, threads = 1L)),
                    error = function(e) "refused")
expect(identical(refused, "refused"), "quorvik_polish_call took a projection of the wrong length")

# The split indices with their columns on threads: the value of cartgini and
# cartentropy on these untied columns.
for (method in 4:5) {
  direct <- native(if (method == 4L) "cartgini" else "cartentropy", n, p, g, as.double(x),
                   codes, sizes, value = 0)$value
  threaded <- rate_call(x, codes, sizes, index = method, r = 1L, lambda = 0, threads = 3L)
  expect(identical(direct, threaded$value) && threaded$status == 0L,
         paste("quorvik_rate_call on threads, method", method, "differs"))
}

# Gram-Schmidt and the magnitude sum.
a <- native("orthonormal", as.double(x[1:4, ]), 4L, 3L)[[1]]
a <- matrix(a, 4L, 3L)
expect(max(abs(crossprod(a) - diag(3))) < 1e-5, "orthonormal columns")
dependent <- native("orthonormal", c(1, 2, 2, 4), 2L, 2L)[[1]]
expect(all(is.finite(dependent[1:2])) && all(is.nan(dependent[3:4])), "a dependent column")
expect(identical(native("orthonormal", 3, 0L, 1L)[[1]], 3), "orthonormal with p of 0")
expect(identical(native("orthonormal", 3, 1L, -2L)[[1]], 3), "orthonormal with q of -2")
s <- native("iszero", n, p, as.double(x), value = 0)$value
expect(isTRUE(all.equal(s, sum(abs(x)))), "iszero sum")
expect(identical(native("iszero", 0L, p, 0, value = 5)$value, 0), "iszero with n of 0")

table_or_split <- function(method) {
  name <- index_of[method]
  if (method %in% 4:5) split_rating(name, n, p, g, x, codes, sizes)
  else table_index(name, n, p, g, x, codes, 1:2, sizes, extras[[name]])
}

# The R layer's entries under control: a search through quorvik_search long
# enough under valgrind to poll for interrupts and to report its progress to
# R (native_report) several times, with vanished ratings counted; and
# quorvik_rate on ordinary and on flat data.
set.seed(4)
big_n <- 4000L
big <- matrix(rnorm(big_n * 3), big_n)
big_codes <- rep(1:2, length.out = big_n)
big[, 1] <- big[, 1] + big_codes
controlled <- .C(quorvik:::C_quorvik_search, big_n, 3L, 2L, big, big_codes, c(2000L, 2000L),
                 1L, 1L, 0.995, 1, 0.001, 2L, 2L, 0.2, double(6), 0L, index = 0,
                 projection = double(6), status = 0L, counts = double(2), 1L, 2L)
expect(controlled$status == 0L && controlled$counts[1] == 0 && controlled$counts[2] == 1001,
       "a controlled search to its end")
flat_search <- .C(quorvik:::C_quorvik_search, n, 1L, g, flat, codes, sizes, 1L, 1L, 0.5, 0.1,
                  0.001, 1L, 2L, 0.2, 0, 0L, index = 0, projection = 0, status = 0L,
                  counts = double(2), 1L, 1L)
expect(flat_search$counts[1] == flat_search$counts[2] && flat_search$counts[2] > 1,
       "vanished ratings counted")
for (method in 1:6) {
  rated <- rate_call(x, codes, sizes, index = method, r = 2L, lambda = 0.2, threads = 1L)
  expect(identical(rated$value, table_or_split(method)) && rated$counts[2] == 1,
         paste("quorvik_rate, method", method))
}
flat_rating <- rate_call(flat, codes, sizes, index = 1L, r = 2L, lambda = 0.2, threads = 1L)
expect(identical(flat_rating$value, 0) && flat_rating$counts[1] == 1, "quorvik_rate on flat data")

# A jump out of a progress handler, through the report the library makes
# from within a search: the search returns its memory before R goes on.
# The search takes a second or more; the first report comes after half a
# second, a part of the search's whole steps.
options(progressr.enable = TRUE)
long_n <- 100000L
long <- matrix(rnorm(long_n * 6), long_n)
long_codes <- rep(1:2, length.out = long_n)
left <- withRestarts(
  withCallingHandlers(
    pp_optimize(long, long_codes, q = 2, search = "cooling", decay = 0.999, restarts = 1),
    progression = function(p) {
      if (identical(p$type, "update") && p$amount < quorvik:::.search_steps)
        invokeRestart("leave")
    }),
  leave = function() "left")
expect(identical(left, "left"), "a jump out of a progress handler")

cat("quorvik entry points: all calls checked\n")
