# Which variables carry the separation: the loadings on the standardised
# variables, their order, and the arrows of a biplot, which plot() and
# autoplot() draw over the projected rows of q = 2 directions.

# The loadings on the standardised variables: the weight of each variable
# in the projection (its coefficient for the variables as given) times its
# standard deviation `sd`, the weight it would have on the variable divided
# by its standard deviation. A rise of one standard deviation in a variable
# moves a projected row by its loadings. With scale = TRUE the divisors are
# those standard deviations and the loadings the projection itself, to the
# bit; a constant column has loadings 0.
standard_loadings <- function(projection, divisors, sd) {
  if (is.null(divisors)) divisors <- 1
  projection * (sd / divisors)
}

# The variables by the length of their loadings across the directions,
# longest first (ties in the order of the variables): the order summary()
# lists them in and in which the biplot keeps its arrows.
loading_order <- function(loadings) {
  order(-rowSums(loadings * loadings), seq_len(nrow(loadings)))
}

# The arrows a plot draws by default, and `arrows` checked: FALSE or 0 for
# none, TRUE for the .biplot_arrows longest, a whole number for that many
# (Inf for all).
.biplot_arrows <- 10L

check_arrows <- function(arrows, q) {
  most <- if (isTRUE(arrows)) .biplot_arrows else if (isFALSE(arrows)) 0 else
    if (is.numeric(arrows) && length(arrows) == 1L && !is.na(arrows) && arrows >= 0 &&
          (is.infinite(arrows) || arrows == round(arrows))) arrows
  if (is.null(most))
    stop_arg(paste("`arrows` must be TRUE, FALSE or the number of variables to draw",
                   "(the longest arrows first; Inf for all)."))
  if (most > 0 && q != 2L)
    stop_arg(sprintf(paste("`arrows` draws the variables over the plot of q = 2 directions;",
                           "this fit has q = %d."), q))
  most
}

# The arrows of the `most` variables of longest loadings over projected rows
# z of two columns, as a data frame: from the centre of the rows (x0, y0),
# the average row, to the centre plus f times the loadings (x1, y1), and how
# a label is anchored beyond the tip (hjust, vjust: away from the centre).
# f is common to every arrow, so that lengths and angles compare: as large
# as keeps every tip within 85% of the way from the centre to the edge of
# the rows' range, and at least so large that the longest arrow is half
# the larger half range of the rows, for rows whose centre lies near an
# edge; the plot then widens its limits to the tips. Variables whose
# loadings are shorter than .shortest_arrow times the longest get none:
# their arrows would be a dot under a label at the centre. Attributes:
# `shown` and `of` (how many arrows of how many variables) and `factor`, f.
.shortest_arrow <- 0.05

biplot_arrows <- function(loadings, z, most) {
  l <- loadings[, 1:2, drop = FALSE]
  keep <- loading_order(l)
  size <- sqrt(rowSums(l[keep, , drop = FALSE]^2))
  keep <- keep[size >= .shortest_arrow * size[1L] & size > 0]
  keep <- keep[seq_len(min(length(keep), most))]
  l <- l[keep, , drop = FALSE]
  centre <- colMeans(z)
  lo <- apply(z, 2L, min) - centre
  hi <- apply(z, 2L, max) - centre
  # the room of each arrow along each axis, in multiples of its loading
  room <- c(ifelse(l[, 1L] > 0, hi[1L] / l[, 1L], ifelse(l[, 1L] < 0, lo[1L] / l[, 1L], Inf)),
            ifelse(l[, 2L] > 0, hi[2L] / l[, 2L], ifelse(l[, 2L] < 0, lo[2L] / l[, 2L], Inf)))
  longest <- sqrt(max(0, rowSums(l * l)))
  least <- if (longest > 0) 0.5 * max(hi - lo) / 2 / longest else 0
  f <- max(0.85 * min(room, Inf), least)
  if (!is.finite(f) || !(f > 0)) f <- 1
  angle <- atan2(l[, 2L], l[, 1L])
  out <- data.frame(variable = rownames(loadings)[keep],
                    x0 = rep(centre[1L], length(keep)), y0 = rep(centre[2L], length(keep)),
                    x1 = centre[1L] + f * l[, 1L], y1 = centre[2L] + f * l[, 2L],
                    hjust = 0.5 - 0.5 * cos(angle), vjust = 0.5 - 0.5 * sin(angle),
                    stringsAsFactors = FALSE, row.names = NULL)
  structure(out, shown = length(keep), of = nrow(loadings), factor = f)
}

# Where the labels of the arrows go, in the units of the plot (equal on both
# axes): each beyond its tip by `gap`, anchored by hjust and vjust, labels of
# `width` and `height` each; the longest arrow first, a label that would
# overlap one already placed moves further out along its arrow, or to
# either side of it, to the first place free of them (where none is free
# within a few heights, it stays at its tip). The places as columns lx, ly
# of the arrows, and whether each label left its tip (moved), for a leader
# line from the tip to it.
label_places <- function(arrows, width, height, gap) {
  angle <- atan2(arrows$y1 - arrows$y0, arrows$x1 - arrows$x0)
  placed <- matrix(NA_real_, 0L, 4L)
  lx <- ly <- numeric(nrow(arrows))
  moved <- logical(nrow(arrows))
  box <- function(k, x, y) {
    left <- x - arrows$hjust[k] * width[k]
    bottom <- y - arrows$vjust[k] * height
    c(left, left + width[k], bottom, bottom + height)
  }
  free <- function(b) {
    !nrow(placed) || !any(placed[, 1L] < b[2L] & placed[, 2L] > b[1L] &
                            placed[, 3L] < b[4L] & placed[, 4L] > b[3L])
  }
  for (k in seq_len(nrow(arrows))) {
    along <- c(cos(angle[k]), sin(angle[k]))
    across <- c(-along[2L], along[1L])
    tries <- expand.grid(out = gap + 0.9 * height * (0:4), side = c(0, 1, -1))
    tries <- tries[order(abs(tries$side) * 2 + tries$out / height), ]
    spot <- c(arrows$x1[k], arrows$y1[k]) + gap * along
    for (t in seq_len(nrow(tries))) {
      at <- c(arrows$x1[k], arrows$y1[k]) + tries$out[t] * along +
        tries$side[t] * 1.1 * height * across
      if (free(box(k, at[1L], at[2L]))) {
        spot <- at
        moved[k] <- t > 1L
        break
      }
    }
    lx[k] <- spot[1L]
    ly[k] <- spot[2L]
    placed <- rbind(placed, box(k, spot[1L], spot[2L]))
  }
  arrows$lx <- lx
  arrows$ly <- ly
  arrows$moved <- moved
  arrows
}

# The note under a biplot when it leaves variables out; NULL when not.
biplot_note <- function(arrows) {
  shown <- attr(arrows, "shown")
  of <- attr(arrows, "of")
  if (shown >= of) return(NULL)
  sprintf("arrows: the %d longest of %d variables", shown, of)
}

# The loadings of a fit, for a plot.
fit_loadings <- function(fit) {
  # fits made before they held their loadings
  if (is.null(fit$loadings))
    stop_arg("this fit holds no loadings to draw; fit it again with this version.")
  fit$loadings
}
