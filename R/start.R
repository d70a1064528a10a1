# The starts of the searches besides their random ones: a start the caller
# gives (a search that continues from a given projection), and the informed
# starts the R layer makes from the data.

# The start of a call as a p x q matrix for the variables searched (divided
# by `divisors` when they are not NULL). A matrix is taken as such a
# projection; a previous fit gives its projection, carried over to this
# call's scaling through its coefficients for the variables as given. Its
# columns must be linearly independent; the search orthonormalises them.
check_start <- function(start, x, q, divisors, vars = colnames(x)) {
  p <- ncol(x)
  if (inherits(start, "pp_projection")) {
    a <- original_coefficients(start$projection, start$scale)
    if (!identical(rownames(a), vars))
      stop_arg(sprintf("`start` is a fit on the variables %s, not on those of `x`.",
                       paste(rownames(a), collapse = ", ")))
    if (!is.null(divisors)) a <- a * divisors
  } else if (is.matrix(start) && is.numeric(start)) {
    a <- start
  } else {
    stop_arg("`start` must be a numeric p x q matrix or a result of pp_optimize().")
  }
  if (nrow(a) != p || ncol(a) != q)
    stop_arg(sprintf("`start` must have %d rows and `q` = %d columns, not %d x %d.",
                     p, q, nrow(a), ncol(a)))
  if (!all(is.finite(a)))
    stop_arg("`start` must hold finite values only.")
  if (qr(a, tol = 1e-10)$rank < q)
    stop_arg("`start` must have linearly independent columns.")
  storage.mode(a) <- "double"
  unname(a)
}

# Starts for the indices without a closed form: the exact projections of the
# LDA index and of the Lr index with r = 2 for the variables searched, where
# W is not singular (one when q = 1, where the two coincide). For the Lr
# index they are polished as they are; for the split indices an annealing
# search continues from them at a temperature of at most
# .informed_temperature. They reached the best Lr values known (r = 1) on
# most data sets measured, and lifted the split indices where the random
# restarts settle on lower peaks (bench/DECISIONS.md).
#
# A split index with q = 1 and three or more classes gets a second start:
# the best of .plane_directions directions in the plane of the two leading
# LDA eigenvectors, where the best single direction of a split index often
# lies when the leading one mixes classes the second one parts
# (bench/DECISIONS.md). With q of 1 or 2 it also gets the starts of
# class_split_starts(). The starts carry, as the attribute
# "from", where each came from ("lda", "lr", "plane", "split").
informed_starts <- function(data, q, divisors, index = "lr") {
  starts <- list(exact_projection(data, .lda_settings, q, divisors)$projection)
  from <- "lda"
  progress_tick()
  if (q > 1L) {
    starts <- c(starts, list(exact_projection(data, index_settings("lr", 2L, 0), q,
                                              divisors)$projection))
    from <- c(from, "lr")
  } else if (plane_start(index, q, length(data$sizes))) {
    starts <- c(starts, list(plane_direction(data, index, divisors)))
    from <- c(from, "plane")
  }
  progress_tick()
  if (split_starts(index, q)) {
    split <- class_split_starts(data, q, divisors, index)
    starts <- c(starts, split)
    from <- c(from, rep("split", length(split)))
  }
  if (column_starts(index, q)) {
    # made by the searches that take them (column_start()), each on its own
    # stream
    count <- column_count(index, nrow(data$x))
    starts <- c(starts, rep(list("columns"), count))
    from <- c(from, rep("columns", count))
  }
  kept <- !vapply(starts, is.null, logical(1))
  structure(starts[kept], from = from[kept])
}

