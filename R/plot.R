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

# The symbols of the classes beyond the eighth: filled shapes, and the open
# shape of each that marks the new rows of its class.
.class_pch <- c(19, 17, 15, 18)
.open_pch <- c(1, 2, 0, 5)
.palette_size <- 8L

# The default colours and symbols of g classes: up to eight classes one
# colour each of a qualitative palette and a filled circle; beyond, the
# eight colours cycle and each cycle takes the next shape, so that no two of
# the first 32 classes look alike. (More hues would make neighbouring
# classes, and the two ends of a hue circle, indistinguishable.)
class_palette <- function(g) {
  k <- seq_len(g) - 1L
  shape <- (k %/% .palette_size) %% length(.class_pch) + 1L
  list(col = grDevices::hcl.colors(min(g, .palette_size), "Dark 3")[k %% .palette_size + 1L],
       pch = .class_pch[shape], open = .open_pch[shape])
}

# Beyond this many classes their names are written at their means too.
.named_classes <- 8L

# Legends of more keys than this, one per look of the rows, say nothing a
# reader could use.
.most_keys <- 12L

# Colours and symbols per class, and the keys of the classes in the legend.
# `col` or `pch` of `...` with one value or one per class set those of the
# classes; other lengths are taken per training row (recycled to the rows, as
# the graphics functions take them), and where the rows of every class then
# share one colour and symbol, those are the class's own (for its density,
# its new rows and its key). Where they do not, the legend has one key per
# colour and symbol in use, labelled with the classes whose rows have it,
# and none (with a message) beyond .most_keys of them.
class_style <- function(levels, dots, class) {
  g <- length(levels)
  style <- class_palette(g)
  style$per_point <- list()
  style$pch_given <- !is.null(dots$pch)
  for (name in c("col", "pch")) {
    given <- dots[[name]]
    if (is.null(given)) next
    if (length(given) %in% c(1L, g)) style[[name]] <- rep_len(given, g)
    else style$per_point[[name]] <- rep_len(given, length(class))
  }
  if (style$pch_given) style$open <- style$pch
  codes <- as.integer(class)
  style$keys <- list(labels = levels, col = style$col, pch = style$pch)
  if (!length(style$per_point)) return(style)
  col <- if (is.null(style$per_point$col)) style$col[codes] else style$per_point$col
  pch <- if (is.null(style$per_point$pch)) style$pch[codes] else style$per_point$pch
  look <- match(paste(col, pch, sep = "\r"), unique(paste(col, pch, sep = "\r")))
  looks <- tapply(look, factor(codes, seq_len(g)), function(v) unique(v)[1L])
  consistent <- all(tapply(look, codes, function(v) all(v == v[1L])))
  if (consistent) {
    present <- !is.na(looks)
    first <- match(looks[present], look)
    # the rows' own values when every class has rows, keeping their type
    take <- function(own, rows) if (all(present)) rows else replace(own, present, rows)
    style$col <- take(style$col, col[first])
    style$pch <- take(style$pch, pch[first])
    if (!is.null(style$per_point$pch)) style$open <- take(style$open, pch[first])
    style$keys <- list(labels = levels, col = style$col, pch = style$pch)
    return(style)
  }
  kinds <- sort(unique(look))
  if (length(kinds) > .most_keys) {
    message(sprintf(paste("plot(): the %d colours and symbols given per row do not follow",
                          "the classes; no legend of the classes is drawn."), length(kinds)))
    style$keys <- NULL
    return(style)
  }
  first <- match(kinds, look)
  style$keys <- list(
    labels = vapply(kinds, function(k) {
      paste(levels[sort(unique(codes[look == k]))], collapse = ", ")
    }, ""),
    col = col[first], pch = pch[first])
  style
}

# Where the legend goes: "auto" (legend = TRUE) across the top when it fits
# there, else in the right margin; "right" in the right margin; a position of
# legend() inside the plot; "none" (legend = FALSE).
.legend_inside <- c("topleft", "top", "topright", "left", "center", "bottomleft",
                    "bottom", "bottomright")

