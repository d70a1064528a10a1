# Plots of a projection: the projected training rows by class, and new rows
# on top when given. Every default of the plot (title, labels, limits,
# colours, symbols, equal aspect, ...) gives way to an argument of the same
# name in `...`.

# The rows a plot shows: the projected training rows with their classes and,
# with newdata, the projected new rows with theirs: `newclass` when given,
# else the response of a formula fit when newdata has it, else the class the
# discriminant rule predicts (`new_known` is FALSE then). Incomplete new rows
# are left out.
plot_rows <- function(x, newdata = NULL, newclass = NULL) {
  out <- list(z = x$projected, class = x$class, new_z = NULL, new_class = NULL,
              new_known = NA)
  if (is.null(newdata)) {
    if (!is.null(newclass)) stop_arg("`newclass` needs `newdata`.")
    return(out)
  }
  rows <- new_rows(x, newdata, stats::na.omit)
  omitted <- rows$omitted
  if (!is.null(newclass)) {
    if (!is.atomic(newclass) || !is.null(dim(newclass)) || length(newclass) != NROW(newdata))
      stop_arg(sprintf("`newclass` must have one class per row of `newdata` (%d), not %d.",
                       NROW(newdata), length(newclass)))
    cls <- if (is.null(omitted)) newclass else newclass[-omitted]
    known <- TRUE
    name <- "newclass"
  } else if (!is.null(rows$response)) {
    cls <- rows$response
    known <- TRUE
    name <- "newdata"
  } else {
    cls <- predict(x, newdata, na.action = stats::na.omit)$class
    known <- FALSE
  }
  if (known) {
    cls <- as.character(cls)
    if (anyNA(cls)) stop_arg(sprintf("the classes of `%s` must not contain NA.", name))
    unknown <- setdiff(unique(cls), x$levels)
    if (length(unknown))
      stop_arg(sprintf("the classes of `%s` must be training classes; unknown: %s.",
                       name, paste(unknown, collapse = ", ")))
    cls <- factor(cls, levels = x$levels)
  }
  out$new_z <- project_new_rows(x, rows$x)
  out$new_class <- cls
  out$new_known <- known
  out
}

# Opacity of the points: opaque up to 2000 rows, then fading with the number
# of rows so that dense regions show as dense.
point_alpha <- function(n) if (n <= 2000) 1 else max(0.04, (2000 / n)^0.75)

with_alpha <- function(col, alpha) {
  if (alpha >= 1) return(col)
  semi <- tryCatch(grDevices::dev.capabilities("semiTransparency")$semiTransparency,
                   error = function(e) NA)
  if (isFALSE(semi)) col else grDevices::adjustcolor(col, alpha.f = alpha)
}

# Colours and symbols per class: the defaults, or `col` / `pch` of `...` when
# they give one value or one per class (other lengths are taken per point, as
# the graphics functions take them).
class_style <- function(levels, dots, pch = 19) {
  g <- length(levels)
  col <- if (g <= 8L) grDevices::hcl.colors(g, "Dark 3") else
    grDevices::hcl.colors(g, "Dynamic")
  style <- list(col = col, pch = rep_len(pch, g), per_point = list(),
                pch_given = !is.null(dots$pch))
  for (name in c("col", "pch")) {
    given <- dots[[name]]
    if (is.null(given)) next
    if (length(given) %in% c(1L, g)) style[[name]] <- rep_len(given, g)
    else style$per_point[[name]] <- given
  }
  style
}

# Where a legend of these labels goes: across the top when it takes at most
# 30% of the plot height there (`ncol` columns and the `share` of the height
# it takes), else in the right margin (`ncol` columns and the margin `width`
# in lines of text). Many classes get smaller text.
legend_plan <- function(labels, cex = 1) {
  if (length(labels) > 8L) cex <- 0.85 * cex
  pin <- graphics::par("pin")
  line <- graphics::par("csi") * cex
  entry <- graphics::strwidth(labels, "inches", cex = cex) + 3 * line
  k <- length(labels)
  if (sum(entry) <= 0.95 * pin[1L])
    return(list(where = "top", ncol = k, cex = cex, share = 1.6 * line / pin[2L]))
  ncol <- max(1L, floor(0.95 * pin[1L] / max(entry)))
  share <- (ceiling(k / ncol) + 0.6) * line / pin[2L]
  if (share <= 0.3)
    return(list(where = "top", ncol = ncol, cex = cex, share = share))
  fit_rows <- max(1L, floor(0.9 * pin[2L] / (1.1 * line)))
  ncol <- ceiling(k / fit_rows)
  list(where = "right", ncol = ncol, cex = cex,
       width = (ncol * max(entry)) / graphics::par("csi") + 1)
}