# A start for a split index with q > 1 built column by column: each column
# the result of a q = 1 search (the call's search, at the informed starts'
# decay of at most .informed_split_decay, then on up to 1000 rows the polish
# by whole rows) in the orthogonal complement of the columns before it. A
# split index rates a projection by its worst column; the searches of all q
# columns at once settle on projections whose every column is a peak given
# the others (searching a column again with the others fixed gained
# nothing), while one perfect or near-perfect column after another leaves a
# complement with room for the next: on sonar (entropy, q = 3) such starts
# reached 1.22 to 1.29 times the best value the long searches had found
# (bench/DECISIONS.md). It draws from R's stream, so it is made by the
# restart that searches from it (restart_search()): `start`, and the
# `status` of its searches (0, or that of the one stopped). A column at the
# index's ceiling (`ceiling`) is not polished: nothing rates higher.
column_start <- function(args, index, ceiling = Inf) {
  x <- args$x
  p <- ncol(x)
  b <- matrix(0, p, 0L)
  polish <- split_polish_applies(index, nrow(x))
  # Wide data take no p x p basis of the complement: the data are turned
  # by the reflections of the QR of the columns before (complement_data()).
  wide <- wide_data(x)
  for (j in seq_len(args$q)) {
    if (stop_requested()) return(list(status = 2L))
    column <- args
    if (wide) {
      turn <- if (j > 1L) qr(b)
      column$x <- if (j == 1L) x else complement_data(x, turn, j - 1L)
    } else {
      basis <- if (j == 1L) diag(p) else
        qr.Q(qr(b), complete = TRUE)[, -seq_len(j - 1L), drop = FALSE]
      column$x <- x %*% basis
    }
    column$q <- 1L
    column$start <- NULL
    column$decay <- min(args$decay, .informed_split_decay)
    f <- do.call(search_native, column)
    if (f$status != 0L) return(list(status = f$status))
    a <- matrix(f$projection, ncol = 1L)
    if (polish && !at_ceiling(f$index, ceiling))
      a <- split_polish(column$x, args$codes, args$sizes, index, a, f$index)$projection
    b <- cbind(b, if (!wide) basis %*% a else if (j == 1L) a else
      qr.qy(turn, rbind(matrix(0, j - 1L, 1L), a)))
  }
  list(start = b, status = 0L)
}

# The data x (n x p) in the last p - k coordinates of the orthogonal basis
# of the QR `turn` of k orthonormal columns, x %*% qr.Q(turn, complete =
# TRUE)[, -(1:k)], by the QR's reflections a block of rows at a time: no
# p x p basis.
complement_data <- function(x, turn, k) {
  n <- nrow(x)
  out <- matrix(0, n, ncol(x) - k)
  rows <- max(1L, n %/% 8L)
  for (from in seq(1L, n, by = rows)) {
    i <- from:min(n, from + rows - 1L)
    out[i, ] <- t(qr.qty(turn, t(x[i, , drop = FALSE]))[-seq_len(k), , drop = FALSE])
  }
  out
}

# Which informed starts informed_starts() makes, and at most how many (some
# may turn out NULL, a singular W), on n rows.
plane_start <- function(index, q, g) q == 1L && is_split_index(index) && g > 2L
split_starts <- function(index, q) is_split_index(index) && q <= 3L
column_starts <- function(index, q) is_split_index(index) && q > 1L
column_count <- function(index, n) {
  if (split_polish_applies(index, n)) .column_starts_polished else 1L
}
informed_most <- function(index, q, g, n) {
  1L + (q > 1L || plane_start(index, q, g)) + (if (split_starts(index, q)) .split_starts else 0L) +
    column_starts(index, q) * column_count(index, n)
}

