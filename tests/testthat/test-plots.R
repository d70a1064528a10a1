# The plots: every view of the gallery (helper-plots.R) rendered to PNG, and
# the choices behind what they show: legend keys that match the points,
# colours and symbols that tell many classes apart, legend positions and
# the margin they take, the ggplot legends and layout, the ceiling subtitle.

# The width and height of a PNG file, from its header.
png_size <- function(file) {
  bytes <- readBin(file, "raw", 24L)
  expect_identical(bytes[2:4], charToRaw("PNG"))
  c(sum(as.integer(bytes[17:20]) * 256^(3:0)), sum(as.integer(bytes[21:24]) * 256^(3:0)))
}

test_that("every view of the gallery renders to a PNG of its size", {
  skip_if_not_installed("ggplot2")
  skip_if_not_installed("MASS")
  fits <- gallery_fits()
  dir <- file.path(tempdir(), "quorvik-plots")
  on.exit(unlink(dir, recursive = TRUE))
  files <- expect_silent(write_gallery(dir, fits))
  cases <- gallery_cases(fits)
  expect_identical(names(files), vapply(cases, `[[`, "", "name"))
  for (k in seq_along(cases)) {
    size <- c(if (is.null(cases[[k]]$width)) 720 else cases[[k]]$width,
              if (is.null(cases[[k]]$height)) 600 else cases[[k]]$height)
    expect_gt(file.size(files[[k]]), 5000)
    expect_identical(png_size(files[[k]]), size, info = names(files)[k])
  }
})

test_that("the legend keys show the colours and symbols the rows get", {
  cls <- factor(rep(c("a", "b", "c"), each = 4))
  codes <- as.integer(cls)
  cases <- list(
    # one colour per row that follows the classes: the classes keep their keys
    list(dots = list(col = codes), labels = c("a", "b", "c"), col = 1:3),
    list(dots = list(col = c("red", "green", "blue")[codes], pch = 1),
         labels = c("a", "b", "c"), col = c("red", "green", "blue")),
    # colours across the classes: one key per colour, with its classes
    list(dots = list(col = rep(c("black", "orange"), 6)),
         labels = c("a, b, c", "a, b, c"), col = c("black", "orange")),
    list(dots = list(col = c(rep("black", 6), rep("grey", 6))),
         labels = c("a, b", "b, c"), col = c("black", "grey")),
    # symbols per row across the classes, colours per class
    list(dots = list(pch = rep(1:2, 6)), labels = c("a", "a", "b", "b", "c", "c")))
  for (case in cases) {
    style <- quorvik:::class_style(levels(cls), case$dots, cls)
    expect_identical(style$keys$labels, case$labels, info = deparse(case$dots))
    if (!is.null(case$col)) expect_identical(style$keys$col, case$col, info = deparse(case$dots))
  }
  # When the classes follow, the class colours are the rows' (densities and
  # new rows are drawn in them).
  expect_identical(quorvik:::class_style(levels(cls), list(col = codes), cls)$col, 1:3)
  # More looks than a legend can say: none, with a message.
  many <- factor(rep(letters[1:2], 10))
  expect_message(style <- quorvik:::class_style(levels(many), list(col = 1:20), many),
                 "no legend of the classes is drawn")
  expect_null(style$keys)
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({
    dev.off()
    unlink(tmp)
  })
  fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
  expect_message(plot(fit, col = rainbow(150)), "no legend")
})

test_that("many classes get colour and symbol pairs that stay distinct", {
  for (g in c(3, 8, 9, 26, 32)) {
    style <- quorvik:::class_palette(g)
    looks <- paste(style$col, style$pch)
    expect_false(anyDuplicated(looks) > 0, info = g)
    # the open symbol of new rows differs from the class's filled one
    expect_true(all(style$open != style$pch), info = g)
  }
  # the first and last of 26 classes look apart
  style <- quorvik:::class_palette(26)
  expect_false(style$col[1] == style$col[26] && style$pch[1] == style$pch[26])
})

test_that("the legend goes where it is asked, and the right margin is as wide as it", {
  fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
  png(tmp <- tempfile(fileext = ".png"), width = 720, height = 600, res = 110)
  on.exit({
    dev.off()
    unlink(tmp)
  })
  mar <- par("mar")
  for (where in list(TRUE, FALSE, "none", "right", "topleft", "bottomright", "center")) {
    expect_identical(plot(fit, legend = where), fit)
    expect_identical(par("mar"), mar, info = format(where))
  }
  for (where in list("yes", NA, c("top", "left"), 1))
    expect_error(plot(fit, legend = where), "`legend` must be TRUE, FALSE, \"none\", \"right\"",
                 fixed = TRUE)
  # Five long names: the legend in the right margin, its right edge near the
  # device's and the plot keeping half of the device's width.
  labels <- sprintf("a rather long class name %d", 1:5)
  plan <- quorvik:::legend_plan(labels, 1, "auto")
  expect_identical(plan$where, "right")
  old <- quorvik:::widen_margins(plan)
  plot.new()
  plot.window(c(0, 1), c(0, 1))
  usr <- par("usr")
  at <- grconvertX(grconvertX(usr[2L], "user", "inches") + plan$gap, "inches", "user")
  box <- legend(at, usr[4L], labels, pch = 19, bty = "n", cex = plan$cex, plot = FALSE)$rect
  right <- grconvertX(box$left + box$w, "user", "inches")
  expect_lte(right, par("din")[1L])
  expect_gt(right, par("din")[1L] - 0.25)
  expect_gt(par("pin")[1L] / par("din")[1L], 0.45)
  par(old)
})

