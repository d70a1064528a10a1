# The R layer's .Call entries: arguments of the wrong type or length, and
# settings missing, misspelt or of the wrong type, are R errors naming them,
# before anything runs; the entries' results are the library's own.

nx <- as.matrix(iris[, 1:4])
ncodes <- as.integer(iris$Species)
nsizes <- c(50L, 50L, 50L)
search_settings <- list(index = 1L, search = 2L, q = 2L, r = 1L, lambda = 0.1, decay = 0.5,
                        temperature = 1, energy = 0.001, threads = 1L, seed = 12345)
rate_settings <- list(index = 1L, r = 1L, lambda = 0.1, threads = 1L)
polish_settings <- list(index = 1L, q = 2L, r = 1L, lambda = 0, budget = 50L, value = NA_real_,
                        threads = 1L)
nstart <- diag(4)[, 1:2]

search_call <- function(x = nx, codes = ncodes, sizes = nsizes, start = NULL,
                        settings = search_settings) {
  .Call(quorvik:::C_quorvik_search_call, x, codes, sizes, start, settings)
}
rate_call <- function(x = nx, codes = ncodes, sizes = nsizes, settings = rate_settings) {
  .Call(quorvik:::C_quorvik_rate_call, x, codes, sizes, settings)
}
polish_call <- function(x = nx, codes = ncodes, sizes = nsizes, projection = nstart,
                        settings = polish_settings) {
  .Call(quorvik:::C_quorvik_polish_call, x, codes, sizes, projection, settings)
}
blas_call <- function(settings) .Call(quorvik:::C_quorvik_blas_threads_call, settings)
pass_call <- function(x = nx, codes = ncodes, sizes = nsizes, pre = NULL,
                      settings = list(threads = 1L, scatter = 1L)) {
  .Call(quorvik:::C_quorvik_pass_call, x, codes, sizes, pre, settings)
}

test_that("bad arguments of the .Call entries are errors naming them, and nothing runs", {
  with <- function(settings, ...) utils::modifyList(settings, list(...))
  without <- function(settings, name) settings[setdiff(names(settings), name)]
  cases <- list(
    # The data, in every entry.
    list(quote(search_call(x = 1:600)), "search_call: `x` must be a double vector"),
    list(quote(rate_call(codes = as.double(ncodes))), "rate_call: `codes` must be an integer"),
    list(quote(polish_call(sizes = as.double(nsizes))), "polish_call: `sizes` must be an integer"),
    list(quote(rate_call(x = nx[-1, ])), "rate_call: `x` does not have one row per code"),
    list(quote(search_call(x = t(nx))), "search_call: `x` does not have one row per code"),
    list(quote(rate_call(x = nx[, 1], codes = ncodes[-1])), "`x` does not have one row per code"),
    list(quote(search_call(codes = integer())), "`x` does not have one row per code"),
    # Vectors of the search and the polish.
    list(quote(search_call(start = double(7))), "search_call: `start` is not p x q"),
    list(quote(search_call(start = 1:8)), "search_call: `start` must be a double vector"),
    list(quote(polish_call(projection = double(6))), "polish_call: `projection` is not p x q"),
    list(quote(polish_call(projection = NULL)), "`projection` must be a double vector"),
    # The settings list itself.
    list(quote(search_call(settings = unlist(search_settings))), "settings must be a named list"),
    list(quote(rate_call(settings = unname(rate_settings))), "settings must be a named list"),
    list(quote(rate_call(settings = c(rate_settings, list(1)))), "an element without a name"),
    list(quote(rate_call(settings = c(rate_settings, list(r = 2L)))), "setting `r` is given twice"),
    list(quote(search_call(settings = c(search_settings, list(threds = 2L)))),
         "setting `threds` is not one of this entry's"),
    # Settings missing, of the wrong type or length, or NA.
    list(quote(search_call(settings = without(search_settings, "q"))), "setting `q` is missing"),
    list(quote(search_call(settings = without(search_settings, "energy"))),
         "setting `energy` is missing"),
    list(quote(search_call(settings = without(search_settings, "seed"))),
         "setting `seed` is missing"),
    list(quote(search_call(settings = replace(search_settings, "seed", list(NULL)))),
         "setting `seed` is missing"),
    list(quote(search_call(settings = with(search_settings, q = 2))),
         "setting `q` must be one integer"),
    list(quote(search_call(settings = with(search_settings, decay = 1L))),
         "setting `decay` must be one double"),
    list(quote(search_call(settings = with(search_settings, seed = 1L))),
         "setting `seed` must be one double"),
    list(quote(search_call(settings = with(search_settings, q = 5L))),
         "setting `q` must be from 1 to p = 4"),
    list(quote(rate_call(settings = with(rate_settings, threads = c(1L, 2L)))),
         "setting `threads` must be one integer"),
    list(quote(rate_call(settings = with(rate_settings, index = NA_integer_))),
         "setting `index` must be one integer, not NA"),
    list(quote(rate_call(settings = without(rate_settings, "lambda"))),
         "setting `lambda` is missing"),
    list(quote(polish_call(settings = with(polish_settings, budget = 50))),
         "setting `budget` must be one integer"),
    list(quote(polish_call(settings = without(polish_settings, "value"))),
         "setting `value` is missing"),
    list(quote(blas_call(0L)), "blas_threads_call: settings must be a named list"),
    list(quote(blas_call(list(threads = -1L))), "setting `threads` must be 0 or more"),
    list(quote(blas_call(list(threads = 1))), "setting `threads` must be one integer"),
    # The class pass: codes outside 1..g, powers of the wrong type or length.
    list(quote(pass_call(codes = replace(ncodes, 7L, 4L))), "`codes` must lie in 1 to 3"),
    list(quote(pass_call(codes = replace(ncodes, 7L, 0L))), "`codes` must lie in 1 to 3"),
    list(quote(pass_call(pre = 1:3)), "pass_call: `pre` must have one power per column"),
    list(quote(pass_call(pre = double(4))), "pass_call: `pre` must be an integer vector"),
    list(quote(pass_call(settings = list(threads = 1L))), "setting `scatter` is missing"))
  set.seed(3)
  seed <- .Random.seed
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
  # Nothing ran: R's generator was not drawn from, and the entries still work.
  expect_identical(.Random.seed, seed)
  expect_identical(rate_call()$value, pp_index(nx, iris$Species, "lda"))
  expect_true(is.finite(search_call()$index))
})

