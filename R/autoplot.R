# ggplot2 version of plot(): the same rows (plot_rows), the same views.
# Registered as a method of ggplot2::autoplot when ggplot2 is loaded; ggplot2
# is only suggested.

utils::globalVariables(c(".data"))

autoplot.pp_projection <- function(object, newdata = NULL, newclass = NULL, ...) {
  check_dots(...)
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
  colours <- ggplot2::scale_colour_manual(
    values = stats::setNames(class_style(object$levels, list())$col, object$levels),
    drop = FALSE)
  shapes <- ggplot2::scale_shape_manual(values = c(16, 1), drop = FALSE)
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
      g <- nlevels(new$class)
      new$height <- -top * (0.04 + 0.12 * (as.integer(new$class) - 1) / max(1, g - 1))
      p <- p + ggplot2::geom_point(data = new, ggplot2::aes(y = .data$height), shape = 1)
    }
  } else {
    pairs <- utils::combn(object$q, 2L)
    long <- do.call(rbind, lapply(seq_len(ncol(pairs)), function(j) {
      a <- axes[pairs[1L, j]]
      b <- axes[pairs[2L, j]]
      data.frame(h = d[[a]], v = d[[b]], class = d$class, rows = d$rows,
                 pair = sprintf("%s (across), %s (up)", a, b))
    }))
    long$pair <- factor(long$pair, levels = unique(long$pair))
    p <- ggplot2::ggplot(long, ggplot2::aes(.data$h, .data$v, colour = .data$class,
                                            shape = .data$rows)) +
      ggplot2::geom_point(data = long[long$rows == "training", , drop = FALSE],
                          alpha = alpha) + shapes
    if (object$q == 2L) p <- p + ggplot2::coord_equal()
    if (has_new)
      p <- p + ggplot2::geom_point(data = long[long$rows != "training", , drop = FALSE],
                                   stroke = 1)
    if (object$q == 2L) {
      p <- p + ggplot2::labs(x = axes[1L], y = axes[2L])
    } else {
      # The columns are not centred and may lie far apart: every panel gets
      # its own limits, all of the same width (undrawn corners at the
      # limits of plot()'s pairs plot), and square panels keep the scales
      # equal, which coord_equal() cannot do with free scales.
      lim <- pairs_limits(as.matrix(d[axes]))
      corners <- do.call(rbind, lapply(seq_len(ncol(pairs)), function(j) {
        data.frame(h = lim[, pairs[1L, j]], v = lim[, pairs[2L, j]],
                   pair = levels(long$pair)[j])
      }))
      corners$pair <- factor(corners$pair, levels = levels(long$pair))
      p <- p + ggplot2::geom_blank(data = corners, inherit.aes = FALSE,
                                   ggplot2::aes(.data$h, .data$v)) +
        ggplot2::facet_wrap(~ pair, scales = "free") + ggplot2::labs(x = NULL, y = NULL)
    }
  }
  p <- p + colours + ggplot2::labs(title = title, colour = "class", shape = "rows") +
    ggplot2::theme_bw()
  # After theme_bw(), a complete theme that would reset it.
  if (object$q > 2L) p <- p + ggplot2::theme(aspect.ratio = 1)
  p
}
