# The stages of pp_optimize() once its arguments are checked: the exact
# projection where the index has one, otherwise the restarts of a stochastic
# search, each polished, and the agreement of the restarts.

# The search a call without `search` gets: the closed form where there is one.
default_search <- function(index, r) if (has_exact(index, r)) "exact" else "annealing"

# The exact projection of the data (class_data()) divided by `divisors`, as
# the search result: its value is the library's rating of the projected
# data. NULL when W is singular.
exact_stage <- function(data, settings, q, divisors) {
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  codes <- data$codes; sizes <- data$sizes
  e <- exact_projection(data, settings, q, divisors)
  if (is.null(e$projection)) return(NULL)
  z <- data$x %*% original_coefficients(e$projection, divisors)
  rated <- rate_quiet(z, codes, sizes, index, r, lambda)
  # Columns of sizes far apart (scale = FALSE) can leave the projected data
  # far from the units of the data: those are then rated in units of their
  # own, as pp_index() rates them (the PDA index keeps its units).
  if (rated$vanished > 0 || !is.finite(rated$value))
    rated <- rate_quiet(
      scaled_data(z, unit_plan(class_data(z, codes, sizes), settings, q)$exponent),
      codes, sizes, index, r, lambda)
  value <- rated$value
  # The same numbers optimum_value() gives, from the eigenproblem solved here.
  optimum <- if (index == "lr") sqrt(e$ratio) else 1 - prod(1 / (1 + e$values[seq_len(q)]))
  list(projection = e$projection, index = value, values = value, kept = 1L,
       optimum = optimum,
       exact = list(eigenvalues = e$values, informative = e$informative))
}

# The restarts of a stochastic search for the index of `settings` on the
# data (class_data()) of matrix `given`: the data x (given times 2^exponent,
# the units unit_plan() picks) divided by `divisors`, xs. With
# `sphere` (scaled data) the searches and the polish of the LDA indices run
# on the sphered data (see sphering()), and each result comes back as an
# orthonormal basis of its span in xs. On scaled or sphered data the value
# of each result is the rating of x projected by its coefficients for it,
# the projected data that predict() gives.
#
# Besides the caller's data the stage holds one matrix of their size while
# the searches run, the data searched, which the native searches read in
# place (through .Call): x, when it is a copy, is let go before the searches
# and made again for the ratings after them, and xs once the sphered data
# are made from it. `cache` is the cache of the scatter matrices of x (see
# class_data()), for the informed starts.
search_stage <- function(data, exponent, divisors, settings, q, search, tuning,
                         restarts, refine, sphere = TRUE, start = NULL,
                         cache = scatter_cache()) {
  given <- data$x; codes <- data$codes; sizes <- data$sizes
  rm(data)
  index <- settings$index; r <- settings$r; lambda <- settings$lambda
  x <- scaled_data(given, exponent)
  # One progress bar for the stage: .search_steps for the starts' making,
  # where there are informed starts, and for each search; the steps of the
  # informed starts that turned out NULL are reported once they are made.
  most <- if (refine && is.null(start) && !has_exact(index, r))
    informed_most(index, q, length(sizes)) else 0L
  progress <- progressr::progressor(
    steps = .search_steps * (restarts + most + (most > 0L)))
  informed <- list()
  if (most > 0L) {
    searched <- class_data(x, codes, sizes, cache = cache)
    made <- with_control(list(starts = informed_starts(searched, q, divisors, index)), progress)
    rm(searched)
    informed <- made$starts
    progress(amount = .search_steps * (1L + most - length(informed)) - made$reported)
  }
  rerate <- !is.null(divisors)
  # Where x times 2^exponent is exact, so is the divisors', and x / divisors
  # is the data as given over the divisors as given, the same quotients to
  # the bit: then x goes before xs is made.
  direct <- rerate && exponent != 0L && exact_power(given, divisors, exponent)
  if (direct) rm(x)
  # The garbage of the checks goes before the copies are made, and that of
  # each copy before the next.
  release_memory(given)
  xs <- if (direct) standardise(given, divisors / 2^exponent) else standardise(x, divisors)
  if (rerate && !direct) rm(x)
  release_memory(xs)
  metric <- if (sphere && span_index(index)) sphering(xs) else NULL
  # A start for the sphered data spans what the start spans in xs.
  if (!is.null(start) && !is.null(metric)) start <- solve(metric, start)
  if (!is.null(metric)) xs <- xs %*% metric
  args <- list(x = xs,
               codes = codes, sizes = sizes, method = index_code(index),
               q = q, search = search, temperature = tuning$temperature,
               decay = tuning$decay, energy = tuning$energy,
               r = r, lambda = lambda, start = start,
               threads = tuning$threads)
  rm(xs)
  release_memory(args$x)
  finish <- list(divisors = divisors, metric = metric, refine = refine, index = index)
  fits <- run_searches(args, restarts, finish, informed, progress)
  if (refine && smooth_index(index) && is.null(metric))
    fits <- polish_winner(fits, args, index, restarts)
  if (rerate) {
    args <- NULL
    release_memory(given)
    x <- scaled_data(given, exponent)
    # Each rating leaves its projected data as garbage; on large data a quick
    # collection after each keeps the restarts' from piling up.
    for (i in seq_along(fits)) {
      fits[[i]]$index <- rate_quiet(x %*% original_coefficients(fits[[i]]$projection, divisors),
                                    codes, sizes, index, r, lambda)$value
      release_memory(x, full = FALSE)
    }
  }
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L) kept <- 1L  # every value NaN
  list(projection = fits[[kept]]$projection, index = fits[[kept]]$index,
       values = values, kept = kept, informed = length(informed),
       informed_from = attr(informed, "from"),
       searched = vapply(fits, `[[`, numeric(1), "searched"),
       polish = vapply(fits, `[[`, integer(1), "polish"),
       vanished = sum(vapply(fits, `[[`, numeric(1), "vanished")),
       ratings = sum(vapply(fits, `[[`, numeric(1), "ratings")))
}