# Starts for a split index that part a set of classes from the others: for
# each such set (every one with up to seven classes, else each class and
# pairs of classes against the rest, many_class_sets(); with two classes the
# one set under several weights), the coefficients of a logistic regression
# of membership on the variables, a direction for x / divisors.
# With q = 1 the .split_starts directions the index rates best; with q = 2
# and 3 the best .split_starts pairs and triples of the .split_pool best
# directions, each turned orthogonal to those before it (the regressions on at most
# .split_rows evenly spaced rows), with three or more classes after a
# short polish by whole rows of the best .split_screen. On the vehicle data
# these lifted the worst of ten default calls from 0.960 to 0.995 of the
# best entropy value known (q = 1) and the vowel Gini pairs from 0.988 to
# 0.996 (bench/DECISIONS.md).
class_split_starts <- function(data, q, divisors, index) {
  x <- data$x; codes <- data$codes; sizes <- data$sizes
  g <- length(sizes)
  sets <- if (g <= 7L) {
    lapply(seq_len(2^(g - 1L) - 1L), function(m) which(bitwAnd(m, 2^(seq_len(g) - 1L)) > 0))
  } else {
    many_class_sets(data, divisors)
  }
  # On large data the regressions see evenly spaced rows only, so that they
  # cost little and hold little memory beside the data.
  rows <- if (nrow(x) > .split_rows) unique(round(seq(1, nrow(x), length.out = .split_rows)))
  seen <- if (is.null(rows)) x else x[rows, , drop = FALSE]
  member <- if (is.null(rows)) codes else codes[rows]
  # With two classes there is one set; the regression then weighs the
  # class it parts by each of .split_weights, from cuts that leave that
  # class nearly alone on its side to cuts that leave the other so.
  weights <- if (g == 2L) .split_weights else 1
  fits <- expand.grid(set = seq_along(sets), weight = weights)
  # With more columns than rows, which are never of full rank, glm.fit()
  # would end with a p x p matrix of its factor: the design holds only the
  # columns its pivoted QR keeps (kept_columns()), which give it the same
  # coefficients, the others' 0.
  wide <- ncol(seen) + 1L > nrow(seen)
  labels <- if (!is.null(colnames(seen))) c("", colnames(seen))
  kept <- if (wide) kept_columns(seen) else seq_len(ncol(seen) + 1L)
  design <- if (wide) cbind(1, seen[, kept[-1L] - 1L, drop = FALSE]) else cbind(1, seen)
  full_rank <- !wide && qr(design)$rank == ncol(design)
  directions <- lapply(seq_len(nrow(fits)), function(i) {
    progress_tick()
    y <- as.numeric(member %in% sets[[fits$set[i]]])
    prior <- ifelse(y == 1, fits$weight[i], 1)
    w <- if (full_rank) logistic_coefficients(design, y, prior)
    if (is.null(w)) {
      fit <- tryCatch(suppressWarnings(
        stats::glm.fit(design, y, weights = prior, family = stats::quasibinomial())),
        error = function(e) NULL)
      release_step(x)
      if (!is.null(fit)) {
        w <- stats::setNames(numeric(ncol(seen) + 1L), labels)
        w[kept] <- fit$coefficients
      }
    }
    w <- w[-1L]
    if (is.null(w)) return(NULL)
    w[is.na(w)] <- 0
    a <- if (is.null(divisors)) w else w * divisors
    norm <- sqrt(sum(a^2))
    if (!is.finite(norm) || norm == 0) NULL else a / norm
  })
  directions <- Filter(Negate(is.null), directions)
  if (length(directions) == 0L) return(list())
  rate <- projected_rating(x, codes, sizes, index, 1L, 0)
  coefficients <- function(a) if (is.null(divisors)) a else a / divisors
  values <- vapply(directions, function(a) rate(coefficients(matrix(a))), numeric(1))
  if (g > 2L && .split_screen > 0L && split_polish_applies(index, nrow(x))) {
    # With three or more classes the best .split_screen directions get a
    # short polish by whole rows (on the regressions' rows) before they are
    # ranked: a direction that parts a set of classes often lies a few rows
    # from a better parting of them. (With two classes the directions all
    # part the one set, and polished they settled on one lower peak.)
    seen <- standardise(seen, divisors)
    seen_codes <- member
    seen_sizes <- tabulate(member, g)
    for (i in order(values, decreasing = TRUE)[seq_len(min(.split_screen, length(values)))]) {
      a <- matrix(directions[[i]])
      own <- rate_quiet(seen %*% a, seen_codes, seen_sizes, index, 1L, 0)$value
      m <- split_polish(seen, seen_codes, seen_sizes, index, a, own,
                       moves = .screen_moves, tries = .screen_tries)
      directions[[i]] <- drop(m$projection)
      values[i] <- rate(coefficients(m$projection))
    }
  }
  ranked <- directions[order(values, decreasing = TRUE)]
  if (q == 1L) return(lapply(ranked[seq_len(min(.split_starts, length(ranked)))], matrix))
  pool <- ranked[seq_len(min(.split_pool, length(ranked)))]
  # Each direction of the pool in turn made orthogonal to the columns before
  # it, in every order: pairs, and for q = 3 triples.
  extend <- function(sets) {
    out <- list()
    for (a in sets) for (k in seq_along(pool)) {
      if (any(attr(a, "from") == k)) next
      b <- pool[[k]]
      for (c in seq_len(ncol(a))) b <- b - sum(b * a[, c]) * a[, c]
      norm <- sqrt(sum(b^2))
      if (norm > 1e-8) out[[length(out) + 1L]] <- structure(cbind(a, b / norm),
                                                            from = c(attr(a, "from"), k))
    }
    out
  }
  sets <- lapply(seq_along(pool), function(i) structure(matrix(pool[[i]]), from = i))
  for (column in 2:q) sets <- extend(sets)
  if (length(sets) == 0L) return(list())
  sets <- lapply(sets, function(a) {
    attr(a, "from") <- NULL
    a
  })
  values <- vapply(sets, function(a) rate(coefficients(a)), numeric(1))
  sets[order(values, decreasing = TRUE)[seq_len(min(.split_starts, length(sets)))]]
}

# The columns of cbind(1, x) (x with more columns than rows) that the
# pivoted QR of glm.fit() keeps, in their order: the first ones independent
# of those before them. Whether a column is kept depends on the columns
# before it only, and once the rows are spanned none is; so the first 2n
# columns decide where they span the rows.
kept_columns <- function(x) {
  n <- nrow(x)
  first <- min(ncol(x), 2L * n - 1L)
  f <- qr(cbind(1, x[, seq_len(first), drop = FALSE]), tol = 1e-11)
  if (f$rank < n && first < ncol(x)) f <- qr(cbind(1, x), tol = 1e-11)
  sort(f$pivot[seq_len(f$rank)])
}