test_that("the ceiling of a split index is the plots' subtitle, wrapped to the device", {
  crabs <- MASS::crabs
  group <- interaction(crabs$sp, crabs$sex, sep = "/")
  set.seed(1)
  fit <- pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")], group, index = "entropy",
                     q = 2, search = "halving", restarts = 1)
  png(tmp <- tempfile(fileext = ".png"), width = 500, height = 500, res = 110)
  on.exit({
    dev.off()
    unlink(tmp)
  })
  lines <- quorvik:::subtitle_lines(fit)
  expect_gt(length(lines), 1L)
  expect_match(paste(lines, collapse = " "), "at most 0.5 with these 4 classes", fixed = TRUE)
  expect_true(all(strwidth(lines, "inches", cex = 0.8) <= par("din")[1L]))
  expect_null(quorvik:::subtitle_lines(pp_optimize(iris[, 1:4], iris$Species, q = 2)))
  skip_if_not_installed("ggplot2")
  expect_match(ggplot2::autoplot(fit)$labels$subtitle, "at most 0.5", fixed = TRUE)
})

test_that("autoplot shows the rows legend only with new rows, with opaque keys", {
  skip_if_not_installed("ggplot2")
  guide <- function(p, name) {
    guides <- if (is.list(p$guides)) p$guides else p$guides$guides
    guides[[name]]
  }
  fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
  plain <- ggplot2::autoplot(fit)
  expect_identical(guide(plain, "shape"), "none")
  expect_identical(guide(plain, "colour")$override.aes$alpha, 1)
  with_new <- ggplot2::autoplot(fit, newdata = iris[1:10, 1:4])
  expect_identical(guide(with_new, "shape")$override.aes$alpha, 1)
  expect_identical(guide(with_new, "colour")$override.aes$alpha, 1)
  # legend positions as plot() takes them
  spots <- list(list(TRUE, "right"), list(FALSE, "none"), list("none", "none"),
                list("topleft", c(0, 1)), list("bottomright", c(1, 0)))
  for (spot in spots) {
    theme <- ggplot2::autoplot(fit, legend = spot[[1L]])$theme
    shown <- if (is.character(spot[[2L]]) || is.null(theme$legend.position.inside))
      theme$legend.position else theme$legend.position.inside
    expect_identical(shown, spot[[2L]], info = format(spot[[1L]]))
  }
  expect_error(ggplot2::autoplot(fit, legend = "yes"), "`legend` must be TRUE, FALSE")
  # q = 3: the lower triangle of a pairs layout, 2 x 2, each column one
  # variable across and each row one variable up
  set.seed(1)
  fit3 <- pp_optimize(iris[, 1:4], iris$Species, q = 3)
  layout <- ggplot2::ggplot_build(ggplot2::autoplot(fit3))$layout$layout
  expect_identical(c(max(layout$ROW), max(layout$COL)), c(2L, 2L))
  expect_identical(as.character(layout$across), c("PP1", "PP2", "PP1", "PP2"))
  expect_identical(as.character(layout$up), c("PP2", "PP2", "PP3", "PP3"))
})

test_that("plot() passes its arguments by name: no deparsed rows, plotmath labels as given", {
  # graphics' default method deparses its x and y for labels; given the
  # values themselves that took seconds on a million rows.
  set.seed(1)
  x <- matrix(rnorm(3000 * 3), ncol = 3)
  cl <- factor(rep(c("a", "b", "c"), 1000))
  x[, 1] <- x[, 1] + as.integer(cl)
  fits <- list(pp_optimize(x, cl, q = 1), pp_optimize(x, cl, q = 2), pp_optimize(x, cl, q = 3))
  long <- new.env()
  long$deparsed <- 0L
  quiet <- function(expr) invisible(utils::capture.output(suppressMessages(expr)))
  quiet(trace(base::deparse, tracer = bquote(if (length(expr) >= 1000L)
    assign("deparsed", get("deparsed", .(long)) + 1L, envir = .(long))), print = FALSE))
  on.exit(quiet(untrace(base::deparse)), add = TRUE)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off(), add = TRUE)
  for (fit in fits) plot(fit)
  expect_identical(long$deparsed, 0L)
  # labels in plotmath, a symbol and an expression, reach the plot as given
  for (fit in fits[1:2]) expect_silent(plot(fit, xlab = quote(beta), main = expression(alpha^2)))
  expect_silent(plot(fits[[3]], main = quote(alpha^2)))
})
