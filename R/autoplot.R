# ggplot2 version of plot(): the same rows (plot_rows), the same views, the
# same colours and symbols of the classes (class_palette). Registered as a
# method of ggplot2::autoplot when ggplot2 is loaded; ggplot2 is only
# suggested.

utils::globalVariables(c(".data"))

# Where the legend of a ggplot goes, from the `legend` of autoplot (the
# positions plot() takes; TRUE is "right", or the empty upper right cell of
# a pairs layout when the legend is short): a theme.
gg_legend <- function(where, q, g) {
  if (where == "auto") where <- if (q > 2L && g <= .named_classes) "inside" else "right"
  if (where %in% c("none", "right")) return(ggplot2::theme(legend.position = where))
  spot <- switch(where, inside = c(1, 1), topleft = c(0, 1), top = c(0.5, 1),
                 topright = c(1, 1), left = c(0, 0.5), center = c(0.5, 0.5),
                 bottomleft = c(0, 0), bottom = c(0.5, 0), bottomright = c(1, 0))
  inside <- if (utils::packageVersion("ggplot2") >= "3.5.0")
    ggplot2::theme(legend.position = "inside", legend.position.inside = spot)
  else ggplot2::theme(legend.position = spot)
  inside + ggplot2::theme(legend.justification = spot,
                          legend.background = ggplot2::element_rect(
                            fill = grDevices::adjustcolor("white", 0.85), colour = "grey70"))
}

autoplot.pp_projection <- function(object, newdata = NULL, newclass = NULL, legend = TRUE,
                                   arrows = FALSE, ...) {
  check_dots(...)
  where <- check_legend(legend)
  most <- check_arrows(arrows, object$q)
  if (!requireNamespace("ggplot2", quietly = TRUE))
    stop_arg("autoplot() of a projection needs the ggplot2 package.")
  rows <- plot_rows(object, newdata, newclass)
  axes <- colnames(rows$z)
  frame <- function(z, class, set) {
    d <- as.data.frame(z, optional = TRUE)
    names(d) <- axes
    d$class <- class
    d$rows <- set
    d
  }
  has_new <- !is.null(rows$new_z)
  new_label <- if (isTRUE(rows$new_known)) "new" else "new (predicted class)"
  d <- frame(rows$z, rows$class, "training")
  if (has_new) d <- rbind(d, frame(rows$new_z, rows$new_class, new_label))
  d$rows <- factor(d$rows, levels = c("training", new_label))
  alpha <- point_alpha(nrow(d)) * if (has_new) 0.45 else 1
  title <- sprintf("%s index %.4f (%s search)", object$index, object$index_value,
                   object$search)
  g <- length(object$levels)
  palette <- class_palette(g)
  # Beyond eight classes the shape tells the classes apart as well, and new
  # rows are ringed; else the shape tells training from new rows.
  many <- g > .named_classes
  colours <- ggplot2::scale_colour_manual(
    values = stats::setNames(palette$col, object$levels), drop = FALSE)
  shapes <- if (many) {
    ggplot2::scale_shape_manual(values = stats::setNames(palette$pch, object$levels),
                                drop = FALSE)
  } else {
    ggplot2::scale_shape_manual(values = c(16, 1), drop = FALSE)
  }
  shape <- if (many) "class" else "rows"
  # The keys opaque whatever the transparency of the points; colour and
  # shape of many classes in one legend (the same title and keys).
  opaque <- ggplot2::guide_legend(override.aes = list(alpha = 1))
  guides <- ggplot2::guides(colour = opaque,
                            shape = if (many) ggplot2::guide_legend() else
                              if (has_new) opaque else "none")
  train <- d[d$rows == "training", , drop = FALSE]
  new <- d[d$rows != "training", , drop = FALSE]
  if (object$q == 1L) {
    p <- ggplot2::ggplot(train, ggplot2::aes(.data[[axes[1L]]], colour = .data$class)) +
      ggplot2::geom_density() +
      ggplot2::geom_rug(alpha = min(1, 2 * alpha), sides = "b") +
      ggplot2::labs(y = "density")
    if (has_new) {
      top <- max(vapply(split(train[[axes[1L]]], train$class), function(v) {
        if (length(v) > 1L) max(stats::density(v)$y) else 1
      }, numeric(1)))
      new$height <- -top * (0.04 + 0.12 * (as.integer(new$class) - 1) / max(1, g - 1))
      p <- p + ggplot2::geom_point(data = new, ggplot2::aes(y = .data$height), shape = 1)
    }
    if (many) {
      peaks <- do.call(rbind, lapply(split(train[[axes[1L]]], train$class), function(v) {
        e <- if (length(v) > 1L) stats::density(v) else list(x = v, y = 1)
        data.frame(h = e$x[which.max(e$y)], v = max(e$y))
      }))
      peaks$class <- factor(rownames(peaks), levels = object$levels)
      p <- p + ggplot2::geom_label(data = peaks, ggplot2::aes(.data$h, .data$v,
                                                             label = .data$class),
                                   inherit.aes = FALSE, size = 2.6, label.size = 0,
                                   alpha = 0.8, vjust = 0)
    }
    p <- p + colours + ggplot2::guides(colour = ggplot2::guide_legend(
      override.aes = list(alpha = 1)))
  } else {
    pairs <- utils::combn(object$q, 2L)
    long <- do.call(rbind, lapply(seq_len(ncol(pairs)), function(j) {
      data.frame(h = d[[axes[pairs[1L, j]]]], v = d[[axes[pairs[2L, j]]]], class = d$class,
                 rows = d$rows, across = axes[pairs[1L, j]], up = axes[pairs[2L, j]])
    }))
    # One column per variable across, one row per variable up: the lower
    # triangle of a pairs layout, so that panels in a row or column share
    # their axis.
    long$across <- factor(long$across, levels = axes[-object$q])
    long$up <- factor(long$up, levels = axes[-1L])
    p <- ggplot2::ggplot(long, ggplot2::aes(.data$h, .data$v, colour = .data$class,
                                            shape = .data[[shape]])) +
      ggplot2::geom_point(data = long[long$rows == "training", , drop = FALSE],
                          alpha = alpha)
    if (has_new) {
      fresh <- long[long$rows != "training", , drop = FALSE]
      p <- p + ggplot2::geom_point(data = fresh, stroke = 1)
      if (many)
        p <- p + ggplot2::geom_point(data = fresh, shape = 1, size = 3.2, colour = "grey15",
                                     inherit.aes = FALSE, ggplot2::aes(.data$h, .data$v))
    }
    if (many) {
      centres <- stats::aggregate(cbind(h, v) ~ class + across + up,
                                  data = long[long$rows == "training", , drop = FALSE],
                                  FUN = mean)
      p <- p + ggplot2::geom_label(data = centres, ggplot2::aes(.data$h, .data$v,
                                                               label = .data$class),
                                   inherit.aes = FALSE, size = 2.4, label.size = 0,
                                   alpha = 0.7, label.padding = ggplot2::unit(0.08, "lines"))
    }
    p <- p + colours + shapes + guides
    if (object$q == 2L) {
      # the labels of arrows near the edge may stand beyond the panel
      p <- p + ggplot2::coord_equal(clip = if (most > 0) "off" else "on") +
        ggplot2::labs(x = axes[1L], y = axes[2L])
      if (most > 0) {
        biplot <- biplot_arrows(fit_loadings(object), rows$z, most)
        p <- p + gg_biplot(biplot, rbind(as.matrix(d[axes]), cbind(biplot$x1, biplot$y1)))
      }
    } else {
      # The columns are not centred and may lie far apart: every variable
      # gets its own limits, all of the same width (undrawn corners at the
      # limits of plot()'s pairs plot), and square panels keep the scales
      # equal, which coord_equal() cannot do with free scales.
      lim <- pairs_limits(as.matrix(d[axes]))
      corners <- do.call(rbind, lapply(seq_len(ncol(pairs)), function(j) {
        data.frame(h = lim[, pairs[1L, j]], v = lim[, pairs[2L, j]],
                   across = axes[pairs[1L, j]], up = axes[pairs[2L, j]])
      }))
      corners$across <- factor(corners$across, levels = levels(long$across))
      corners$up <- factor(corners$up, levels = levels(long$up))
      p <- p + ggplot2::geom_blank(data = corners, inherit.aes = FALSE,
                                   ggplot2::aes(.data$h, .data$v)) +
        ggplot2::facet_grid(up ~ across, scales = "free", switch = "both") +
        ggplot2::labs(x = NULL, y = NULL)
    }
  }
  note <- ceiling_note(object)
  caption <- c(if (has_new && many && object$q > 1L) sprintf("ringed: %s rows", new_label),
               if (most > 0) biplot_note(biplot))
  if (length(caption)) caption <- paste(caption, collapse = "; ")
  p <- p + ggplot2::labs(title = title, subtitle = if (!is.null(note))
    paste(strwrap(note, 75L), collapse = "\n"),
    colour = "class", shape = shape,
    caption = caption) +
    ggplot2::theme_bw()
  # After theme_bw(), a complete theme that would reset them.
  if (object$q > 2L)
    p <- p + ggplot2::theme(aspect.ratio = 1, strip.placement = "outside",
                            strip.background = ggplot2::element_blank())
  p + gg_legend(where, object$q, g)
}