# Upper limit that leaves `share` of the plot height free above `range`,
# given the 4% R adds on each side of the limits.
head_room <- function(range, share) {
  c(range[1L], range[1L] + diff(range) / max(0.2, 1.04 - 1.08 * share))
}

draw_legend <- function(plan, labels, ...) {
  if (plan$where == "top") {
    graphics::legend("top", legend = labels, ncol = plan$ncol, bty = "n",
                     cex = plan$cex, ...)
  } else {
    usr <- graphics::par("usr")
    graphics::legend(usr[2L] + 0.02 * diff(usr[1:2]), usr[4L], legend = labels,
                     ncol = plan$ncol, bty = "n", xpd = NA, cex = plan$cex, ...)
  }
}

# The plot with its title over the whole figure rather than over the plot
# region when a legend narrows the region, so that a long title still fits.
plot_titled <- function(args, plan) {
  if (!identical(plan$where, "right") || is.null(args$main))
    return(do.call(graphics::plot, args))
  main <- args$main
  args$main <- NULL
  do.call(graphics::plot, args)
  pick <- function(name, default) if (is.null(args[[name]])) default else args[[name]]
  graphics::mtext(main, side = 3L, line = pick("line", 1.5),
                  at = graphics::grconvertX(0.5, "nfc", "user"),
                  cex = pick("cex.main", graphics::par("cex.main")),
                  font = pick("font.main", graphics::par("font.main")),
                  col = pick("col.main", graphics::par("col.main")))
}

check_flag <- function(value, name) {
  if (!is.logical(value) || length(value) != 1L || is.na(value))
    stop_arg(sprintf("`%s` must be TRUE or FALSE.", name))
  value
}

plot.pp_projection <- function(x, newdata = NULL, newclass = NULL, legend = TRUE, ...) {
  legend <- check_flag(legend, "legend")
  dots <- list(...)
  if (length(dots) && (is.null(names(dots)) || !all(nzchar(names(dots)))))
    stop_arg("arguments passed on to the plot through `...` must be named.")
  rows <- plot_rows(x, newdata, newclass)
  style <- class_style(x$levels, dots)
  dots$col <- NULL
  dots$pch <- NULL
  has_new <- !is.null(rows$new_z)
  n <- nrow(rows$z) + if (has_new) nrow(rows$new_z) else 0L
  alpha <- point_alpha(n) * if (has_new) 0.45 else 1
  labels <- x$levels
  key <- list(col = style$col, pch = style$pch)
  if (has_new) {
    labels <- c(labels, "training rows",
                if (rows$new_known) "new rows" else "new rows (predicted class)")
    key <- list(col = c(key$col, "grey55", "grey15"), pch = c(key$pch, 19, 1))
  }
  title <- sprintf("%s index %.4f (%s search)", x$index, x$index_value, x$search)
  switch(if (x$q == 1L) "one" else if (x$q == 2L) "two" else "pairs",
    one = plot_one(x, rows, style, dots, alpha, title, legend, labels, key),
    two = plot_two(x, rows, style, dots, alpha, title, legend, labels, key),
    pairs = plot_pairs(x, rows, style, dots, alpha, title, legend, labels, key))
  invisible(x)
}

# Default arguments overridden by those of the caller.
merged <- function(defaults, dots) utils::modifyList(defaults, dots, keep.null = FALSE)

widen_right_margin <- function(plan) {
  if (!identical(plan$where, "right")) return(NULL)
  mar <- graphics::par("mar")
  graphics::par(mar = c(mar[1:3], mar[4L] + plan$width))
  list(mar = mar)
}