# The sets of classes class_split_starts() parts from the others where there
# are more than seven classes: each class and each pair, where those are at
# most .split_sets; else each class and the pairs of classes whose means (of
# x / divisors) lie nearest, nearest first, to .split_sets sets in all; with
# .split_sets classes or more, the .split_sets largest classes alone (the
# first of equal sizes). Every class and pair of 250 classes made 31375
# regressions: 27 s before any search.
many_class_sets <- function(data, divisors) {
  sizes <- data$sizes
  g <- length(sizes)
  if (g + g * (g - 1) / 2 <= .split_sets)
    return(c(as.list(seq_len(g)), utils::combn(g, 2L, simplify = FALSE)))
  if (g >= .split_sets) return(as.list(sort(order(-sizes)[seq_len(.split_sets)])))
  means <- class_pass(data)$means
  if (!is.null(divisors)) means <- sweep(means, 2L, divisors, "/")
  apart <- as.matrix(stats::dist(means))
  pairs <- which(upper.tri(apart), arr.ind = TRUE)
  pairs <- pairs[order(apart[pairs])[seq_len(.split_sets - g)], , drop = FALSE]
  c(as.list(seq_len(g)), lapply(seq_len(nrow(pairs)), function(k) sort(unname(pairs[k, ]))))
}

# The coefficients of the logistic regression of y (0 or 1) on the columns
# of `design` with prior weights `prior`, by iteratively reweighted least
# squares from the normal equations: the start, the weights' floor, the
# deviance and its stopping rule (a relative change below 1e-8, at most 25
# steps) as stats::glm.fit() takes them for the binomial family, at about
# half its cost on thousands of rows (its pivoting QR each step is most of
# it). NULL where the weighted cross-products are singular, for the caller
# to fit otherwise.
logistic_coefficients <- function(design, y, prior) {
  mu <- (prior * y + 0.5) / (prior + 1)
  eta <- stats::qlogis(mu)
  old <- Inf
  for (step in seq_len(25L)) {
    v <- pmax(mu * (1 - mu), .Machine$double.eps)
    w <- prior * v
    beta <- tryCatch(solve(crossprod(design, design * w),
                           crossprod(design, w * (eta + (y - mu) / v))),
                     error = function(e) NULL)
    if (is.null(beta) || !all(is.finite(beta))) return(NULL)
    eta <- drop(design %*% beta)
    mu <- stats::plogis(eta)
    deviance <- -2 * sum(prior * ifelse(y == 1, log(mu), log1p(-mu)))
    if (is.finite(deviance) && abs(deviance - old) / (abs(deviance) + 0.1) < 1e-8) break
    old <- deviance
  }
  drop(beta)
}

# The best direction for a split index in the plane of the two leading LDA
# eigenvectors of x / divisors, as a p x 1 projection for those variables;
# NULL where W is singular. A direction and its opposite split alike, so
# the angles run over half a turn.
plane_direction <- function(data, index, divisors) {
  x <- data$x; codes <- data$codes; sizes <- data$sizes
  plane <- exact_projection(data, .lda_settings, 2L, divisors)$projection
  if (is.null(plane)) return(NULL)
  angles <- (seq_len(.plane_directions) - 1L) * (pi / .plane_directions)
  coefficients <- if (is.null(divisors)) plane else plane / divisors
  rate <- projected_rating(x, codes, sizes, index, 1L, 0)
  values <- vapply(angles, function(t) rate(coefficients %*% c(cos(t), sin(t))), numeric(1))
  t <- angles[which.max(values)]
  plane %*% c(cos(t), sin(t))
}

# The projection a turned within its span, plane by plane of its columns,
# to the best of .turn_angles angles from 0 to 90 degrees in each (a quarter
# turn only swaps two columns and flips a sign, which none of these indices
# sees). On the data measured the Lr (r = 1) polish from the best turn of
# the Lr (r = 2) projection reached values the polish from the projection
# as it came never did (bench/DECISIONS.md).
turned_start <- function(x, codes, sizes, index, r, lambda, a) {
  rate <- projected_rating(x, codes, sizes, index, r, lambda)
  best <- rate(a)
  q <- ncol(a)
  for (j in seq_len(q - 1L)) for (k in (j + 1L):q) {
    pick <- a
    for (angle in seq_len(.turn_angles - 1L) * (pi / 2 / .turn_angles)) {
      b <- a
      b[, j] <- cos(angle) * a[, j] + sin(angle) * a[, k]
      b[, k] <- cos(angle) * a[, k] - sin(angle) * a[, j]
      v <- rate(b)
      if (v > best) {
        best <- v
        pick <- b
      }
    }
    a <- pick
  }
  a
}
