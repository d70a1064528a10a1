# Restarts of pp_optimize, which run as futures, and the closed-form optimum
# of the LDA, scaled LDA and PDA indices that pp_optimize and pp_optimum give.

x4 <- iris[, 1:4]
sp <- iris$Species
# Classes of unequal sizes (50, 20, 35), where the scaled LDA index differs
# from the LDA index.
uneven <- c(1:50, 51:70, 101:135)

# Runs code under a future plan and puts the plan that was set back after.
with_plan <- function(strategy, code, ...) {
  old <- future::plan(strategy, ...)
  tryCatch(code, finally = future::plan(old))
}

crabs_data <- function() {
  skip_if_not_installed("MASS")
  crabs <- MASS::crabs
  list(x = crabs[, c("FL", "RW", "CL", "CW", "BD")], class = interaction(crabs$sp, crabs$sex))
}

test_that("bad restarts and bad pp_optimum arguments stop with a message naming the argument", {
  restarts_msg <- "`restarts` must be a whole number from 1 to 1000."
  for (bad in list(0, -2, 1.5, NA, NaN, Inf, "2", c(2, 3), TRUE, 1001, 1e9, 2^31))
    expect_error(pp_optimize(x4, sp, restarts = bad), restarts_msg, fixed = TRUE,
                 info = deparse(bad))
  cases <- list(
    list(quote(pp_optimum(letters, sp)), "`x` must be a numeric matrix"),
    list(quote(pp_optimum(x4, sp[-1])),
         "`class` must have one entry per row of `x` (150), not 149"),
    list(quote(pp_optimum(x4, rep("a", 150))), "`class` must have at least two different classes"),
    list(quote(pp_optimum(x4, sp, index = "ld")), "`index = \"ld\"` is ambiguous"),
    list(quote(pp_optimum(x4, sp, q = 0)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimum(x4, sp, q = 5)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimum(x4, sp, r = 0)), "`r` must be a whole number from 1 to 100"),
    list(quote(pp_optimum(x4, sp, lambda = 1)), "`lambda` must be a number in [0, 1)"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})

test_that("restarts = 1, no scaling or polish: each search is the plain native one on R's stream", {
  x <- as.matrix(x4); g <- as.integer(sp); sizes <- c(50L, 50L, 50L)
  for (search in c("annealing", "cooling", "halving")) {
    set.seed(11)
    if (search == "annealing")
      seed_annealing(floor(runif(1) * 2^24))
    common <- list(150L, 4L, 3L, x, g, 1:3, sizes, 1L, 0.995, 0.8, 2L,
                   index = 0, projection = double(8))
    direct <- switch(search,
      annealing = do.call(native, c(list("optimize2"), common, list(0.002, 1L, 0.1))),
      cooling = do.call(native, c(list("optimize1"), common, list(1L, 0.1))),
      halving = do.call(native, c(list("optimize3"), common, list(1L, 0.1))))
    state_direct <- .Random.seed
    set.seed(11)
    fit <- pp_optimize(x4, sp, q = 2, search = search, temperature = 0.8,
                       decay = 0.995, energy = 0.002, restarts = 1,
                       scale = FALSE, refine = FALSE)
    expect_identical(as.vector(coef(fit)), direct$projection, info = search)
    expect_identical(fit$index_value, direct$index, info = search)
    expect_identical(fit$restart_values, direct$index, info = search)
    expect_identical(.Random.seed, state_direct, info = search)
  }
})

test_that("the kept search is the best restart, and print shows every restart value", {
  set.seed(5)
  fit <- pp_optimize(x4[uneven, ], sp[uneven], index = "lda_scaled", q = 1,
                     search = "cooling", decay = 0.9, restarts = 6)
  v <- fit$restart_values
  expect_length(v, 6L)
  expect_gt(length(unique(v)), 1L)  # each restart has a stream of its own
  expect_identical(fit$index_value, max(v))
  expect_identical(fit$kept, which.max(v))
  expect_identical(fit$index_value,
                   pp_index(predict(fit, x4[uneven, ])$x, sp[uneven], "lda_scaled"))
  out <- capture.output(print(fit))
  expect_match(out[1], "best of 6 restarts", fixed = TRUE)
  shown <- paste(out, collapse = " ")
  for (value in format(v, digits = 8L))
    expect_match(shown, value, fixed = TRUE)
  expect_match(shown, paste0(format(v, digits = 8L)[fit$kept], "*"), fixed = TRUE)
})

test_that("a seed gives the same restarts under plan(sequential) and plan(multisession)", {
  args <- list(list(search = "annealing", q = 2), list(search = "cooling", q = 1),
               list(search = "halving", q = 2))
  run_all <- function() {
    lapply(args, function(a) {
      set.seed(2024)
      fit <- do.call(pp_optimize, c(list(x4, sp, restarts = 5), a))
      list(fit = fit[c("projection", "index_value", "restart_values", "kept")],
           after = .Random.seed)
    })
  }
  sequential <- with_plan(future::sequential, run_all())
  parallel <- with_plan(future::multisession, run_all(), workers = 2,
                        rscript_libs = .libPaths())
  expect_true(inherits(future::plan(), "sequential"))
  for (i in seq_along(args)) {
    expect_identical(parallel[[i]]$fit, sequential[[i]]$fit, info = args[[i]]$search)
    expect_identical(parallel[[i]]$after, sequential[[i]]$after, info = args[[i]]$search)
  }
})

test_that("the optimum matches the eigenvalues of W^-1 B and is reached by their eigenvectors", {
  crabs <- crabs_data()
  sets <- list(iris = list(x = x4, class = sp),
               uneven = list(x = x4[uneven, ], class = sp[uneven]),
               crabs = crabs)
  cases <- expand.grid(data = names(sets), index = c("lda", "lda_scaled", "pda"),
                       q = 1:3, stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    d <- sets[[cases$data[i]]]; index <- cases$index[i]; q <- cases$q[i]
    info <- paste(cases[i, ], collapse = " ")
    best <- pp_optimum(d$x, d$class, index, q = q, lambda = 0.3, scale = FALSE)
    tol <- tol_det(d$x, d$class, index, lambda = 0.3)
    expect_equal(best, best_by_eigen(d$x, d$class, index, q, lambda = 0.3),
                 tolerance = tol, info = info)
    a <- best_projection(d$x, d$class, index, q, lambda = 0.3)
    expect_equal(pp_index(as.matrix(d$x) %*% a, d$class, index, lambda = 0.3), best,
                 tolerance = tol, info = info)
  }
  for (index in c("lr", "gini", "entropy"))
    expect_identical(pp_optimum(x4, sp, index, q = 2), NA_real_, info = index)
  # A singular within-class matrix: no optimum is claimed.
  twin <- cbind(x4, copy = 2 * x4[, 1])
  expect_identical(pp_optimum(twin, sp, "lda"), NA_real_)
})

test_that("no search exceeds the optimum beyond rounding, and pp_optimize reports it", {
  crabs <- crabs_data()
  cases <- expand.grid(index = c("lda", "lda_scaled", "pda"), q = 1:2,
                       search = c("annealing", "cooling", "halving"),
                       stringsAsFactors = FALSE)
  sets <- list(uneven = list(x = x4[uneven, ], class = sp[uneven]), crabs = crabs)
  for (name in names(sets)) for (i in seq_len(nrow(cases))) {
    d <- sets[[name]]; index <- cases$index[i]; q <- cases$q[i]
    info <- paste(name, paste(cases[i, ], collapse = " "))
    best <- pp_optimum(d$x, d$class, index, q = q, lambda = 0.2, scale = TRUE)
    set.seed(i)
    fit <- pp_optimize(d$x, d$class, index, q = q, search = cases$search[i],
                       lambda = 0.2, restarts = 3)
    expect_identical(fit$optimum, best, info = info)
    # The determinant ratio depends only on the column space of the
    # projection; the PDA penalty n lambda A'A also on how orthonormal it is,
    # and the library orthonormalises in single precision.
    rounding <- if (index == "pda") q * tol_single(ncol(d$x)) else
      tol_det(d$x, d$class, index, lambda = 0.2)
    expect_lte(max(fit$restart_values), best * (1 + rounding), label = info)
    expect_output(print(fit), sprintf("Optimum: %s (relative gap %s)",
                                      format(best, digits = 8L),
                                      format((best - fit$index_value) / best, digits = 3L)),
                  fixed = TRUE)
  }
  set.seed(1)
  fit <- pp_optimize(x4, sp, "gini", restarts = 1, search = "halving")
  expect_identical(fit$optimum, NA_real_)
  expect_output(print(fit), "Optimum: no closed form for this index", fixed = TRUE)
})

test_that("the default search comes within 0.2% of the best LDA index on iris and crabs", {
  crabs <- crabs_data()
  for (d in list(list(x = x4, class = sp), crabs)) for (q in 1:2) {
    best <- pp_optimum(d$x, d$class, "lda", q = q)
    found <- vapply(1:5, function(seed) {
      set.seed(seed)
      pp_optimize(d$x, d$class, q = q)$index_value
    }, numeric(1))
    expect_gte(min(found) / best, 0.998, label = sprintf("p = %d, q = %d", ncol(d$x), q))
  }
})

test_that("restarts leave the caller's generator kind, and its stream two uniforms on", {
  search <- paste("set.seed(1)",
                  "f <- pp_optimize(iris[, 1:4], iris$Species, q = 2, restarts = 3)",
                  "cat(RNGkind(), sprintf('%a', c(f$index_value, f$projection)), '\\n')",
                  sep = "\n")
  # A restarted search as the session's first use of R's generator, then a
  # seeded one: the same as the seeded one in a fresh session.
  after_first <- stdout_of(paste(
    "library(quorvik)",
    "invisible(pp_optimize(iris[, 1:4], iris$Species, restarts = 2))",
    "cat(RNGkind(), '\\n')", search, sep = "\n"))
  fresh <- stdout_of(paste("library(quorvik)", search, sep = "\n"))
  expect_identical(after_first[1], "Mersenne-Twister Inversion Rejection ")
  expect_identical(after_first[2], fresh)
  # What a restarted call draws from the caller's stream: two uniforms, as
  # future.apply derives the searches' streams. Under any kind.
  old <- RNGkind()
  on.exit(do.call(RNGkind, as.list(old)), add = TRUE)
  for (kind in c("Mersenne-Twister", "Knuth-TAOCP-2002", "L'Ecuyer-CMRG")) {
    RNGkind(kind)
    set.seed(1)
    pp_optimize(x4, sp, search = "halving", restarts = 2)
    after <- .Random.seed
    expect_identical(RNGkind()[1], kind)
    set.seed(1)
    runif(2)
    expect_identical(after, .Random.seed, info = kind)
  }
})

test_that("the polished Lr annealing without a closed form defaults to 16 shorter searches", {
  set.seed(1)
  lr <- pp_optimize(x4, sp, index = "lr", q = 1)
  expect_identical(lr$restarts, 16L)
  expect_identical(lr$tuning$decay, 0.997)
  # The others, and the Lr index bare, with r = 2 or with the user's values,
  # keep 4 searches at 0.999; a split index starts with a first round of
  # adaptive restarts.
  others <- list(
    list(index = "lr", q = 1, refine = FALSE),
    list(index = "lr", q = 1, r = 2, search = "annealing"),
    list(index = "lda", q = 1, search = "annealing"))
  for (args in others) {
    set.seed(1)
    fit <- do.call(pp_optimize, c(list(x4, sp), args))
    expect_identical(fit$restarts, 4L, info = deparse(args))
    expect_identical(fit$tuning$decay, 0.999, info = deparse(args))
  }
  # A split index: on data the polish by whole rows runs on, shorter
  # searches, and for q > 1 more column-by-column starts; above those rows,
  # the longer searches and one. (Iris without setosa, which an informed
  # start parts from the others at the index's ceiling, so that no restart
  # would run.)
  two <- sp != "setosa"
  iris2 <- x4[two, ]
  sp2 <- droplevels(sp[two])
  wide <- matrix(stats::rnorm(2 * 1001), 1001, 2)
  wide_class <- rep(1:2, length.out = 1001)
  splits <- list(
    list(x = iris2, class = sp2, q = 1, decay = NULL, columns = 0L),
    list(x = iris2, class = sp2, q = 2, decay = NULL, columns = quorvik:::.column_starts_polished),
    list(x = wide, class = wide_class, q = 2, decay = 0.9, columns = 1L))
  for (case in splits) {
    set.seed(1)
    gini <- pp_optimize(case$x, case$class, index = "gini", q = case$q, decay = case$decay)
    info <- sprintf("%d rows, q = %d", nrow(case$x), case$q)
    expect_true(gini$restarts %in% seq(quorvik:::.restart_first, quorvik:::.restart_cap),
                info = info)
    expect_identical(gini$tuning$decay,
                     if (is.null(case$decay)) quorvik:::.informed_split_decay else case$decay,
                     info = info)
    expect_identical(sum(gini$informed_from == "columns"), case$columns, info = info)
  }
  set.seed(1)
  given <- pp_optimize(x4, sp, index = "lr", q = 1, restarts = 3, decay = 0.998)
  expect_identical(given$restarts, 3L)
  expect_identical(given$tuning$decay, 0.998)
})

test_that("a call that stops at the index's ceiling stops alike on every plan", {
  # crabs, q = 2: a search from an informed start reaches the ceiling, and
  # no random restart runs, on two workers as on one.
  crabs <- crabs_data()
  call <- function() {
    set.seed(1)
    fit <- pp_optimize(crabs$x, crabs$class, index = "gini", q = 2)
    list(fit = fit[c("projection", "index_value", "restart_values", "restarts", "informed",
                     "ceiling_stop")], after = .Random.seed)
  }
  sequential <- with_plan(future::sequential, call())
  parallel <- with_plan(future::multisession, call(), workers = 2, rscript_libs = .libPaths())
  expect_identical(parallel, sequential)
  expect_identical(sequential$fit$restarts, 0L)
  expect_identical(sequential$fit$ceiling_stop$searches, sequential$fit$informed)
})

test_that("adaptive restarts: rounds added while the best is reached once, alike on every plan", {
  skip_if_not_installed("MASS")
  crabs <- crabs_data()
  fgl <- MASS::fgl
  # Fast, noisy searches whose restarts disagree: crabs runs to the cap,
  # fgl stops where its last round reaches the best a second time.
  cases <- list(list(x = crabs$x, class = crabs$class, seed = 1, cap = TRUE),
                list(x = fgl[, 1:9], class = fgl$type, seed = 27, cap = FALSE))
  call <- function(case, ...) {
    set.seed(case$seed)
    fit <- pp_optimize(case$x, case$class, index = "gini", q = 2, search = "cooling",
                       decay = 0.9, ...)
    list(fit = fit[c("projection", "index_value", "restart_values", "kept", "restarts",
                     "informed", "doubt")], after = .Random.seed)
  }
  sequential <- with_plan(future::sequential, lapply(cases, call))
  parallel <- with_plan(future::multisession, lapply(cases, call), workers = 2,
                        rscript_libs = .libPaths())
  expect_identical(parallel, sequential)
  for (i in seq_along(cases)) {
    fit <- sequential[[i]]$fit
    info <- sprintf("case %d", i)
    first <- quorvik:::.restart_first
    expect_gt(fit$restarts, first)
    v <- fit$restart_values
    informed <- fit$restarts + seq_len(fit$informed)
    # The first round is the call with its count of restarts given, informed
    # starts included: every restart's stream was drawn before it, in a
    # fixed order.
    expect_identical(v[c(seq_len(first), informed)],
                     call(cases[[i]], restarts = first)$fit$restart_values, info = info)
    # Each round was added because the searches before it reached their best
    # once; the last one reached it twice, or the cap stopped the call.
    top <- quorvik:::fit_ceiling(tabulate(as.integer(cases[[i]]$class)), "gini")
    doubtful <- function(k) quorvik:::restart_doubt(v[c(seq_len(k), informed)], top)$reached_once
    step <- quorvik:::.restart_round
    for (k in seq(first, fit$restarts - step, by = step)) expect_true(doubtful(k), info = info)
    cap <- quorvik:::.restart_cap
    expect_identical(fit$restarts == cap && doubtful(cap), cases[[i]]$cap, info = info)
    expect_identical(fit$doubt$added, fit$restarts - first, info = info)
    # The user's count is kept as given.
    expect_identical(call(cases[[i]], restarts = 3)$fit$restarts, 3L, info = info)
  }
})