# q = 1: one density per class with a rug of the rows; new rows as points in
# a strip per class below the densities.
plot_one <- function(x, rows, style, dots, alpha, title, legend, labels, key) {
  z <- rows$z[, 1L]
  cls <- rows$class
  lwd <- if (is.null(dots$lwd)) 2 else dots$lwd
  lty <- if (is.null(dots$lty)) 1 else dots$lty
  dots$lwd <- NULL
  dots$lty <- NULL
  dens <- lapply(split(z, cls), function(v) {
    if (length(v) > 1L) stats::density(v) else list(x = v, y = 1)
  })
  top <- max(vapply(dens, function(d) max(d$y), numeric(1)))
  has_new <- !is.null(rows$new_z)
  bottom <- if (has_new) -0.18 * top else 0
  # Lines for the classes, an open circle for the new rows.
  g <- length(dens)
  labels <- c(x$levels, if (has_new) labels[length(labels)])
  key_lwd <- c(rep(lwd, g), if (has_new) NA)
  key_pch <- c(rep(NA, g), if (has_new) 1)
  if (has_new && style$pch_given) key_pch[g + 1L] <- style$pch[1L]
  key_col <- c(style$col, if (has_new) "grey15")
  plan <- if (legend) legend_plan(labels, if (is.null(dots$cex)) 1 else dots$cex)
  share <- if (identical(plan$where, "top")) plan$share else 0
  old <- widen_right_margin(plan)
  if (!is.null(old)) on.exit(graphics::par(old))
  xs <- c(unlist(lapply(dens, `[[`, "x")), if (has_new) rows$new_z[, 1L])
  defaults <- list(x = NA, xlim = range(xs), ylim = head_room(c(bottom, top), share),
                   xlab = colnames(rows$z)[1L], ylab = "density", main = title)
  plot_titled(merged(defaults, dots), plan)
  rug_col <- with_alpha(style$col, min(1, 2 * alpha))
  for (k in seq_along(dens)) {
    graphics::lines(dens[[k]]$x, dens[[k]]$y, col = style$col[k], lwd = lwd,
                    lty = rep_len(lty, length(dens))[k])
    graphics::rug(z[cls == levels(cls)[k]], col = rug_col[k],
                  lwd = if (length(z) > 2000) 0.5 else 1)
  }
  if (has_new) {
    k <- as.integer(rows$new_class)
    level_y <- -top * (0.04 + 0.12 * (k - 1) / max(1, g - 1))
    graphics::points(rows$new_z[, 1L], level_y, col = style$col[k],
                     pch = if (!is.null(style$per_point$pch)) style$per_point$pch else
                       if (style$pch_given) style$pch[k] else 1,
                     cex = if (is.null(dots$cex)) 1 else dots$cex)
    graphics::abline(h = 0, col = "grey80")
  }
  if (legend)
    draw_legend(plan, labels, col = key_col, lwd = key_lwd, pch = key_pch)
}

# q = 2: a scatter plot on equal scales (a projection keeps distances, so
# one unit is as long on both axes), new rows as open circles on top.
plot_two <- function(x, rows, style, dots, alpha, title, legend, labels, key) {
  z <- rows$z
  codes <- as.integer(rows$class)
  has_new <- !is.null(rows$new_z)
  all_z <- rbind(z, rows$new_z)
  plan <- if (legend) legend_plan(labels, if (is.null(dots$cex)) 1 else dots$cex)
  share <- if (identical(plan$where, "top")) plan$share else 0
  old <- widen_right_margin(plan)
  if (!is.null(old)) on.exit(graphics::par(old))
  col <- if (is.null(style$per_point$col)) with_alpha(style$col, alpha)[codes] else
    style$per_point$col
  pch <- if (is.null(style$per_point$pch)) style$pch[codes] else style$per_point$pch
  defaults <- list(x = z[, 1L], y = z[, 2L], col = col, pch = pch,
                   cex = if (nrow(all_z) > 5000) 0.6 else 1,
                   xlab = colnames(z)[1L], ylab = colnames(z)[2L], main = title,
                   asp = 1, xlim = range(all_z[, 1L]),
                   ylim = head_room(range(all_z[, 2L]), share))
  args <- merged(defaults, dots)
  plot_titled(args, plan)
  if (has_new) {
    k <- as.integer(rows$new_class)
    graphics::points(rows$new_z[, 1L], rows$new_z[, 2L], col = style$col[k], pch = 1,
                     lwd = 1.5, cex = args$cex)
  }
  if (legend) draw_legend(plan, labels, col = key$col, pch = key$pch)
}