# The random restarts are polished with a third of the budget an informed
# start gets; where one of them is the best, it gets the rest of that
# budget here, on the data searched. On vehicle (q = 2, Lr with r = 1) the
# best restart often stood a few tenths of a percent below the peak it had
# reached (bench/DECISIONS.md).
polish_winner <- function(fits, args, index, restarts) {
  values <- vapply(fits, `[[`, numeric(1), "index")
  kept <- which.max(values)
  if (length(kept) == 0L || kept > restarts || fits[[kept]]$status != 0L) return(fits)
  b <- matrix(fits[[kept]]$projection, ncol(args$x), args$q)
  budget <- polish_budget(polish_angles(nrow(b), args$q, basis_dependent(index, args$r)))
  budget <- budget - budget %/% 3L
  polished <- polish_projection(args$x, args$codes, args$sizes, index, args$r, args$lambda,
                                b, values[kept], budget)
  fits[[kept]]$projection <- polished$projection
  fits[[kept]]$index <- polished$index
  fits[[kept]]$polish <- fits[[kept]]$polish + polished$ratings
  fits
}

# Whether multiplying the data and the divisors (already multiplied) by
# 2^-exponent and back is exact: a power of two of 2^0 to 2^1000 that
# overflows neither, whose products are then exact even for subnormal
# numbers.
exact_power <- function(data, divisors, exponent) {
  if (exponent < 1L || exponent > 1000L) return(FALSE)
  top <- max(abs(range(data)))
  is.finite(top * 2^exponent) && all(is.finite(divisors)) &&
    all(divisors / 2^exponent * 2^exponent == divisors)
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
  kept <- !vapply(starts, is.null, logical(1))
  structure(starts[kept], from = from[kept])
}

# Which informed starts informed_starts() makes, and at most how many (some
# may turn out NULL, a singular W).
plane_start <- function(index, q, g) q == 1L && split_index(index) && g > 2L
split_starts <- function(index, q) split_index(index) && q <= 2L
informed_most <- function(index, q, g) {
  1L + (q > 1L || plane_start(index, q, g)) + if (split_starts(index, q)) .split_starts else 0L
}