check_legend <- function(legend) {
  if (isTRUE(legend)) return("auto")
  if (isFALSE(legend)) return("none")
  if (is.character(legend) && length(legend) == 1L &&
      legend %in% c("auto", "none", "right", .legend_inside))
    return(legend)
  stop_arg(paste("`legend` must be TRUE, FALSE, \"none\", \"right\" (in the margin) or a",
                 "position inside the plot:", paste0(paste(sprintf("\"%s\"", .legend_inside),
                                                           collapse = ", "), ".")))
}

# The width of a legend of these labels in inches, as legend() lays it out:
# per column the widest label and 2.5 character widths for the symbol, 4
# with a line.
legend_width <- function(labels, cex, ncol, lines = FALSE) {
  char <- graphics::par("cin")[1L] * cex
  ncol * (max(graphics::strwidth(labels, "inches", cex = cex)) +
            (if (lines) 4 else 2.5) * char)
}

# The share of the device width the right-margin legend may take; its text
# gets smaller (down to 0.7 of its size) before it takes more.
.legend_share <- 0.3

# Where a legend of these labels goes (see check_legend()) and how: across
# the top when it takes at most 30% of the plot height there (`ncol`
# columns and the `share` of the height it takes), else in the right margin
# (`ncol` columns and the `width` of the margin in lines of text, the
# legend's own width and a gap); inside the plot in one column, or more when
# its rows would not fit. Many classes get smaller text.
legend_plan <- function(labels, cex = 1, where = "auto", lines = FALSE) {
  if (where == "none") return(NULL)
  if (length(labels) > 8L) cex <- 0.85 * cex
  pin <- graphics::par("pin")
  line <- graphics::par("csi") * cex
  k <- length(labels)
  fit_rows <- max(1L, floor(0.9 * pin[2L] / (1.1 * line)))
  if (where %in% .legend_inside)
    return(list(where = where, ncol = ceiling(k / fit_rows), cex = cex))
  if (where == "auto") {
    entry <- graphics::strwidth(labels, "inches", cex = cex) + 3 * line
    if (sum(entry) <= 0.95 * pin[1L])
      return(list(where = "top", ncol = k, cex = cex, share = 1.6 * line / pin[2L]))
    ncol <- max(1L, floor(0.95 * pin[1L] / max(entry)))
    share <- (ceiling(k / ncol) + 0.6) * line / pin[2L]
    if (share <= 0.3)
      return(list(where = "top", ncol = ncol, cex = cex, share = share))
  }
  # In the margin the legend may run over the height of the device.
  din <- graphics::par("din")
  ncol <- ceiling(k / max(1L, floor(0.95 * din[2L] / line)))
  width <- legend_width(labels, cex, ncol, lines)
  most <- .legend_share * din[1L]
  if (width > most) {
    cex <- cex * max(0.7, most / width)
    width <- legend_width(labels, cex, ncol, lines)
  }
  gap <- 0.5 * graphics::par("csi")
  list(where = "right", ncol = ncol, cex = cex, gap = gap,
       height = ceiling(k / ncol) * graphics::par("csi") * cex,
       width = (gap + width) / graphics::par("csi") + 0.5)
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
  } else if (plan$where == "right") {
    usr <- graphics::par("usr")
    at <- graphics::grconvertX(graphics::grconvertX(usr[2L], "user", "inches") + plan$gap,
                               "inches", "user")
    # level with the top of the plot, or centred on the device when taller
    top <- if (plan$height <= graphics::par("pin")[2L]) usr[4L] else
      graphics::grconvertY(0.5 + plan$height / 2 / graphics::par("din")[2L], "ndc", "user")
    graphics::legend(at, top, legend = labels, ncol = plan$ncol, bty = "n", xpd = NA,
                     cex = plan$cex, ...)
  } else {
    graphics::legend(plan$where, legend = labels, ncol = plan$ncol, cex = plan$cex,
                     inset = 0.02, bg = grDevices::adjustcolor("white", 0.85),
                     box.col = "grey70", ...)
  }
}

