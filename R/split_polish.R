# The polish of a split-index projection by whole rows. A split index rates a
# column by its best cut, and the cut parts the rows into the two sides of a
# hyperplane. The polish asks, for the rows whose move to the other side
# would lower the impurity of the worst column's parting most (among rows
# of one class on one side, the nearest the cut first), whether the parting
# with that row moved is still made by some hyperplane orthogonal to the
# other columns; the widest-margin such hyperplane (a small quadratic
# programme) is then the column's new direction, kept when the library rates
# the projection higher. Moving one row at a time, it climbs to the peak
# next to a search's result, often several rows away in the best parting,
# which the searches' random turns of the projection rarely hit: the index
# is constant between the turns where two rows change places, and a turn
# that moves one row across the cut moves others too (bench/DECISIONS.md).

# The impurities of partings by the index's formula: row i of `below` and
# of `above` holds the class counts of the two sides of parting i, k[i] the
# rows below, n the rows in all.
parting_impurities <- function(below, above, k, n, index) {
  side <- function(counts, m) {
    share <- counts / m
    share[!is.finite(share)] <- 0  # an empty side
    if (index == "gini") 1 - rowSums(share^2) else
      -rowSums(ifelse(share > 0, share * log(share), 0))
  }
  (k / n) * side(below, k) + ((n - k) / n) * side(above, n - k)
}

# The impurities of every cut of the codes in the order `o` of the values y:
# cut k has the first k rows of the order below it. A cut between two equal
# values, which no threshold makes, is Inf, as the library passes it over.
cut_impurities <- function(codes, g, y, o, index) {
  n <- length(o)
  if (n < 2L) return(numeric(0))
  below <- apply(outer(codes[o], seq_len(g), `==`), 2L, cumsum)[-n, , drop = FALSE]
  above <- matrix(tabulate(codes, g), n - 1L, g, byrow = TRUE) - below
  impurities <- parting_impurities(below, above, seq_len(n - 1L), n, index)
  sorted <- y[o]
  impurities[sorted[-n] == sorted[-1L]] <- Inf
  impurities
}

# The impurity of the parting `below` with each row moved to the other side
# alone: a row's move changes its class's counts on the two sides, so the
# rows of one class on one side share one value.
moved_row_impurities <- function(codes, g, below, index) {
  n <- length(codes); k <- sum(below)
  l <- tabulate(codes[below], g); r <- tabulate(codes[!below], g)
  # Row c: a row of class c moved up (from below), row g + c: moved down.
  # A side without a row of class c cannot lose one; its count stays at 0
  # in a row no row reads.
  step <- rbind(-diag(g), diag(g))
  moved_below <- pmax(matrix(l, 2L * g, g, byrow = TRUE) + step, 0)
  moved_above <- pmax(matrix(r, 2L * g, g, byrow = TRUE) - step, 0)
  values <- parting_impurities(moved_below, moved_above, rowSums(moved_below), n, index)
  ifelse(below, values[codes], values[g + codes])
}

# A unit vector w orthogonal to the columns of `others` with x %*% w below
# some threshold on the rows `below` and above it on the others, at the
# widest margin; NULL when no such hyperplane parts the rows so (or when
# rounding leaves one of them on the wrong side). With `space`
# (parting_space()) the programme is solved in its coordinates.
parting_direction <- function(x, below, others, space = NULL) {
  sign <- ifelse(below, -1, 1)
  # In the r coordinates of `space` the programme takes no equality
  # constraints: the space lies orthogonal to the others.
  rows <- if (is.null(space)) x else space$z
  equal <- if (is.null(space)) others else matrix(0, ncol(rows), 0L)
  k <- ncol(rows); m <- ncol(equal)
  # The threshold gets a tiny weight so that the programme is strictly
  # convex; the margin is set by the direction alone.
  d <- diag(c(rep(1, k), 1e-8), k + 1L)
  a <- cbind(rbind(equal, matrix(0, 1L, m)), t(cbind(rows, -1) * sign))
  bounds <- c(numeric(m), rep(1, nrow(x)))
  fit <- tryCatch(quadprog::solve.QP(d, numeric(k + 1L), a, bounds, meq = m),
                  error = function(e) NULL)
  if (is.null(fit)) return(NULL)
  w <- fit$solution[seq_len(k)]
  if (!is.null(space)) w <- space$direction(w)
  threshold <- fit$solution[k + 1L]
  if (any(sign * (drop(x %*% w) - threshold) <= 0)) return(NULL)
  # Rounding leaves w a hair from orthogonal to the others; take that out.
  if (ncol(others)) w <- w - drop(others %*% crossprod(others, w))
  size <- sqrt(sum(w^2))
  if (!is.finite(size) || size == 0) NULL else w / size
}

