# The exact projection of the closed-form indices, the scaling that makes the
# searches independent of units, warm starts and the agreement of restarts.

x4 <- as.matrix(iris[, 1:4])
sp <- iris$Species

crabs_set <- function() {
  skip_if_not_installed("MASS")
  crabs <- MASS::crabs
  list(x = as.matrix(crabs[, c("FL", "RW", "CL", "CW", "BD")]),
       class = interaction(crabs$sp, crabs$sex))
}

# W and B of the LDA index built class by class, independently of the package.
class_scatter <- function(x, cls) {
  cls <- droplevels(as.factor(cls)); p <- ncol(x); o <- colMeans(x)
  w <- b <- matrix(0, p, p)
  for (k in levels(cls)) {
    xk <- x[cls == k, , drop = FALSE]; mk <- colMeans(xk)
    w <- w + crossprod(sweep(xk, 2, mk))
    b <- b + nrow(xk) * tcrossprod(mk - o)
  }
  list(w = w, b = b)
}

# The span of the q leading eigenvectors of W^-1 B, as a projector.
eigen_projector <- function(x, cls, q) {
  s <- class_scatter(x, cls)
  e <- eigen(solve(s$w, s$b))
  v <- Re(e$vectors[, order(Re(e$values), decreasing = TRUE)[seq_len(q)], drop = FALSE])
  u <- qr.Q(qr(v))
  tcrossprod(u)
}

# The largest trace ratio tr(A'BA) / tr(A'WA) over orthonormal A: the root of
# the sum of the q largest eigenvalues of B - rho W, found by bisection.
trace_ratio_root <- function(x, cls, q) {
  s <- class_scatter(x, cls)
  f <- function(rho) sum(eigen(s$b - rho * s$w, symmetric = TRUE)$values[seq_len(q)])
  stats::uniroot(f, c(0, sum(diag(s$b)) / min(eigen(s$w)$values)), tol = 1e-14)$root
}

test_that("the exact projection spans the leading eigenvectors of W^-1 B and reaches the optimum", {
  crabs <- crabs_set()
  sets <- list(iris = list(x = x4, class = sp), crabs = crabs)
  for (name in names(sets)) for (q in 1:2) for (scale in c(TRUE, FALSE)) {
    d <- sets[[name]]; info <- paste(name, q, scale)
    fit <- pp_optimize(d$x, d$class, q = q, scale = scale)
    expect_identical(fit$search, "exact", info = info)
    a <- coef(fit, original = TRUE)
    # The span is what the independent solution gives, in the variables as given.
    u <- qr.Q(qr(a))
    expect_equal(tcrossprod(u), eigen_projector(d$x, d$class, q), tolerance = 1e-8,
                 ignore_attr = TRUE, info = info)
    expect_equal(crossprod(coef(fit)), diag(q), tolerance = 1e-12, ignore_attr = TRUE,
                 info = info)
    # index_value is the library's rating, within 1e-9 of the optimum.
    expect_identical(fit$index_value, pp_index(predict(fit, d$x)$x, d$class))
    s <- class_scatter(d$x, d$class)
    l <- sort(Re(eigen(solve(s$w, s$b))$values), decreasing = TRUE)
    expect_equal(fit$index_value, 1 - prod(1 / (1 + l[seq_len(q)])), tolerance = 1e-9,
                 info = info)
    # Canonical form: the first column lies along the leading eigenvector,
    # and the largest entry of every column is positive.
    v1 <- Re(eigen(solve(s$w, s$b))$vectors[, which.max(Re(eigen(solve(s$w, s$b))$values))])
    c1 <- a[, 1] / sqrt(sum(a[, 1]^2)); v1 <- v1 / sqrt(sum(v1^2))
    expect_equal(abs(sum(c1 * v1)), 1, tolerance = 1e-8, info = info)
    b <- coef(fit)
    expect_true(all(apply(b, 2, function(col) col[which.max(abs(col))] > 0)), info = info)
  }
})

test_that("the exact Lr projection (r = 2) reaches the largest trace ratio", {
  crabs <- crabs_set()
  for (d in list(list(x = x4, class = sp), crabs)) for (q in 1:2) {
    fit <- pp_optimize(d$x, d$class, index = "lr", r = 2, q = q, scale = FALSE)
    expect_identical(fit$search, "exact")
    rho <- trace_ratio_root(d$x, d$class, q)
    expect_equal(fit$index_value, sqrt(rho), tolerance = 1e-9)
    expect_equal(fit$optimum, sqrt(rho), tolerance = 1e-9)
    expect_equal(pp_optimum(d$x, d$class, "lr", q = q, r = 2, scale = FALSE), sqrt(rho),
                 tolerance = 1e-9)
    expect_identical(fit$index_value, pp_index(predict(fit, d$x)$x, d$class, "lr", r = 2))
    expect_equal(crossprod(coef(fit)), diag(q), tolerance = 1e-12, ignore_attr = TRUE)
  }
})