# The ceiling of a split index as lines of a subtitle that fit the width of
# the device at the size `cex`; NULL for other indices.
subtitle_lines <- function(x, cex = 0.8) {
  note <- ceiling_note(x)
  if (is.null(note)) return(NULL)
  wide <- graphics::strwidth(note, "inches", cex = cex)
  room <- 0.92 * graphics::par("din")[1L]
  if (wide <= room) return(note)
  strwrap(note, width = floor(nchar(note) * room / wide))
}

# A graphics function (graphics::plot() unless given) on the arguments
# `args`, each passed by a name bound to its value: plot's default method
# deparses its x and y for axis labels it may not use, which for the values
# themselves (as do.call() would pass them) takes seconds on a million rows,
# and a symbol or call given as a label (plotmath) would be evaluated.
plot_by_name <- function(args, fun = graphics::plot) {
  env <- new.env(parent = emptyenv())
  given <- names(args)
  if (is.null(given)) given <- character(length(args))
  for (k in seq_along(args)) {
    bound <- if (given[k] %in% c("x", "y")) given[k] else paste0(".arg", k)
    assign(bound, args[[k]], envir = env)
    args[[k]] <- as.name(bound)
  }
  do.call(fun, args, envir = env)
}

# The plot with its title drawn apart when it has a subtitle, or when a
# legend in the right margin narrows the plot region: then the title is over
# the whole figure, so that a long title still fits.
plot_titled <- function(args, plan, subtitle = NULL) {
  right <- identical(plan$where, "right")
  if ((!right && is.null(subtitle)) || is.null(args$main))
    return(plot_by_name(args))
  main <- args$main
  args$main <- NULL
  plot_by_name(args)
  pick <- function(name, default) if (is.null(args[[name]])) default else args[[name]]
  at <- if (right) graphics::grconvertX(0.5, "nfc", "user") else mean(graphics::par("usr")[1:2])
  k <- length(subtitle)
  if (k) graphics::mtext(rev(subtitle), side = 3L, line = 0.3 + 0.85 * (seq_len(k) - 1L),
                         at = at, cex = 0.8)
  graphics::mtext(main, side = 3L, line = pick("line", 1.5 + 0.85 * k), at = at,
                  cex = pick("cex.main", graphics::par("cex.main")),
                  font = pick("font.main", graphics::par("font.main")),
                  col = pick("col.main", graphics::par("col.main")))
}

# Text with a white halo, readable over points, placed by `adj` as text()
# places it.
halo_text <- function(x, y, labels, cex, adj = NULL) {
  dx <- 0.08 * graphics::strwidth("m", cex = cex)
  dy <- 0.08 * graphics::strheight("m", cex = cex)
  for (a in seq(0, 2 * pi, length.out = 9L)[-9L])
    graphics::text(x + dx * cos(a), y + dy * sin(a), labels, cex = cex, col = "white",
                   font = 2L, adj = adj)
  graphics::text(x, y, labels, cex = cex, col = "grey10", font = 2L, adj = adj)
}

# The names of many classes at the means of their rows.
name_classes <- function(levels, x, y, codes, cex = 0.75) {
  if (length(levels) <= .named_classes) return(invisible())
  mx <- tapply(x, factor(codes, seq_along(levels)), mean)
  my <- tapply(y, factor(codes, seq_along(levels)), mean)
  keep <- !is.na(mx)
  halo_text(mx[keep], my[keep], levels[keep], cex)
}

