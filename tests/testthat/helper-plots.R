# The gallery of plots: every view of plot() and autoplot() that the tests
# render to PNG and scripts/plots.R writes out for a person to look at. Each
# case is a name, the size of its device and a function that draws it.

gallery_fits <- function() {
  set.seed(1)
  iris2 <- pp_optimize(Species ~ ., data = iris, q = 2)
  iris3 <- pp_optimize(Species ~ ., data = iris, q = 3, search = "annealing", restarts = 1)
  crabs <- MASS::crabs
  crabs$group <- interaction(crabs$sp, crabs$sex, sep = "/")
  vars <- c("FL", "RW", "CL", "CW", "BD")
  set.seed(2026)
  entropy <- pp_optimize(crabs[, vars], crabs$group, index = "entropy", q = 2, restarts = 2)
  set.seed(2026)
  entropy1 <- pp_optimize(crabs[, vars], crabs$group, index = "entropy", q = 1, restarts = 2)
  # 26 classes of 20 rows on 6 variables, their means spread on a circle
  set.seed(3)
  centres <- cbind(cos(2 * pi * (1:26) / 26), sin(2 * pi * (1:26) / 26)) * 6
  many_x <- cbind(centres[rep(1:26, each = 20), ] + matrix(rnorm(26 * 40), ncol = 2),
                  matrix(rnorm(26 * 20 * 4), ncol = 4))
  many_class <- factor(rep(LETTERS, each = 20))
  many <- pp_optimize(many_x, many_class, q = 2)
  many3 <- pp_optimize(many_x, many_class, q = 3)
  many1 <- pp_optimize(many_x, many_class, q = 1)
  # five classes with long names, for a legend in the right margin
  five_class <- factor(rep(sprintf("a rather long class name %d", 1:5), each = 30))
  five_x <- matrix(rnorm(150 * 3), ncol = 3) + as.integer(five_class) * c(2, 0.5, 0)
  five <- pp_optimize(five_x, five_class, q = 2)
  # 3000 rows, for transparent points
  big_class <- factor(sample(c("a", "b", "c"), 3000, TRUE))
  big_x <- matrix(rnorm(3000 * 3), ncol = 3) + as.integer(big_class)
  big <- pp_optimize(big_x, big_class, q = 2)
  # the biplot: crabs on their five measurements, Sonar on its 60 bands
  crabs2 <- pp_optimize(crabs[, vars], crabs$group, q = 2)
  sonar <- if (requireNamespace("mlbench", quietly = TRUE)) {
    found <- new.env()
    utils::data("Sonar", package = "mlbench", envir = found)
    pp_optimize(Class ~ ., found$Sonar, q = 2)
  }
  list(iris2 = iris2, iris3 = iris3, entropy = entropy, entropy1 = entropy1, many = many,
       many3 = many3, many1 = many1, many_x = many_x, five = five, big = big,
       crabs2 = crabs2, sonar = sonar)
}

gallery_cases <- function(f) {
  gg <- function(p) print(p)
  ap <- function(...) gg(ggplot2::autoplot(...))
  cases <- list(
    list(name = "col-per-row", draw = function() plot(f$iris2, col = as.integer(f$iris2$class))),
    list(name = "col-per-row-mixed", draw = function() {
      plot(f$iris2, col = rep(c("black", "orange"), length.out = 150))
    }),
    list(name = "many-classes", draw = function() plot(f$many)),
    list(name = "many-classes-pairs", width = 900, height = 800, draw = function() plot(f$many3)),
    list(name = "many-classes-autoplot", draw = function() ap(f$many)),
    list(name = "many-classes-one", draw = function() plot(f$many1)),
    list(name = "many-classes-newdata", draw = function() plot(f$many, newdata = f$many_x[1:60, ])),
    list(name = "many-classes-autoplot-newdata", draw = function() {
      ap(f$many, newdata = f$many_x[1:60, ])
    }),
    list(name = "legend-right-five", draw = function() plot(f$five)),
    list(name = "legend-topleft", draw = function() plot(f$iris2, legend = "topleft")),
    list(name = "legend-right", draw = function() plot(f$iris2, legend = "right")),
    list(name = "legend-none", draw = function() plot(f$iris2, legend = "none")),
    list(name = "newdata-two", draw = function() plot(f$iris2, newdata = iris[1:20, ])),
    list(name = "big-autoplot", draw = function() ap(f$big)),
    list(name = "big", draw = function() plot(f$big)),
    list(name = "autoplot-two", draw = function() ap(f$iris2)),
    list(name = "autoplot-newdata", draw = function() ap(f$iris2, newdata = iris[1:20, ])),
    list(name = "autoplot-pairs", width = 900, height = 800, draw = function() ap(f$iris3)),
    list(name = "pairs", width = 900, height = 800, draw = function() plot(f$iris3)),
    list(name = "entropy-ceiling", draw = function() plot(f$entropy)),
    list(name = "entropy-ceiling-one", draw = function() plot(f$entropy1)),
    list(name = "entropy-ceiling-autoplot", draw = function() ap(f$entropy)),
    list(name = "arrows-iris", draw = function() plot(f$iris2, arrows = TRUE)),
    list(name = "arrows-iris-autoplot", draw = function() ap(f$iris2, arrows = TRUE)),
    list(name = "arrows-crabs", draw = function() plot(f$crabs2, arrows = TRUE)),
    list(name = "arrows-crabs-autoplot", draw = function() ap(f$crabs2, arrows = TRUE)),
    list(name = "arrows-many-classes", draw = function() plot(f$many, arrows = TRUE)),
    list(name = "arrows-legend-right", draw = function() plot(f$five, arrows = TRUE)),
    list(name = "arrows-newdata", draw = function() {
      plot(f$iris2, newdata = iris[1:20, ], arrows = 2)
    }),
    if (!is.null(f$sonar))
      list(name = "arrows-sonar", draw = function() plot(f$sonar, arrows = TRUE)),
    if (!is.null(f$sonar))
      list(name = "arrows-sonar-autoplot", draw = function() ap(f$sonar, arrows = TRUE))
  )
  # the views of data sets whose package is not installed
  cases[!vapply(cases, is.null, logical(1))]
}

# Draws every case into a PNG file of dir; the files, named after the cases.
write_gallery <- function(dir, fits = gallery_fits()) {
  dir.create(dir, showWarnings = FALSE, recursive = TRUE)
  cases <- gallery_cases(fits)
  files <- vapply(cases, function(case) {
    file <- file.path(dir, paste0(case$name, ".png"))
    grDevices::png(file, width = if (is.null(case$width)) 720 else case$width,
                   height = if (is.null(case$height)) 600 else case$height, res = 110)
    on.exit(grDevices::dev.off())
    case$draw()
    file
  }, "")
  stats::setNames(files, vapply(cases, `[[`, "", "name"))
}