# The layers of the arrows of a biplot (biplot_arrows()), each labelled
# beyond its tip (a dotted leader to a label moved away from it), over a
# plot that shows the points `reach`: its labels are placed as plot()
# places them, with their sizes taken for a panel of about five inches
# across the wider range of the points.
gg_biplot <- function(arrows, reach) {
  span <- max(apply(reach, 2L, function(v) diff(range(v))))
  height <- 0.13 / 5 * span
  arrows <- label_places(arrows, 0.62 * height * nchar(arrows$variable), height,
                         0.3 * height)
  leaders <- arrows[arrows$moved, , drop = FALSE]
  list(ggplot2::geom_segment(data = leaders, inherit.aes = FALSE,
                             ggplot2::aes(x = .data$x1, y = .data$y1, xend = .data$lx,
                                          yend = .data$ly),
                             colour = "grey45", linetype = "dotted", linewidth = 0.3),
       ggplot2::geom_segment(data = arrows, inherit.aes = FALSE,
                             ggplot2::aes(x = .data$x0, y = .data$y0, xend = .data$x1,
                                          yend = .data$y1),
                             arrow = ggplot2::arrow(length = ggplot2::unit(0.08, "inches"),
                                                    angle = 25),
                             colour = "grey15", linewidth = 0.6),
       ggplot2::geom_label(data = arrows, inherit.aes = FALSE,
                           ggplot2::aes(x = .data$lx, y = .data$ly, label = .data$variable,
                                        hjust = .data$hjust, vjust = .data$vjust),
                           size = 2.8, fontface = "bold", colour = "grey10", label.size = 0,
                           fill = grDevices::adjustcolor("white", 0.7),
                           label.padding = ggplot2::unit(0.1, "lines")))
}