# Starts for a split index that part a set of classes from the others: for
# each such set (every one with up to seven classes, else each class and
# each pair of classes against the rest; with two classes the one set under
# several weights), the coefficients of a logistic regression of membership
# on the variables, a direction for x / divisors.
# With q = 1 the .split_starts directions the index rates best; with q = 2
# the best .split_starts pairs of the .split_pool best directions, the
# second turned orthogonal to the first (the regressions on at most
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
  } else c(as.list(seq_len(g)), utils::combn(g, 2L, simplify = FALSE))
  # On large data the regressions see evenly spaced rows only, so that they
  # cost little and hold little memory beside the data.
  rows <- if (nrow(x) > .split_rows) unique(round(seq(1, nrow(x), length.out = .split_rows)))
  design <- cbind(1, if (is.null(rows)) x else x[rows, , drop = FALSE])
  member <- if (is.null(rows)) codes else codes[rows]
  # With two classes there is one set; the regression then weighs the
  # class it parts by each of .split_weights, from cuts that leave that
  # class nearly alone on its side to cuts that leave the other so.
  weights <- if (g == 2L) .split_weights else 1
  fits <- expand.grid(set = seq_along(sets), weight = weights)
  directions <- lapply(seq_len(nrow(fits)), function(i) {
    progress_tick()
    y <- as.numeric(member %in% sets[[fits$set[i]]])
    fit <- tryCatch(suppressWarnings(
      stats::glm.fit(design, y, weights = ifelse(y == 1, fits$weight[i], 1),
                     family = stats::quasibinomial())),
      error = function(e) NULL)
    w <- if (is.null(fit)) NULL else fit$coefficients[-1L]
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
  if (g > 2L && .split_screen > 0L && flip_applies(index, nrow(x))) {
    # With three or more classes the best .split_screen directions get a
    # short polish by whole rows (on the regressions' rows) before they are
    # ranked: a direction that parts a set of classes often lies a few rows
    # from a better parting of them. (With two classes the directions all
    # part the one set, and polished they settled on one lower peak.)
    seen <- if (is.null(rows)) x else x[rows, , drop = FALSE]
    if (!is.null(divisors)) seen <- sweep(seen, 2L, divisors, "/")
    seen_codes <- member
    seen_sizes <- tabulate(member, g)
    for (i in order(values, decreasing = TRUE)[seq_len(min(.split_screen, length(values)))]) {
      a <- matrix(directions[[i]])
      own <- rate_quiet(seen %*% a, seen_codes, seen_sizes, index, 1L, 0)$value
      m <- flip_polish(seen, seen_codes, seen_sizes, index, a, own,
                       moves = .screen_moves, tries = .screen_tries)
      directions[[i]] <- drop(m$projection)
      values[i] <- rate(coefficients(m$projection))
    }
  }
  ranked <- directions[order(values, decreasing = TRUE)]
  if (q == 1L) return(lapply(ranked[seq_len(min(.split_starts, length(ranked)))], matrix))
  pool <- ranked[seq_len(min(.split_pool, length(ranked)))]
  pairs <- list()
  for (i in seq_along(pool)) for (j in seq_along(pool)) {
    if (i == j) next
    b <- pool[[j]] - sum(pool[[j]] * pool[[i]]) * pool[[i]]
    norm <- sqrt(sum(b^2))
    if (norm > 1e-8) pairs[[length(pairs) + 1L]] <- cbind(pool[[i]], b / norm)
  }
  if (length(pairs) == 0L) return(list())
  values <- vapply(pairs, function(a) rate(coefficients(a)), numeric(1))
  pairs[order(values, decreasing = TRUE)[seq_len(min(.split_starts, length(pairs)))]]
}

.split_starts <- 2L
.split_pool <- 6L
.split_rows <- 5000L
.split_weights <- c(0.1, 0.2, 0.5, 1, 2, 5, 10)
.split_screen <- 6L
.screen_moves <- 20L
.screen_tries <- 10L

# The library's rating of the data x projected by b as a function of b,
# -Inf where the value cannot be computed, so that a search moves away.
projected_rating <- function(x, codes, sizes, index, r, lambda) {
  function(b) {
    progress_tick()
    v <- rate_quiet(x %*% b, codes, sizes, index, r, lambda)$value
    if (is.finite(v)) v else -Inf
  }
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

.plane_directions <- 48L

.informed_temperature <- 0.1
.flip_hops <- 1L
.hop_temperature <- 0.1
.hop_decay <- 0.99
.informed_split_decay <- 0.995

# The projection a turned within its span, plane by plane of its columns,
# to the best of .turn_angles angles from 0 to 90 degrees in each (a quarter
# turn only swaps two columns and flips a sign, which none of these indices
# sees). On the data measured the Lr (r = 1) polish from the best turn of
# the Lr (r = 2) projection reached values the polish from the projection
# as it came never did (bench/DECISIONS.md).
best_turn <- function(x, codes, sizes, index, r, lambda, a) {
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
      if (v > best) { best <- v; pick <- b }
    }
    a <- pick
  }
  a
}

.turn_angles <- 12L

