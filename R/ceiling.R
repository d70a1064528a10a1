# The ceiling of a split index: the highest value the Gini or entropy index
# can reach on any data with the class sizes given. Each column is rated by
# its best single cut, and the weighted impurity of the two sides of a cut is
# concave in the counts on one side, so it is least at a cut that splits no
# class: the classes parted into two pure groups. Among those the best is
# found by a knapsack over the class sizes, exact for any number of classes:
# the classes of one size go in as bundles of 1, 2, 4, ... of them, which
# make every count from none to all, so that its cost grows with the
# distinct sizes (at most about sqrt(2 n)) and not with the classes (1e5
# classes of 2 rows took hours one class at a time).

# The ceiling and the parting that reaches it: `value`, and `groups`, the
# number of classes on each side. NULL for an index that is not a split
# index.
split_ceiling <- function(sizes, index) {
  if (!index %in% c("gini", "entropy")) return(NULL)
  sizes <- sizes[sizes > 0]
  g <- length(sizes)
  n <- sum(sizes)
  if (g < 2L) return(list(value = if (index == "gini") 1 else NaN, groups = c(g, 0L)))
  # best[a + 1]: the largest sum of squared sizes of a group of a rows, a up
  # to n / 2 (-Inf where no group has a rows); members[a + 1]: its number of
  # classes.
  half <- n %/% 2
  best <- c(0, rep(-Inf, half))
  members <- integer(half + 1L)
  each <- table(sizes)
  for (i in seq_along(each)) {
    s <- as.numeric(names(each)[i])
    left <- as.integer(each[[i]])
    bundle <- 1L
    while (left > 0L) {
      k <- min(bundle, left)
      left <- left - k
      bundle <- 2L * bundle
      rows <- k * s
      if (rows > half) next
      from <- seq_len(half + 1L - rows)
      gain <- best[from] + k * s^2
      better <- gain > best[from + rows]
      members[from[better] + rows] <- members[from[better]] + k
      best[from[better] + rows] <- gain[better]
    }
  }
  a <- which(is.finite(best))[-1L] - 1L
  q <- best[a + 1L]
  impurity <- if (index == "gini") {
    # 1 - sum over both sides of (squared size of a class / side size) / n
    1 - (q / a + (sum(sizes^2) - q) / (n - a)) / n
  } else {
    # sum over both sides of size ln(size) less sum over classes of s ln s,
    # over n, and in units of ln g
    (xlogx(a) + xlogx(n - a) - sum(xlogx(sizes))) / n / log(g)
  }
  k <- which.min(impurity)
  list(value = 1 - impurity[k], groups = c(members[a[k] + 1L], g - members[a[k] + 1L]))
}

xlogx <- function(v) ifelse(v > 0, v * log(v), 0)

# The sentence that gives the ceiling of a fit of a split index, for a
# plot's subtitle or a printed fit; NULL for other indices.
ceiling_note <- function(fit) {
  # a fit has its classes, its summary their sizes
  sizes <- if (!is.null(fit$class)) tabulate(as.integer(fit$class), length(fit$levels)) else
    as.integer(fit$sizes)
  top <- split_ceiling(sizes, fit$index)
  if (is.null(top)) return(NULL)
  sprintf(paste("The %s index is at most %s with these %d classes: one cut per column",
                "parts them at best into two pure groups (%d and %d classes)."),
          fit$index, format(top$value, digits = 4L), length(fit$levels),
          max(top$groups), min(top$groups))
}

# The highest value the index can take on data with these class sizes: the
# split indices' ceiling, Inf for the others.
fit_ceiling <- function(sizes, index) {
  top <- split_ceiling(sizes, index)
  if (is.null(top)) Inf else top$value
}

# Whether a value reaches the ceiling (fit_ceiling(); never for Inf): no
# projection rates higher, so no further search can gain. Up to a relative
# 1e-9, the rounding of the library's sums.
at_ceiling <- function(value, ceiling) {
  is.finite(ceiling) && is.finite(value) && value >= ceiling - 1e-9 * abs(ceiling)
}