plot.pp_projection <- function(x, newdata = NULL, newclass = NULL, legend = TRUE,
                               arrows = FALSE, ...) {
  where <- check_legend(legend)
  most <- check_arrows(arrows, x$q)
  dots <- list(...)
  if (length(dots) && (is.null(names(dots)) || !all(nzchar(names(dots)))))
    stop_arg("arguments passed on to the plot through `...` must be named.")
  rows <- plot_rows(x, newdata, newclass)
  style <- class_style(x$levels, dots, rows$class)
  dots$col <- NULL
  dots$pch <- NULL
  has_new <- !is.null(rows$new_z)
  n <- nrow(rows$z) + if (has_new) nrow(rows$new_z) else 0L
  alpha <- point_alpha(n) * if (has_new) 0.45 else 1
  key <- style$keys
  if (has_new) {
    key$labels <- c(key$labels, "training rows",
                    if (rows$new_known) "new rows" else "new rows (predicted class)")
    key$col <- c(key$col, "grey55", "grey15")
    key$pch <- c(key$pch, 19, 1)
  }
  if (is.null(key) || !length(key$labels)) where <- "none"
  title <- sprintf("%s index %.4f (%s search)", x$index, x$index_value, x$search)
  switch(if (x$q == 1L) "one" else if (x$q == 2L) "two" else "pairs",
    one = plot_one(x, rows, style, dots, alpha, title, where),
    two = plot_two(x, rows, style, dots, alpha, title, where, key, most),
    pairs = plot_pairs(x, rows, style, dots, alpha, title, where, key))
  invisible(x)
}

# Default arguments overridden by those of the caller.
merged <- function(defaults, dots) utils::modifyList(defaults, dots, keep.null = FALSE)

# The margins of a plot with its legend in the right margin and `lines`
# lines of subtitle: the right margin widened by the legend's width, the top
# one by the subtitle. The margins before, for on.exit(), or NULL.
widen_margins <- function(plan, lines = 0L) {
  right <- identical(plan$where, "right")
  if (!right && !lines) return(NULL)
  mar <- graphics::par("mar")
  graphics::par(mar = c(mar[1:2], mar[3L] + 0.85 * lines,
                        if (right) max(mar[4L], plan$width) else mar[4L]))
  list(mar = mar)
}

# q = 1: one density per class with a rug of the rows; new rows as points in
# a strip per class below the densities. The legend keys are the classes'
# lines (in their colours, which colours given per row set only where they
# follow the classes), and the new rows.
plot_one <- function(x, rows, style, dots, alpha, title, where) {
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
  g <- length(dens)
  new_label <- if (has_new) {
    if (rows$new_known) "new rows" else "new rows (predicted class)"
  }
  labels <- c(x$levels, new_label)
  key_lwd <- c(rep(lwd, g), if (has_new) NA)
  key_pch <- c(rep(NA, g), if (has_new) if (style$pch_given) style$pch[1L] else 1)
  key_col <- c(style$col, if (has_new) "grey15")
  plan <- legend_plan(labels, if (is.null(dots$cex)) 1 else dots$cex, where, lines = TRUE)
  share <- if (identical(plan$where, "top")) plan$share else 0
  subtitle <- if (is.null(dots$main)) subtitle_lines(x)
  old <- widen_margins(plan, length(subtitle))
  if (!is.null(old)) on.exit(graphics::par(old))
  xs <- c(unlist(lapply(dens, `[[`, "x")), if (has_new) rows$new_z[, 1L])
  defaults <- list(x = NA, xlim = range(xs), ylim = head_room(c(bottom, top), share),
                   xlab = colnames(rows$z)[1L], ylab = "density", main = title)
  plot_titled(merged(defaults, dots), plan, subtitle)
  rug_col <- if (is.null(style$per_point$col)) with_alpha(style$col, min(1, 2 * alpha)) else
    with_alpha(style$per_point$col, min(1, 2 * alpha))
  for (k in seq_along(dens)) {
    graphics::lines(dens[[k]]$x, dens[[k]]$y, col = style$col[k], lwd = lwd,
                    lty = rep_len(lty, length(dens))[k])
    mine <- cls == levels(cls)[k]
    graphics::rug(z[mine], col = if (is.null(style$per_point$col)) rug_col[k] else rug_col[mine],
                  lwd = if (length(z) > 2000) 0.5 else 1)
  }
  if (g > .named_classes) {
    peak <- vapply(dens, function(d) which.max(d$y), integer(1))
    halo_text(mapply(function(d, i) d$x[i], dens, peak), mapply(function(d, i) d$y[i], dens, peak),
              x$levels, 0.75)
  }
  if (has_new) {
    k <- as.integer(rows$new_class)
    level_y <- -top * (0.04 + 0.12 * (k - 1) / max(1, g - 1))
    graphics::points(rows$new_z[, 1L], level_y, col = style$col[k], pch = style$open[k],
                     cex = if (is.null(dots$cex)) 1 else dots$cex)
    graphics::abline(h = 0, col = "grey80")
  }
  if (!is.null(plan))
    draw_legend(plan, labels, col = key_col, lwd = key_lwd, pch = key_pch)
}