# One search, then its polish and its way back to the data as given to the
# stage. Without a metric and a polish this is the native search unchanged.
# Besides the projection and its value it returns the native search's status
# and its counts of vanished denominators and of ratings (see R/control.R);
# a search stopped before its end is returned as it stands, unpolished.
finish_search <- function(args, finish) {
  smooth <- finish$refine && smooth_index(finish$index)
  informed <- isTRUE(finish$informed)
  # An informed start spans what the closed-form projection spans, in the
  # basis of its eigenproblem; an index that depends on the basis starts
  # from the best turn of it within that span.
  if (informed && basis_dependent(finish$index, args$r) && args$q > 1L)
    args$start <- best_turn(args$x, args$codes, args$sizes, finish$index, args$r,
                            args$lambda, matrix(args$start, ncol(args$x), args$q))
  # The search takes the steps of its progress but a fifth, left for the
  # polish that follows it.
  polished <- smooth || (finish$refine && flip_applies(finish$index, nrow(args$x)))
  progress_span(0L, if (polished) (.search_steps * 4L) %/% 5L else .search_steps)
  # An informed start of a smooth index is polished as it is: the annealing
  # from it gained nothing there.
  fit <- if (informed && smooth)
    list(projection = as.double(args$start),
         index = rate_quiet(args$x %*% args$start, args$codes, args$sizes,
                            finish$index, args$r, args$lambda)$value,
         status = 0L, vanished = 0, ratings = 0)
  else do.call(search_native, args)
  if (fit$status != 0L) return(fit)
  # A restart asked to stop ends here, before its polish.
  if (stop_requested()) return(list(status = 2L))
  progress_span(.control$reported, .search_steps)
  p <- ncol(args$x)
  b <- matrix(fit$projection, p, args$q)
  value <- fit$index
  polish <- 0L
  if (smooth) {
    # The informed starts get the full budget; the random restarts a third.
    budget <- polish_budget(polish_angles(p, args$q, basis_dependent(finish$index, args$r)))
    if (!informed) budget <- budget %/% 3L
    polished <- polish_projection(args$x, args$codes, args$sizes, finish$index,
                                  args$r, args$lambda, b, value, budget)
    b <- polished$projection; value <- polished$index; polish <- polished$ratings
  }
  vanished <- fit$vanished; ratings <- fit$ratings
  if (finish$refine && flip_applies(finish$index, nrow(args$x))) {
    # The split polish (flip_polish()), then for a random restart .flip_hops
    # times a short annealing search from the best projection so far, from
    # temperature .hop_temperature at decay .hop_decay, polished in turn:
    # the polish ends on the peak nearest the search's result, the hop looks
    # for a higher one nearby. The informed starts' own annealing runs at
    # decay .informed_split_decay, the polish doing the climbing it did; a
    # hop after it gained nothing on the data measured.
    moved <- flip_polish(args$x, args$codes, args$sizes, finish$index, b, value)
    b <- moved$projection; value <- moved$index; polish <- polish + moved$ratings
    for (hop in seq_len(if (informed) 0L else .flip_hops)) {
      if (stop_requested()) return(list(status = 2L))
      # The hop's search takes half the steps left, its polish ticks on.
      progress_span(.control$reported, (.control$reported + .search_steps) %/% 2L)
      hop_args <- args
      hop_args$start <- b
      hop_args$temperature <- min(args$temperature, .hop_temperature)
      hop_args$decay <- min(args$decay, .hop_decay)
      h <- do.call(search_native, hop_args)
      if (h$status != 0L) return(h)
      progress_span(.control$reported, .search_steps)
      vanished <- vanished + h$vanished; ratings <- ratings + h$ratings
      moved <- flip_polish(args$x, args$codes, args$sizes, finish$index,
                           matrix(h$projection, p, args$q), h$index)
      polish <- polish + moved$ratings
      if (moved$index > value) { b <- moved$projection; value <- moved$index }
    }
  }
  # A polish cut short by a request to stop is no result.
  if (stop_requested()) return(list(status = 2L))
  # On scaled data the caller rates b on the data as given to the stage.
  if (!is.null(finish$metric)) b <- orthonormal_basis(finish$metric %*% b)
  list(projection = b, index = value, searched = fit$index, polish = polish,
       status = 0L, vanished = vanished, ratings = ratings)
}

# How much the restarts disagree: how many end within a relative 1e-3 of the
# best, and how far the median lies below it. A search whose restarts do not
# reach the best at least twice has met several peaks, and more restarts or
# a slower schedule may find a higher one.
restart_doubt <- function(values) {
  n <- length(values)
  best <- max(values)
  if (n < 2L || !is.finite(best)) return(NULL)
  scale <- if (best != 0) abs(best) else 1
  agree <- sum(values >= best - 1e-3 * scale)
  list(agree = agree, restarts = n,
       median_gap = (best - stats::median(values)) / scale,
       worst_gap = (best - min(values)) / scale,
       doubtful = agree < 2L)
}