test_that("the rating entry gives the exported indices' value on every index, on any threads", {
  untied <- nx + rep(seq_len(150) * 1e-6, 4)  # no two values of a column equal
  exported <- c("discriminant1", "discriminant2", "discriminant3", "cartgini", "cartentropy",
                "pda")
  for (index in 1:6) {
    extra <- switch(index, list(), list(), list(2L), list(), list(), list(0.2))
    table <- if (index %in% 4:5) list() else list(1:3)
    direct <- do.call(native, c(list(exported[index], 150L, 4L, 3L, untied, ncodes),
                                table, list(nsizes, value = 0), extra))$value
    for (threads in c(1L, 3L)) {
      out <- rate_call(untied, settings = list(index = index, r = 2L, lambda = 0.2,
                                               threads = threads))
      expect_identical(out$value, direct, info = paste(index, threads))
      expect_identical(out$status, 0L)
      expect_identical(out$counts, c(0, 1))
    }
  }
})

test_that("the annealing seed is a setting of the search, taken at single precision", {
  # An energy at which the own generator's deviates decide which worse
  # candidates are taken.
  set.seed(1)
  x <- matrix(rnorm(600), 150)
  settings <- utils::modifyList(search_settings, list(index = 4L, q = 1L, decay = 0.9,
                                                      energy = 100))
  run <- function(seed) {
    set.seed(2)
    search_call(x, settings = utils::modifyList(settings, list(seed = seed)))[1:2]
  }
  one <- run(1)
  expect_identical(run(1), one)
  expect_false(identical(run(54321), one))
  # 2^24 + 1 is 2^24 in single precision: the same seed.
  expect_identical(run(2^24 + 1), run(2^24))
  # The other searches read no seed, and NULL is no seed.
  cooling <- replace(search_settings, c("search", "seed"), list(1L, NULL))
  expect_null(cooling$seed)
  expect_true(is.finite(search_call(settings = cooling)$index))
})

test_that("the entries named for the R layer are not in the .C table", {
  registered <- names(getDLLRegisteredRoutines("quorvik")$.C)
  expect_false(any(c("quorvik_rate", "quorvik_split_rate", "quorvik_seed") %in% registered))
  expect_identical(quorvik:::native_max_threads(), 8L)
})