# q = 2: a scatter plot on equal scales (a projection keeps distances, so
# one unit is as long on both axes), new rows in the open symbols of their
# classes on top, and the arrows of the `most` longest loadings.
plot_two <- function(x, rows, style, dots, alpha, title, where, key, most = 0) {
  z <- rows$z
  codes <- as.integer(rows$class)
  has_new <- !is.null(rows$new_z)
  all_z <- rbind(z, rows$new_z)
  plan <- legend_plan(key$labels, if (is.null(dots$cex)) 1 else dots$cex, where)
  share <- if (identical(plan$where, "top")) plan$share else 0
  subtitle <- if (is.null(dots$main)) subtitle_lines(x)
  old <- widen_margins(plan, length(subtitle))
  if (!is.null(old)) on.exit(graphics::par(old))
  col <- with_alpha(if (is.null(style$per_point$col)) style$col[codes] else
    style$per_point$col, alpha)
  pch <- if (is.null(style$per_point$pch)) style$pch[codes] else style$per_point$pch
  # the limits hold the arrows' tips as well
  biplot <- if (most > 0) biplot_arrows(fit_loadings(x), z, most)
  reach <- rbind(all_z, cbind(biplot$x1, biplot$y1))
  defaults <- list(x = z[, 1L], y = z[, 2L], col = col, pch = pch,
                   cex = if (nrow(all_z) > 5000) 0.6 else 1,
                   xlab = colnames(z)[1L], ylab = colnames(z)[2L], main = title,
                   asp = 1, xlim = range(reach[, 1L]),
                   ylim = head_room(range(reach[, 2L]), share))
  args <- merged(defaults, dots)
  plot_titled(args, plan, subtitle)
  if (has_new) {
    k <- as.integer(rows$new_class)
    graphics::points(rows$new_z[, 1L], rows$new_z[, 2L], col = style$col[k],
                     pch = style$open[k], lwd = 1.5, cex = args$cex)
  }
  name_classes(x$levels, z[, 1L], z[, 2L], codes)
  if (most > 0) draw_biplot(biplot)
  if (!is.null(plan)) draw_legend(plan, key$labels, col = key$col, pch = key$pch)
}