# The lines print() adds about the search: the space the projection is
# orthonormal in, the exact solution, the polish and the doubt.
print_search_notes <- function(x) {
  if (!is.null(x$scale)) {
    cat("Projection: orthonormal for the variables divided by their scale",
        "(scale = TRUE);\n  coef(fit, original = TRUE) gives the coefficients",
        "for the variables as given.\n")
  } else {
    cat("Projection: orthonormal for the variables as given.\n")
  }
  if (!is.null(x$exact)) {
    # Each eigenvalue in its own format, so that one near 0 does not put
    # the others in scientific notation.
    shown <- paste(vapply(x$exact$eigenvalues[seq_len(x$q)], format, "", digits = 5L),
                   collapse = ", ")
    vectors <- if (x$q == 1L) "leading eigenvector" else
      paste(x$q, "leading eigenvectors")
    values <- if (x$q == 1L) "eigenvalue" else "eigenvalues"
    if (x$index == "lr")
      cat(sprintf(paste0("Exact solution: the %s of B - rho W at the largest trace ratio\n",
                         "  rho = %s (%s %s)\n"),
                  vectors, format(x$index_value^2, digits = 8L), values, shown))
    else if (x$q == 1L)
      cat(sprintf("Exact solution: the leading generalised eigenvector of (B, W),\n  %s %s\n",
                  values, shown))
    else
      cat(sprintf(paste0("Exact solution: the span of the %d leading generalised eigenvectors",
                         " of (B, W),\n  %s %s\n"), x$q, values, shown))
    k <- x$exact$informative
    if (!is.na(k) && x$q > k)
      cat(sprintf(paste("Only %d direction%s carr%s class information (at most g - 1 = %d):\n ",
                        "PP%d%s complete%s the basis, and any other completion",
                        "gives the same value.\n"),
                  k, if (k == 1L) "" else "s", if (k == 1L) "ies" else "y",
                  length(x$levels) - 1L, k + 1L,
                  if (x$q > k + 1L) sprintf(" to PP%d", x$q) else "",
                  if (x$q > k + 1L) "" else "s"))
  }
  if (!is.null(x$separated))
    cat("Separating projection: every class is constant along it and the class means ",
        "differ,\n  so the index has no maximum and no search ran; the library rates it ",
        format(x$index_value), ",\n  ",
        if (x$separated) "as its within-class part vanished (below 1e-8).\n"
        else "from a within-class part that rounding alone leaves.\n", sep = "")
  if (!is.null(x$zero_weight))
    cat(strwrap(paste0("Columns left out: ", x$zero_weight, "."), width = 78L, exdent = 2L),
        sep = "\n")
  if (isTRUE(x$informed > 0L)) {
    from <- x$informed_from
    # fits made before the starts said where they came from
    if (is.null(from)) from <- c("lda", if (x$q == 1L) "plane" else "lr")[seq_len(x$informed)]
    split <- sum(from == "split")
    sources <- c(
      if (all(c("lda", "lr") %in% from)) "the exact projections of the LDA and Lr (r = 2) indices"
      else if ("lda" %in% from) "the exact projection of the LDA index",
      if ("plane" %in% from) "the best direction in the plane of its two leading eigenvectors",
      if (split > 0L)
        sprintf("the %d best %s", split, if (x$q == 1L) "class-parting logistic directions"
                else "pairs of class-parting logistic directions"))
    last <- length(sources)
    lines <- paste0(if (last > 1L) c("", rep("", last - 2L), "and ") else "",
                    "from ", sources, c(rep(if (last > 2L) "," else "", last - 1L), "."))
    head <- if (x$informed == 1L) "The last search continued" else
      sprintf("The last %d searches continued", x$informed)
    first <- paste(head, lines[1L])
    lines <- if (nchar(first) <= 78L) c(first, paste0("  ", lines[-1L])) else
      c(head, paste0("  ", lines))
    cat(lines, sep = "\n")
  }
  if (isTRUE(x$refine) && flip_applies(x$index, nrow(x$projected)))
    cat("Every search was polished by moving rows across the cut of its worst column.\n")
  d <- x$doubt
  if (!is.null(d)) {
    cat(sprintf("Restarts: %d of %d within 0.1%% of the best; median %.3g%%, worst %.3g%% below it.\n",
                d$agree, d$restarts, 100 * d$median_gap, 100 * d$worst_gap))
    if (d$doubtful)
      cat("  The restarts disagree: more restarts or a slower schedule",
          "(decay closer to 1)\n  may find a higher value.\n")
  }
}