# For wide data (wide_data()), the space parting_direction() searches: the
# widest-margin direction orthogonal to the others lies in the span of the
# rows of x with the others taken out, X~ = x (I - others others'), of at
# most n dimensions where the programme in all p would hold p x p matrices.
# In the orthonormal basis X~' U L^-1/2 of that span (X~ X~' = U L U', its
# eigenvalues above 1e-10 times the largest) a row's projection is its
# coordinates z = U L^1/2 times those of the direction, which `direction`
# maps back to the p variables. NULL for other data.
parting_space <- function(x, others) {
  if (!wide_data(x)) return(NULL)
  xo <- x %*% others
  e <- eigen(tcrossprod(x) - tcrossprod(xo), symmetric = TRUE)
  keep <- e$values > max(e$values) * 1e-10
  u <- e$vectors[, keep, drop = FALSE]
  root <- sqrt(e$values[keep])
  list(z = u * rep(root, each = nrow(x)),
       direction = function(c) {
         y <- u %*% (c / root)
         drop(crossprod(x, y) - others %*% crossprod(xo, y))
       })
}

# One move of column `column` of the projection a (orthonormal columns) on
# the data x: the best of the partings one row away from its best cut that
# some direction orthogonal to the other columns makes, when the library
# rates the projection with that direction higher than `value`. Returns the
# new projection with its value, or NULL.
polish_column <- function(x, codes, sizes, index, a, column, value, rate, tries, budget) {
  g <- length(sizes)
  others <- a[, -column, drop = FALSE]
  y <- drop(x %*% a[, column])
  o <- order(y)
  impurities <- cut_impurities(codes, g, y, o, index)
  if (!any(is.finite(impurities))) return(NULL)  # no cut: one value
  k <- which.min(impurities)
  below <- logical(length(y)); below[o[seq_len(k)]] <- TRUE
  distance <- abs(y - (y[o[k]] + y[o[k + 1L]]) / 2)
  gains <- moved_row_impurities(codes, g, below, index)
  # The rows whose move lowers the impurity most first, and among rows of
  # one class on one side (which move the impurity alike) the nearest the
  # cut, at most .split_polish_tries of them.
  better <- which(gains < impurities[k] - 1e-12 * max(1, impurities[k]))
  better <- better[order(gains[better], distance[better])]
  candidates <- better[seq_len(min(length(better), tries))]
  space <- if (length(candidates)) parting_space(x, others)
  for (j in candidates) {
    if (budget() <= 0L) break
    progress_tick()
    b <- below; b[j] <- !b[j]
    w <- parting_direction(x, b, others, space)
    if (is.null(w)) next
    moved <- a; moved[, column] <- w
    v <- rate(moved)
    if (v > value) return(list(projection = moved, index = v))
  }
  NULL
}

# Polishes the projection a (value: its rating) on the data x: moves of
# the worst column's cut by one row, while they raise the library's rating,
# at most .split_polish_moves of them and .split_polish_programmes programmes in all.
# Returns the projection, its value and the ratings spent.
split_polish <- function(x, codes, sizes, index, a, value, moves = .split_polish_moves,
                        tries = .split_polish_tries, programmes = .split_polish_programmes) {
  rated <- 0L
  left <- programmes
  budget <- function() {
    left <<- left - 1L
    left + 1L
  }
  rating <- projected_rating(x, codes, sizes, index, 1L, 0)
  rate <- function(b) {
    rated <<- rated + 1L
    rating(b)
  }
  for (move in seq_len(moves)) {
    # With one column the worst is that column; with more, each is rated.
    worst <- if (ncol(a) == 1L) 1L else
      which.min(vapply(seq_len(ncol(a)), function(c) rate(a[, c, drop = FALSE]), numeric(1)))
    moved <- polish_column(x, codes, sizes, index, a, worst, value, rate, tries, budget)
    if (is.null(moved)) break
    a <- moved$projection; value <- moved$index
  }
  list(projection = a, index = value, ratings = rated)
}

# Whether the split index's searches on n rows get the polish by whole rows:
# on up to .split_polish_rows rows. A move changes the impurity by about 1 / n
# while each programme grows with n: on 2000 rows (20 variables, five
# classes) the polish with its hop raised the value by 0.2 % at twice the
# call's time, on 5000 rows by 0.05 % at about six times.
split_polish_applies <- function(index, n) is_split_index(index) && n <= .split_polish_rows