test_that("pp_optimum measures a default fit against the optimum of its own space", {
  # Both default to scale = TRUE: the ratio of a default exact fit to the
  # default optimum is 1 (it was 0.66 for PDA on crabs with the optimum of
  # the variables as given), and the fit's own optimum is that one.
  crabs <- crabs_set()
  cases <- list(list("pda", 1L), list("lr", 2L), list("lda_scaled", 1L))
  for (d in list(list(x = x4, class = sp), crabs)) for (case in cases) {
    index <- case[[1]]; r <- case[[2]]
    info <- paste(ncol(d$x), index)
    fit <- pp_optimize(d$x, d$class, index = index, q = 2, r = r)
    best <- pp_optimum(d$x, d$class, index = index, q = 2, r = r)
    expect_identical(fit$optimum, best, info = info)
    expect_equal(fit$index_value / best, 1, tolerance = 1e-6, info = info)
    expect_identical(pp_optimum(d$x, d$class, index = index, q = 2, r = r, scale = FALSE),
                     pp_optimize(d$x, d$class, index = index, q = 2, r = r,
                                 scale = FALSE)$optimum, info = info)
  }
})

test_that("constant and repeated columns get weight 0 and the exact projection of the others", {
  # The default used to warn of no closed form and anneal, weighting the
  # constant column at random; the Lr (r = 2) closed form put a whole
  # column on it, where nothing varies and the trace ratio is that of q = 1.
  crabs <- crabs_set()
  x <- crabs$x
  layouts <- list(
    end = list(x = cbind(x, const = 7), keep = 1:5, note = "`const` is constant: weight 0"),
    mixed = list(x = cbind(x[, 1:2], zero = 0, x[, 3:5], FL2 = x[, "FL"], one = 1),
                 keep = c(1:2, 4:6),
                 note = "`zero`, `one` are constant; `FL2` repeats `FL`: weight 0"))
  cases <- expand.grid(layout = names(layouts), index = c("lda", "lda_scaled", "pda", "lr"),
                       scale = c(TRUE, FALSE), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    l <- layouts[[cases$layout[i]]]; index <- cases$index[i]; scale <- cases$scale[i]
    info <- paste(cases[i, ], collapse = " ")
    said <- character()
    fit <- withCallingHandlers(
      pp_optimize(l$x, crabs$class, index = index, q = 2, r = 2, scale = scale),
      warning = function(w) {
        said <<- c(said, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    expect_length(said, 1L)
    expect_match(said, l$note, fixed = TRUE, info = info)
    ref <- pp_optimize(l$x[, l$keep], crabs$class, index = index, q = 2, r = 2, scale = scale)
    expect_identical(fit$search, "exact", info = info)
    expect_identical(fit$projection[l$keep, ], ref$projection, info = info)
    expect_true(all(fit$projection[-l$keep, ] == 0), info = info)
    expect_identical(fit$index_value, ref$index_value, info = info)
    expect_identical(fit$optimum, ref$optimum, info = info)
    expect_identical(pp_optimum(l$x, crabs$class, index = index, q = 2, r = 2, scale = scale),
                     fit$optimum, info = info)
    # The coefficients keep every column; predict takes the data as given.
    expect_identical(rownames(coef(fit, original = TRUE)), colnames(l$x), info = info)
    expect_identical(predict(fit, l$x)$class, predict(ref, l$x[, l$keep])$class, info = info)
    expect_output(print(fit), "Columns left out: ", fixed = TRUE)
  }
})

test_that("perfectly separable classes leave Lr unbounded: no search, the separating projection", {
  # With more variables than rows the within-class scatter vanishes along
  # many directions where the class means differ: the searches used to run
  # (14.6 s for 1,000,002 ratings, most with a vanished within part) and
  # return a meaningless 1.39e9.
  set.seed(7)
  wide <- matrix(rnorm(500), 10)
  three <- matrix(rnorm(360), 12)
  cases <- list(list(wide, gl(2, 5), q = 2L, r = 1L, search = NULL, scale = TRUE),
                list(wide, gl(2, 5), q = 2L, r = 2L, search = NULL, scale = TRUE),
                list(wide, gl(2, 5), q = 1L, r = 3L, search = "halving", scale = FALSE),
                list(three, gl(3, 4), q = 2L, r = 1L, search = "cooling", scale = TRUE))
  for (case in cases) {
    info <- sprintf("p = %d, g = %d, q = %d, r = %d", ncol(case[[1]]), nlevels(case[[2]]),
                    case$q, case$r)
    args <- list(case[[1]], case[[2]], index = "lr", q = case$q, r = case$r,
                 scale = case$scale, restarts = 2)
    if (!is.null(case$search)) args$search <- case$search
    expect_warning(fit <- do.call(pp_optimize, args), "The classes separate perfectly",
                   fixed = TRUE)
    expect_identical(fit$optimum, Inf, info = info)
    expect_identical(pp_optimum(case[[1]], case[[2]], "lr", q = case$q, r = case$r,
                                scale = case$scale), Inf, info = info)
    expect_equal(crossprod(fit$projection), diag(case$q), tolerance = 1e-12,
                 ignore_attr = TRUE, info = info)
    # Every class constant along the projection, the class means apart.
    z <- fit$projected
    spread <- max(abs(z - apply(z, 2L, ave, case[[2]])))
    means <- rowsum(z, case[[2]]) / tabulate(case[[2]])
    expect_lt(spread, 1e-12 * max(abs(z)), label = info)
    expect_gt(max(dist(means)), 1e3 * spread, label = info)
    # The library's own rating: 0 where the within part vanishes, else
    # the ratio over the within part rounding leaves; print() says which.
    expect_identical(fit$separated, fit$index_value == 0, info = info)
    if (!fit$separated) expect_gt(fit$index_value, 1e10, label = info)
    out <- capture.output(print(fit))
    expect_true(any(grepl("the index is unbounded (the classes separate perfectly)", out,
                          fixed = TRUE)), info = info)
    expect_true(any(grepl(paste("the library rates it", format(fit$index_value)), out,
                          fixed = TRUE)), info = info)
    expect_true(any(grepl(if (fit$separated) "within-class part vanished" else
                          "rounding alone", out, fixed = TRUE)), info = info)
  }
})

test_that("the exact search reports a singular W and a q beyond the informative rank", {
  out <- capture.output(print(pp_optimize(x4, sp, q = 3)))
  expect_true(any(grepl("Only 2 directions carry class information (at most g - 1 = 2)",
                        out, fixed = TRUE)))
  expect_false(any(grepl("Only", capture.output(print(pp_optimize(x4, sp, q = 2))))))
  # A multiple of a column, not a copy of it (copies get weight 0, above).
  twin <- cbind(x4, copy = 2 * x4[, 1])
  expect_error(pp_optimize(twin, sp, search = "exact"), "within-class scatter of `x` is singular")
  set.seed(1)
  expect_warning(fit <- pp_optimize(twin, sp, restarts = 1),
                 paste0("depends linearly on the others; no closed form, ",
                        "so the annealing search ran instead"))
  expect_identical(fit$search, "annealing")
  # A column dependent on others only up to rounding, or a constant one with
  # q beyond the other columns: the eigenproblem still solves, but its span
  # holds a direction without variance and its bound is not attained. The
  # search runs instead, and no optimum is claimed.
  for (extra in list(x4[, 1] + x4[, 2], rep(1, 150))) {
    odd <- cbind(x4, extra = extra)
    q <- if (extra[1L] == extra[2L]) 5L else 4L
    expect_error(pp_optimize(odd, sp, q = q, search = "exact"), "`extra`", fixed = TRUE)
    set.seed(1)
    expect_warning(fit <- pp_optimize(odd, sp, q = 4, restarts = 1), "`extra`", fixed = TRUE)
    expect_identical(fit$search, if (q == 4L) "annealing" else "exact")
    expect_gt(fit$index_value, 0.97)
    if (q == 4L) expect_identical(fit$optimum, NA_real_)
    expect_identical(pp_optimum(odd, sp, q = q), NA_real_)
  }
  expect_error(pp_optimize(x4, sp, index = "gini", search = "exact"),
               "needs an index with a closed form")
  expect_error(pp_optimize(x4, sp, index = "lr", r = 1, search = "exact"),
               "not \"lr\" with r = 1")
})

test_that("the same data in other units reach the same value, for every index", {
  crabs <- crabs_set()
  units <- c(25.4, 0.001, 3, 1e4, 0.5)  # one factor per column
  other <- sweep(crabs$x, 2, units, `*`)
  cases <- list(list(index = "lda", search = "annealing"), list(index = "lda_scaled"),
                list(index = "pda"), list(index = "lr", r = 1), list(index = "lr", r = 2),
                list(index = "gini"), list(index = "entropy"))
  for (case in cases) {
    info <- paste(unlist(case), collapse = " ")
    vals <- vapply(list(crabs$x, other), function(x) {
      set.seed(3)
      do.call(pp_optimize, c(list(x, crabs$class, q = 2, restarts = 2), case))$index_value
    }, numeric(1))
    expect_equal(vals[2], vals[1], tolerance = 1e-3, info = info)
  }
})

test_that("a warm start from the optimum stays at the optimum", {
  crabs <- crabs_set()
  for (index in c("lda", "pda")) for (search in c("annealing", "cooling", "halving")) {
    best <- pp_optimize(crabs$x, crabs$class, index = index, q = 2)
    set.seed(4)
    fit <- pp_optimize(crabs$x, crabs$class, index = index, search = search,
                       start = best, restarts = 2)
    expect_identical(fit$q, 2L)
    expect_equal(fit$index_value, best$index_value, tolerance = 1e-9,
                 info = paste(index, search))
  }
  # A start given as a matrix for the variables searched.
  best <- pp_optimize(crabs$x, crabs$class, index = "lr", r = 2, q = 2)
  set.seed(5)
  fit <- pp_optimize(crabs$x, crabs$class, index = "lr", r = 2, q = 2,
                     search = "cooling", start = coef(best), restarts = 1)
  expect_equal(fit$index_value, best$index_value, tolerance = 1e-9)
})

test_that("polished searches of the determinant indices reach the eigenproblem's optimum", {
  # The polish by forward differences in the library takes the annealing's
  # result to the best value, 1 - prod 1 / (1 + l_i) over the q largest
  # eigenvalues of W^-1 B, computed here from scatter matrices of its own;
  # on the data as given (scale = FALSE) the polish runs on them unsphered.
  # The value reported is the library's rating of the projection returned.
  crabs <- crabs_set()
  sets <- list(iris = list(x = x4, class = sp), crabs = crabs)
  cases <- expand.grid(data = names(sets), index = c("lda", "lda_scaled", "pda"), q = 1:2,
                       scale = c(TRUE, FALSE), stringsAsFactors = FALSE)
  # PDA is not invariant under the scaling; its optimum below is the one
  # for the data as given.
  cases <- cases[cases$index != "pda" | !cases$scale, ]
  for (i in seq_len(nrow(cases))) {
    d <- sets[[cases$data[i]]]; index <- cases$index[i]; q <- cases$q[i]
    info <- paste(cases[i, ], collapse = " ")
    s <- scatter(d$x, d$class, index, lambda = 0.3)
    l <- sort(Re(eigen(solve(s$w, s$b), only.values = TRUE)$values), decreasing = TRUE)
    best <- 1 - prod(1 / (1 + l[seq_len(q)]))
    set.seed(20 + i)
    fit <- pp_optimize(d$x, d$class, index = index, q = q, lambda = 0.3, search = "annealing",
                       restarts = 2, scale = cases$scale[i])
    expect_equal(fit$index_value, best, tolerance = 1e-8, info = info)
    expect_equal(fit$index_value, pp_index(predict(fit, d$x)$x, d$class, index, lambda = 0.3),
                 tolerance = 1e-12, info = info)
  }
})

test_that("a start continues the search through the internal entry, without a random draw", {
  start <- qr.Q(qr(matrix(c(1, 0, 0, 0, 0, 1, 0, 0), 4, 2)))
  set.seed(8)
  fit <- pp_optimize(x4, sp, index = "lr", q = 2, search = "halving", start = start,
                     restarts = 1, scale = FALSE, refine = FALSE)
  set.seed(8)
  direct <- native("quorvik_search", 150L, 4L, 3L, x4, as.integer(sp), c(50L, 50L, 50L),
                   3L, 3L, 0.99, 1, 0.001, 2L, 1L, 0.1, start, 1L,
                   index = 0, projection = double(8), status = 0L, counts = double(2),
                   controlled = 1L, threads = 1L)
  expect_identical(as.vector(coef(fit)), direct$projection)
  expect_identical(fit$index_value, direct$index)
})

test_that("bad starts and scales stop with a message naming the argument", {
  fit2 <- pp_optimize(x4, sp, q = 2)
  other <- pp_optimize(x4[, 1:3], sp, q = 2)
  cases <- list(
    list(quote(pp_optimize(x4, sp, q = 2, start = "a")), "`start` must be a numeric p x q matrix"),
    list(quote(pp_optimize(x4, sp, q = 2, start = matrix(1, 3, 2))),
         "`start` must have 4 rows and `q` = 2 columns, not 3 x 2"),
    list(quote(pp_optimize(x4, sp, q = 1, start = fit2)),
         "`start` must have 4 rows and `q` = 1 columns, not 4 x 2"),
    list(quote(pp_optimize(x4, sp, q = 2, start = matrix(c(1:7, NA), 4, 2))),
         "`start` must hold finite values only"),
    list(quote(pp_optimize(x4, sp, q = 2, start = matrix(1, 4, 2))),
         "`start` must have linearly independent columns"),
    list(quote(pp_optimize(x4, sp, start = other)),
         "`start` is a fit on the variables Sepal.Length"),
    list(quote(pp_optimize(x4, sp, q = 2, search = "exact", start = fit2)),
         "`search` = \"exact\" takes none"),
    list(quote(pp_optimize(x4, sp, scale = NA)),
         "`scale` must be TRUE, FALSE or 4 finite positive divisors"),
    list(quote(pp_optimize(x4, sp, scale = c(1, 2))), "`scale` must be TRUE, FALSE or 4"),
    list(quote(pp_optimize(x4, sp, scale = c(1, 2, 0, 1))), "`scale` must be TRUE, FALSE or 4"),
    list(quote(pp_optimize(x4, sp, refine = NA)), "`refine` must be TRUE or FALSE"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
  # The q of a fit given as start is taken when q is not given.
  set.seed(1)
  expect_identical(pp_optimize(x4, sp, start = fit2, restarts = 1)$q, 2L)
})

test_that("the scaling: divisors, coefficients for the variables as given, predict", {
  divisors <- c(1, 2, 4, 8)
  set.seed(2)
  fit <- pp_optimize(x4, sp, index = "gini", q = 2, scale = divisors, restarts = 1)
  expect_equal(unname(fit$scale), divisors)
  expect_equal(crossprod(coef(fit)), diag(2), tolerance = 1e-6, ignore_attr = TRUE)
  expect_identical(predict(fit, x4)$x, fit$projected)
  expect_equal(x4 %*% coef(fit, original = TRUE), fit$projected, ignore_attr = TRUE)
  expect_output(print(fit), "orthonormal for the variables divided by their scale")
  fit0 <- pp_optimize(x4, sp, q = 2, scale = FALSE)
  expect_null(fit0$scale)
  expect_identical(coef(fit0, original = TRUE), coef(fit0))
  expect_output(print(fit0), "orthonormal for the variables as given")
})

test_that("print tells when the restarts disagree", {
  crabs <- crabs_set()
  set.seed(1)
  fit <- pp_optimize(crabs$x, crabs$class, index = "gini", q = 2, search = "cooling",
                     decay = 0.9, restarts = 4, refine = FALSE)
  d <- fit$doubt
  expect_identical(d$restarts, 4L)
  v <- fit$restart_values
  expect_identical(d$agree, sum(v >= max(v) - 1e-3 * abs(max(v))))
  top <- quorvik:::fit_ceiling(tabulate(as.integer(crabs$class)), "gini")
  expect_equal(d$ceiling_gap, (top - max(v)) / top)
  expect_equal(d$angles[fit$kept], 0)
  expect_true(all(d$angles >= 0 & d$angles <= 90))
  meaning <- if (d$doubtful) "Doubt: fewer than half" else "No doubt"
  for (out in list(capture.output(print(fit)), capture.output(summary(fit)))) {
    out <- paste(out, collapse = "\n")
    expect_match(out, sprintf("Searches: %d of 4 reached the best value", d$agree),
                 fixed = TRUE)
    expect_match(out, meaning, fixed = TRUE)
  }
  # The largest principal angle between two spans: the plane of e1 and e2
  # against that of e1 and e2 turned by 30 degrees towards e3 (and scaled,
  # which leaves the span), and against e3, e4.
  turn <- pi / 6
  planes <- list(diag(4)[, 1:2], cbind(c(2, 0, 0, 0), c(0, cos(turn), sin(turn), 0)),
                 diag(4)[, 3:4])
  expect_equal(quorvik:::span_angles(planes, 1L), c(0, 30, 90))
  expect_null(quorvik:::span_angles(NULL, 1L))
  # Where the optimum is known, the gap to it tells instead.
  set.seed(1)
  expect_null(pp_optimize(x4, sp, index = "lr", r = 2, q = 1, search = "annealing",
                          restarts = 3)$doubt)
  expect_null(pp_optimize(x4, sp)$doubt)
  # The Lr index: the informed searches are polished three times as long as
  # the random restarts, which stop 5 % below the best on crabs (q = 2,
  # seed 1); the best reached once is no doubt there.
  set.seed(1)
  lr <- pp_optimize(crabs$x, crabs$class, index = "lr", r = 1, q = 2)
  expect_gt(lr$kept, lr$restarts)
  expect_identical(lr$doubt$agree, 1L)
  expect_false(lr$doubt$doubtful)
  expect_match(paste(capture.output(print(lr)), collapse = " "),
               "the best came from an informed start", fixed = TRUE)
  # A best at the index's ceiling is no doubt, however the others spread: on
  # iris one cut parts setosa from the rest at best, Gini 1 - (100 / 150) / 2.
  top <- 1 - (100 / 150) / 2
  expect_equal(quorvik:::fit_ceiling(c(50L, 50L, 50L), "gini"), top)
  expect_identical(quorvik:::fit_ceiling(c(50L, 50L), "lr"), Inf)
  # How many reached the best, how far the others stopped, and what it means:
  # a doubt where fewer than half reached the best and it is more than 10 %
  # below the ceiling (`top` 2/3: 0.6 is 10 % below it, 0.59 and 0.61 on
  # either side).
  cases <- list(
    list(values = c(top, 0.5, 0.4), doubtful = FALSE, at_ceiling = TRUE,
         text = c("1 of 3 reached the best value (within 0.1%); the other 2 stopped",
                  "index's ceiling")),
    list(values = c(0.59, 0.5, 0.4, 0.45), doubtful = TRUE,
         text = c("Doubt: fewer than half of the searches reached the best, and it is",
                  "11.5% below the index's ceiling: the searches stopped", "with room above them",
                  "more than 1% higher: run more restarts (`restarts`)")),
    list(values = c(0.59, 0.5, 0.4, 0.45), added = 2L, doubtful = TRUE,
         text = c("The adaptive restarts added 2 random restarts",
                  "reached the best (even with restarts added), and it is")),
    list(values = c(0.61, 0.5, 0.4, 0.45), doubtful = FALSE,
         text = "No doubt: the best is within 10% of the index's ceiling."),
    list(values = c(0.59, 0.5, 0.4, 0.5897), added = 4L, doubtful = FALSE,
         text = c("2 of 4 reached the best value (within 0.1%); the other 2 stopped 15.3%",
                  "No doubt: half or more of the searches reached the best.")),
    # no ceiling (Inf: the Lr index)
    list(values = c(0.6, 0.5, 0.55), top = Inf, doubtful = TRUE,
         text = "reached the best: the searches stopped on different peaks. The"),
    list(values = c(0.6, 0.6), top = Inf, doubtful = FALSE,
         text = "Searches: all 2 reached the best value (within 0.1%). No doubt"),
    # Lr's random restarts on a shorter polish: an informed search's win is
    # expected; a random restart's, met by no informed search, is a doubt.
    list(values = c(0.88, 0.881, 0.9), top = Inf, informed = 1L, short = TRUE,
         doubtful = FALSE, text = "the best came from an informed start"),
    list(values = c(0.9, 0.88, 0.8, 0.85), top = Inf, informed = 2L, short = TRUE,
         doubtful = TRUE, text = "fewer than half of the searches of full polish"),
    list(values = c(0.9, 0.88, 0.9, 0.85), top = Inf, informed = 2L, short = TRUE,
         doubtful = FALSE, text = "half or more of the searches polished in full"))
  for (case in cases) {
    d <- quorvik:::restart_doubt(case$values, if (is.null(case$top)) top else case$top,
                                 if (is.null(case$added)) NA_integer_ else case$added,
                                 informed = if (is.null(case$informed)) 0L else case$informed,
                                 short = isTRUE(case$short))
    expect_identical(d$doubtful, case$doubtful, info = case$text[1])
    expect_identical(d$at_ceiling, isTRUE(case$at_ceiling), info = case$text[1])
    shown <- paste(capture.output(quorvik:::print_doubt(d)), collapse = "\n")
    for (text in case$text) expect_match(gsub("\n +", " ", shown), text, fixed = TRUE,
                                          info = text)
  }
  expect_null(quorvik:::restart_doubt(0.5))
})

test_that("the polish turns a full-width projection (q = p) within its span", {
  # With q = p there is no complement to turn towards: only the angles among
  # the columns move the Lr (r = 1) projection.
  x2 <- x4[, 1:2]
  set.seed(1)
  fit <- pp_optimize(x2, sp, index = "lr", q = 2, restarts = 2)
  expect_identical(dim(fit$projection), c(2L, 2L))
  # Orthonormal to the single precision of the library's orthonormalisation,
  # which a search's projection keeps where the polish cannot raise it.
  expect_equal(crossprod(fit$projection), diag(2), ignore_attr = TRUE, tolerance = 1e-7)
  set.seed(1)
  plain <- pp_optimize(x2, sp, index = "lr", q = 2, restarts = 2, refine = FALSE)
  expect_gte(fit$index_value, max(plain$restart_values))
})

test_that("the Lr polish climbs to the closed form with r = 2 and reports the library's rating", {
  # From random orthonormal starts on the standardised crabs, the native
  # polish ends at the trace-ratio optimum that pp_optimum() finds from the
  # eigenproblem, and the value it returns is pp_index() of its projection;
  # with r = 1 it never ends below its start.
  d <- crabs_set()
  x <- scale(d$x)
  codes <- as.integer(d$class)
  sizes <- tabulate(codes)
  set.seed(4)
  for (q in 1:2) {
    optimum <- pp_optimum(x, d$class, "lr", q = q, r = 2, scale = FALSE)
    a <- qr.Q(qr(matrix(rnorm(5 * q), 5, q)))
    out <- quorvik:::polish_projection(x, codes, sizes, "lr", 2L, 0, a)
    expect_equal(out$index, optimum, tolerance = 1e-9, info = q)
    expect_equal(out$index, pp_index(x %*% out$projection, d$class, "lr", r = 2),
                 tolerance = 1e-12)
    expect_equal(crossprod(out$projection), diag(q), tolerance = 1e-12)
    start <- pp_index(x %*% a, d$class, "lr", r = 1)
    out <- quorvik:::polish_projection(x, codes, sizes, "lr", 1L, 0, a, start)
    expect_gte(out$index, start)
    expect_gt(out$ratings, 0)
  }
})

test_that("the polish turns a projection by as many angles as it has directions to move in", {
  # The orthonormal p x q matrices form a manifold of dimension p q - q (q + 1) / 2,
  # their spans one of dimension q (p - q): the angles of an index that depends
  # on the basis within the span and of one that does not.
  for (p in 1:6) for (q in seq_len(p)) {
    expect_equal(quorvik:::polish_angles(p, q, TRUE), p * q - q * (q + 1) / 2,
                 info = paste(p, q))
    expect_equal(quorvik:::polish_angles(p, q, FALSE), q * (p - q), info = paste(p, q))
  }
})

test_that("an informed start of a basis-dependent index is turned within its span", {
  # On the crabs every Lr (r = 1, q = 2) search and polish from the exact
  # projections as they come ends on a peak at 2.8248; from the best turn of
  # the Lr (r = 2) projection within its span the polish reaches 2.98,
  # which only long annealing searches found otherwise.
  d <- crabs_set()
  set.seed(1)
  fit <- pp_optimize(d$x, d$class, index = "lr", q = 2)
  expect_gt(fit$index_value, 2.98)
  # The turn never lowers the value of the start, and leaves it orthonormal.
  x <- scale(d$x)
  codes <- as.integer(d$class)
  a <- qr.Q(qr(matrix(rnorm(15), 5, 3)))
  turned <- quorvik:::turned_start(x, codes, tabulate(codes), "gini", 1L, 0.1, a)
  expect_equal(crossprod(turned), diag(3), tolerance = 1e-12)
  expect_equal(crossprod(turned, a) %*% crossprod(a, turned), diag(3), tolerance = 1e-12)
  expect_gte(pp_index(x %*% turned, d$class, "gini"), pp_index(x %*% a, d$class, "gini"))
})

test_that("a random restart that wins gets the rest of the polish budget", {
  # A winning restart whose short polish stopped below its peak is polished
  # on and never lowered; a winner from an informed start, polished in full
  # already, is left as it is.
  d <- crabs_set()
  x <- scale(d$x)
  attributes(x) <- list(dim = dim(x))
  codes <- as.integer(d$class)
  args <- list(x = x, codes = codes, sizes = tabulate(codes), q = 2L, r = 1L, lambda = 0)
  set.seed(3)
  rough <- qr.Q(qr(matrix(rnorm(10), 5, 2)))
  value <- quorvik:::rate_quiet(x %*% rough, codes, args$sizes, "lr", 1L, 0)$value
  fit <- list(projection = as.double(rough), index = value, polish = 0L, status = 0L)
  other <- list(projection = as.double(diag(5)[, 1:2]), index = -Inf, polish = 0L, status = 0L)
  won <- quorvik:::polish_winner(list(fit, other), args, "lr", restarts = 2L)
  expect_gt(won[[1]]$index, value)
  expect_gt(won[[1]]$polish, 0L)
  expect_identical(won[[2]], other)
  expect_equal(quorvik:::rate_quiet(x %*% matrix(won[[1]]$projection, 5, 2), codes, args$sizes,
                                    "lr", 1L, 0)$value, won[[1]]$index)
  # The same fit as an informed start (past the restarts) is not touched.
  expect_identical(quorvik:::polish_winner(list(other, fit), args, "lr", restarts = 1L),
                   list(other, fit))
})

test_that("the class-parting logistic starts of a split index are its best directions and pairs", {
  x <- scale(as.matrix(iris[, 1:4]))
  codes <- as.integer(iris$Species)
  sizes <- tabulate(codes)
  rate <- function(a, index) pp_index(x %*% a, iris$Species, index)
  for (index in c("gini", "entropy")) for (q in 1:2) {
    starts <- quorvik:::class_split_starts(quorvik:::class_data(x, codes, sizes), q, NULL, index)
    expect_length(starts, 2L)
    for (a in starts) expect_equal(crossprod(a), diag(q), tolerance = 1e-12, info = index)
    values <- vapply(starts, rate, numeric(1), index = index)
    expect_gte(values[1], values[2])
    # With q = 1 the three sets of classes give three directions; the first
    # start is the best of them by the index.
    if (q == 1L) {
      all <- lapply(list(1, 2, 3), function(set) {
        w <- suppressWarnings(glm.fit(cbind(1, x), as.numeric(codes %in% set),
                                      family = binomial()))$coefficients[-1]
        w / sqrt(sum(w^2))
      })
      expect_equal(values[1], max(vapply(all, rate, numeric(1), index = index)))
    }
  }
  # Two classes: one set, weighed seven ways; a default call makes the LDA
  # start and the two best of them.
  two <- iris$Species != "setosa"
  two_classes <- quorvik:::class_data(x[two, ], codes[two] - 1L, c(50L, 50L))
  starts <- quorvik:::class_split_starts(two_classes, 1L, NULL, "gini")
  expect_length(starts, 2L)
  set.seed(1)
  fit <- pp_optimize(x[two, ], droplevels(iris$Species[two]), index = "gini")
  expect_identical(fit$informed, 3L)
  expect_identical(fit$informed_from, c("lda", "split", "split"))
})

test_that("many classes give at most .split_sets class sets, every class among them", {
  sets_of <- function(sizes, shift = 0) {
    codes <- rep(seq_along(sizes), sizes)
    x <- cbind(codes + shift * (codes %% 3), sin(codes))
    quorvik:::many_class_sets(quorvik:::class_data(x, codes, sizes), NULL)
  }
  # every class and pair up to 27 classes
  expect_length(sets_of(rep(3L, 26)), 351L)
  # 40 classes: each class, then the nearest pairs of means, nearest first
  sets <- sets_of(rep(3L, 40))
  expect_length(sets, 400L)
  expect_identical(sets[1:40], as.list(1:40))
  expect_true(all(lengths(sets[-(1:40)]) == 2L))
  expect_false(anyDuplicated(sets) > 0L)
  means <- cbind(1:40, sin(1:40))
  gap <- vapply(sets[-(1:40)], function(k) sqrt(sum((means[k[1], ] - means[k[2], ])^2)), 1)
  expect_false(is.unsorted(gap))
  # 450 classes: the 400 largest alone
  sizes <- rep(c(2L, 3L), c(100L, 350L))
  expect_identical(sets_of(sizes), as.list(c(seq_len(50L), 101:450)))
})

test_that("a default call runs the random and informed searches the README counts", {
  # index, q, random restarts (NA: the adaptive restarts of a split index),
  # informed starts by where they come from. The split indices on the glass
  # fragments, where no search reaches the index's ceiling (on iris the LDA
  # start parts setosa from the others, the ceiling, and no search runs).
  glass <- MASS::fgl
  cases <- list(
    list("lda", 2L, 1L, character(0)),  # the exact solution, no search
    list("gini", 1L, NA, c("lda", "plane", "split", "split")),
    list("entropy", 2L, NA, c("lda", "lr", "split", "split", rep("columns", 4))),
    list("gini", 3L, NA, c("lda", "lr", "split", "split", rep("columns", 4))),
    list("lr", 1L, 16L, "lda"),
    list("lr", 2L, 16L, c("lda", "lr")))
  for (case in cases) {
    set.seed(1)
    fit <- if (quorvik:::is_split_index(case[[1]]))
      pp_optimize(glass[, 1:9], glass$type, index = case[[1]], q = case[[2]]) else
        pp_optimize(x4, sp, index = case[[1]], q = case[[2]])
    label <- paste(case[[1]], "q =", case[[2]])
    if (is.na(case[[3]])) {
      expect_true(fit$restarts %in% seq(quorvik:::.restart_first, quorvik:::.restart_cap,
                                        by = quorvik:::.restart_round), label = label)
    } else {
      expect_identical(fit$restarts, case[[3]], label = label)
    }
    expect_identical(as.character(fit$informed_from), case[[4]], label = label)
    expect_length(fit$restart_values, fit$restarts + length(case[[4]]))
  }
})

test_that("the margin programme gives a hyperplane for a parting that has one, NULL otherwise", {
  x <- rbind(c(0, 0), c(1, 1), c(0, 1), c(1, 0), c(0.5, 2))
  # The first two rows against the other three: no line parts them (XOR).
  expect_null(quorvik:::parting_direction(x, c(TRUE, TRUE, FALSE, FALSE, FALSE),
                                          matrix(0, 2, 0)))
  # Rows 1 and 3 (x1 = 0) against the others: the line x1 = 0.5 or near it.
  below <- c(TRUE, FALSE, TRUE, FALSE, FALSE)
  w <- quorvik:::parting_direction(x, below, matrix(0, 2, 0))
  expect_equal(sum(w^2), 1)
  y <- drop(x %*% w)
  expect_lt(max(y[below]), min(y[!below]))
  # Orthogonal to a given column: in three variables with the third held out.
  x3 <- cbind(x, c(5, -3, 2, 0, 1))
  w3 <- quorvik:::parting_direction(x3, below, matrix(c(0, 0, 1), 3, 1))
  expect_equal(w3[3], 0)
  y3 <- drop(x3 %*% w3)
  expect_lt(max(y3[below]), min(y3[!below]))
  # Wide data: the programme in the coordinates of the rows (parting_space())
  # finds the widest-margin direction of the programme in all the variables,
  # orthogonal to the others; an impossible parting stays NULL.
  set.seed(4)
  xw <- matrix(rnorm(12 * 40), 12, 40)
  others <- qr.Q(qr(matrix(rnorm(40 * 2), 40, 2)))
  below <- rep(c(TRUE, FALSE), 6)
  space <- quorvik:::parting_space(xw, others)
  expect_lte(ncol(space$z), 12)
  full <- quorvik:::parting_direction(xw, below, others)
  spanned <- quorvik:::parting_direction(xw, below, others, space)
  expect_equal(spanned, full, tolerance = 1e-8)
  expect_equal(drop(crossprod(others, spanned)), c(0, 0), tolerance = 1e-12)
  xw[2, ] <- xw[1, ]
  same <- quorvik:::parting_space(xw, others)
  expect_null(quorvik:::parting_direction(xw, c(TRUE, FALSE, below[-(1:2)]), others, same))
})

test_that("the polish by whole rows climbs to the next peak and never falls", {
  skip_if_not_installed("MASS")
  pima <- MASS::Pima.tr
  x <- scale(as.matrix(pima[, 1:7]), center = FALSE)
  codes <- as.integer(pima$type); sizes <- tabulate(codes)
  rate <- function(a, index) pp_index(x %*% a, pima$type, index)
  # From the LDA direction: every move lowers the impurity by whole rows,
  # and the value returned is the library's rating of the projection.
  lda <- unname(pp_optimize(x, pima$type, q = 1, scale = FALSE)$projection)
  for (index in c("gini", "entropy")) {
    start <- rate(lda, index)
    set.seed(3)
    before <- .Random.seed
    out <- quorvik:::split_polish(x, codes, sizes, index, lda, start)
    # The polish draws no random number.
    expect_identical(.Random.seed, before)
    expect_gt(out$index, start)
    expect_identical(out$index, rate(out$projection, index))
    expect_equal(sum(out$projection^2), 1)
  }
  # The polish starts from the cut the library rates: one between distinct
  # projected values, never one among tied rows (rounded data, many ties).
  tied <- round(x %*% lda, 1)
  o <- order(tied)
  for (index in c("gini", "entropy")) {
    cuts <- quorvik:::cut_impurities(codes, 2L, drop(tied), o, index)
    whole <- if (index == "gini") 1 - sum((sizes / sum(sizes))^2) else
      -sum(sizes / sum(sizes) * log(sizes / sum(sizes)))
    scale <- if (index == "gini") 1 else log(2)
    expect_equal(1 - min(cuts, whole) / scale, pp_index(tied, pima$type, index),
                 tolerance = 1e-12, info = index)
  }
  # Two columns: the moved column stays orthogonal to the other.
  a <- qr.Q(qr(cbind(lda, rnorm(7))))
  out <- quorvik:::split_polish(x, codes, sizes, "gini", a, rate(a, "gini"))
  expect_gte(out$index, rate(a, "gini"))
  expect_equal(crossprod(out$projection), diag(2), tolerance = 1e-10)
  # A default call on these data: its searches' peaks, with one observation
  # more on the pure side of the cut, the value that restarts 30 times as
  # long found (10 of the seeds 1 to 12 reach it, 11 with four fixed restarts).
  set.seed(1)
  fit <- pp_optimize(pima[, 1:7], pima$type, index = "entropy", q = 1)
  expect_gte(fit$index_value, 0.3844155841 - 1e-9)
})

# The class pass of a call's data is made once for all its stages (the
# checks, the exact projection, the optimum, the informed starts), and once
# more only for data the call rates in other units (the Lr index's).
test_that("a call makes the class pass of its data once", {
  count <- new.env()
  tick <- bquote(assign("builds", .(count)$builds + 1L, envir = .(count)))
  suppressMessages(trace(quorvik:::class_sums, tick, print = FALSE,
                         where = asNamespace("quorvik")))
  on.exit(suppressMessages(untrace(quorvik:::class_sums, where = asNamespace("quorvik"))))
  x <- iris[, 1:4]
  cases <- list(
    list(pp_optimize, list(q = 2), 1L),
    list(pp_optimize, list(search = "annealing", restarts = 1, decay = 0.9), 1L),
    list(pp_optimize, list(index = "gini", restarts = 1, decay = 0.9), 1L),
    list(pp_optimize, list(index = "entropy", q = 2, restarts = 1, decay = 0.9), 1L),
    list(pp_optimum, list(q = 2), 1L),
    # the largest deviations and the separation check on the data as given
    # (one pass), and the exact projection in the units of the Lr index
    list(pp_optimize, list(index = "lr", r = 2, q = 2), 2L))
  for (case in cases) {
    count$builds <- 0L
    set.seed(1)
    do.call(case[[1L]], c(list(x, iris$Species), case[[2L]]))
    expect_identical(count$builds, case[[3L]], info = deparse(case[[2L]]))
  }
})