# Limits for the columns of a pairs plot on equal scales: each column's
# range widened about its middle to the widest range of them all. A common
# range for all columns would squeeze the points into a corner, since the
# projected data are not centred and their columns lie far apart.
pairs_limits <- function(z) {
  lo <- apply(z, 2L, min)
  hi <- apply(z, 2L, max)
  width <- max(hi - lo)
  if (!(width > 0)) width <- 1
  mid <- lo / 2 + hi / 2
  # pmin and pmax keep the widest column's own rows inside despite rounding.
  rbind(pmin(lo, mid - width / 2), pmax(hi, mid + width / 2))
}

# q >= 3: a pairs plot on equal scales, every column on limits of the same
# width, with the legend in the right outer margin.
plot_pairs <- function(x, rows, style, dots, alpha, title, legend, labels, key) {
  axis_titles <- intersect(names(dots), c("xlab", "ylab"))
  if (length(axis_titles))
    stop_arg(sprintf(paste("`%s` does not apply to the pairs plot of q >= 3 columns;",
                           "`labels` names its panels."), axis_titles[[1L]]))
  has_new <- !is.null(rows$new_z)
  all_z <- rbind(rows$z, rows$new_z)
  codes <- c(as.integer(rows$class), as.integer(rows$new_class))
  is_new <- rep(c(FALSE, TRUE), c(nrow(rows$z), if (has_new) nrow(rows$new_z) else 0L))
  col <- if (is.null(style$per_point$col))
    ifelse(is_new, style$col[codes], with_alpha(style$col, alpha)[codes]) else
      style$per_point$col
  pch <- if (is.null(style$per_point$pch)) ifelse(is_new, 1, style$pch[codes]) else
    style$per_point$pch
  cex <- if (is.null(dots$cex)) (if (nrow(all_z) > 5000) 0.5 else 0.8) else dots$cex
  # pairs() takes one xlim and ylim for every panel, but each column's own
  # range otherwise: two undrawn rows at the corners of pairs_limits() give
  # every column limits of the same width.
  if (is.null(dots$xlim) && is.null(dots$ylim)) {
    all_z <- rbind(all_z, pairs_limits(all_z))
    col <- c(rep_len(col, nrow(all_z) - 2L), NA, NA)
    pch <- c(rep_len(pch, nrow(all_z) - 2L), NA, NA)
  }
  width <- 0
  legend_cex <- (if (is.null(dots$cex)) 1 else dots$cex) *
    (if (length(labels) > 8L) 0.85 else 1)
  if (legend) {
    line <- graphics::par("csi") * legend_cex
    entry <- graphics::strwidth(labels, "inches", cex = legend_cex) + 3 * line
    rows_fit <- max(1L, floor(0.9 * graphics::par("din")[2L] / (1.1 * line)))
    ncol <- ceiling(length(labels) / rows_fit)
    # In lines of the outer margin, which pairs() draws with R's text size
    # for a layout of three or more rows and columns, 0.66 times the size
    # the legend is written in.
    width <- (ncol * max(entry) / graphics::par("csi") + 1) / 0.66
  }
  defaults <- list(x = all_z, col = col, pch = pch, cex = cex, main = title,
                   asp = 1, gap = 0.4,
                   oma = c(4, 4, 6, 4 + width))
  do.call(graphics::pairs, merged(defaults, dots))
  if (legend) {
    old <- graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0),
                         new = TRUE)
    on.exit(graphics::par(old))
    graphics::plot.new()
    graphics::legend("right", legend = labels, col = key$col, pch = key$pch, bty = "n",
                     ncol = ncol, cex = legend_cex, inset = 0.01)
  }
}