# The arrows of a biplot (biplot_arrows()) over the plot, each labelled
# beyond its tip (a dotted leader to a label moved away from it), and a note
# under the plot when some variables have none.
draw_biplot <- function(arrows) {
  graphics::arrows(arrows$x0, arrows$y0, arrows$x1, arrows$y1, length = 0.08, angle = 25,
                   col = "grey15", lwd = 1.4)
  cex <- 0.75
  old <- graphics::par(xpd = NA)
  on.exit(graphics::par(old))
  arrows <- label_places(arrows, graphics::strwidth(arrows$variable, cex = cex, font = 2L),
                         1.2 * graphics::strheight("M", cex = cex),
                         0.3 * graphics::strwidth("m", cex = cex))
  leader <- arrows[arrows$moved, , drop = FALSE]
  graphics::segments(leader$x1, leader$y1, leader$lx, leader$ly, col = "grey45", lty = 3L)
  for (k in seq_len(nrow(arrows)))
    halo_text(arrows$lx[k], arrows$ly[k], arrows$variable[k], cex,
              adj = c(arrows$hjust[k], arrows$vjust[k]))
  note <- biplot_note(arrows)
  if (!is.null(note)) graphics::mtext(note, side = 1L, line = 4, adj = 1, cex = cex)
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
# width, with the legend in the right outer margin (by default or with
# "right"), or at a position of legend() over the whole figure.
plot_pairs <- function(x, rows, style, dots, alpha, title, where, key) {
  axis_titles <- intersect(names(dots), c("xlab", "ylab"))
  if (length(axis_titles))
    stop_arg(sprintf(paste("`%s` does not apply to the pairs plot of q >= 3 columns;",
                           "`labels` names its panels."), axis_titles[[1L]]))
  has_new <- !is.null(rows$new_z)
  all_z <- rbind(rows$z, rows$new_z)
  train <- nrow(rows$z)
  codes <- c(as.integer(rows$class), as.integer(rows$new_class))
  is_new <- seq_len(nrow(all_z)) > train
  col <- c(with_alpha(if (is.null(style$per_point$col)) style$col[codes[!is_new]] else
    style$per_point$col, alpha), style$col[codes[is_new]])
  pch <- c(if (is.null(style$per_point$pch)) style$pch[codes[!is_new]] else
    style$per_point$pch, style$open[codes[is_new]])
  cex <- if (is.null(dots$cex)) (if (nrow(all_z) > 5000) 0.5 else 0.8) else dots$cex
  # pairs() takes one xlim and ylim for every panel, but each column's own
  # range otherwise: two undrawn rows at the corners of pairs_limits() give
  # every column limits of the same width.
  if (is.null(dots$xlim) && is.null(dots$ylim)) {
    all_z <- rbind(all_z, pairs_limits(all_z))
    col <- c(col, NA, NA)
    pch <- c(pch, NA, NA)
  }
  legend_cex <- (if (is.null(dots$cex)) 1 else dots$cex) *
    (if (length(key$labels) > 8L) 0.85 else 1)
  margin <- where %in% c("auto", "right")
  if (margin) {
    line <- graphics::par("csi") * legend_cex
    rows_fit <- max(1L, floor(0.9 * graphics::par("din")[2L] / (1.1 * line)))
    ncol <- ceiling(length(key$labels) / rows_fit)
    # In lines of the outer margin, which pairs() draws with R's text size
    # for a layout of three or more rows and columns, 0.66 times the size
    # the legend is written in; three lines more hold the axis labels.
    width <- (legend_width(key$labels, legend_cex, ncol) + 0.1) /
      (0.66 * graphics::par("csi"))
  }
  subtitle <- if (is.null(dots$main)) subtitle_lines(x)
  named <- length(x$levels) > .named_classes
  panel <- function(u, v, ...) {
    graphics::points(u, v, ...)
    if (named) name_classes(x$levels, u[seq_len(train)], v[seq_len(train)],
                            codes[!is_new], 0.6)
  }
  defaults <- list(x = all_z, col = col, pch = pch, cex = cex, main = title,
                   asp = 1, gap = 0.4, panel = panel,
                   oma = c(4, 4, 6 + 1.3 * length(subtitle), if (margin) 3 + width else 4))
  plot_by_name(merged(defaults, dots), graphics::pairs)
  if (length(subtitle))
    graphics::mtext(rev(subtitle), side = 3L, outer = TRUE, cex = 0.8,
                    line = 0.6 + 1.3 * (seq_along(subtitle) - 1L))
  if (where != "none") {
    old <- graphics::par(fig = c(0, 1, 0, 1), oma = c(0, 0, 0, 0), mar = c(0, 0, 0, 0),
                         new = TRUE)
    on.exit(graphics::par(old))
    graphics::plot.new()
    if (margin)
      graphics::legend("right", legend = key$labels, col = key$col, pch = key$pch, bty = "n",
                       ncol = ncol, cex = legend_cex, inset = 0.01)
    else
      graphics::legend(where, legend = key$labels, col = key$col, pch = key$pch,
                       cex = legend_cex, inset = 0.01,
                       bg = grDevices::adjustcolor("white", 0.85), box.col = "grey70")
  }
}
