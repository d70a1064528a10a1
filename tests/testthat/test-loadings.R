# The loadings on the standardised variables, their order in summary(), and
# the arrows of the biplot over the q = 2 plot.

x4 <- iris[, 1:4]
sp <- iris$Species

test_that("the loadings are the weights on the variables divided by their sd", {
  sds <- apply(x4, 2L, sd)
  divisors <- c(1, 2, 4, 8)
  set.seed(1)
  cases <- list(
    list(fit = pp_optimize(x4, sp, q = 2, scale = FALSE), divisors = 1),
    list(fit = pp_optimize(x4, sp, q = 2, scale = divisors), divisors = divisors),
    list(fit = pp_optimize(x4, sp, q = 2), divisors = sds),
    list(fit = pp_optimize(x4, sp, index = "lr", q = 2, restarts = 2), divisors = sds))
  for (case in cases) {
    fit <- case$fit
    expect_identical(stats::loadings(fit), fit$loadings)
    expect_identical(dimnames(fit$loadings), dimnames(fit$projection))
    # the coefficients for the variables as given, times the sd
    expect_equal(fit$loadings, coef(fit, original = TRUE) * sds, tolerance = 1e-12)
    expect_equal(fit$loadings, fit$projection / case$divisors * sds, tolerance = 1e-12)
  }
  # With scale = TRUE, the projection itself, to the bit; and the same
  # whatever the units of a variable.
  fit <- pp_optimize(x4, sp, q = 2)
  expect_identical(fit$loadings, fit$projection)
  wide <- x4
  wide$Sepal.Length <- wide$Sepal.Length * 1000
  expect_equal(pp_optimize(wide, sp, q = 2)$loadings, fit$loadings, tolerance = 1e-9)
  # Two classes: the direction of linear discriminant analysis, whose
  # coefficients times the sd are its standardised coefficients.
  two <- iris[51:150, ]
  two$Species <- droplevels(two$Species)
  lda_fit <- MASS::lda(Species ~ ., two)
  standardised <- lda_fit$scaling[, 1L] * apply(two[, 1:4], 2L, sd)
  ours <- pp_optimize(Species ~ ., two, scale = FALSE)$loadings[, 1L]
  expect_equal(abs(ours / sqrt(sum(ours^2))), abs(standardised / sqrt(sum(standardised^2))),
               ignore_attr = TRUE, tolerance = 1e-10)
  expect_equal(abs(sum(ours * standardised)),
               sqrt(sum(ours^2) * sum(standardised^2)), tolerance = 1e-10)
  # A constant variable, which the exact search leaves out, loads nothing.
  flat <- cbind(x4, flat = 3)
  fit <- suppressWarnings(pp_optimize(flat, sp, q = 2, scale = FALSE))
  expect_identical(unname(fit$loadings["flat", ]), c(0, 0))
})

test_that("summary lists the variables by the length of their loadings, longest first", {
  rows <- function(shown, from) {
    at <- grep(from, shown, fixed = TRUE)
    sub(" .*", "", shown[at + 3L + 0:3])
  }
  fit <- pp_optimize(x4, sp, q = 2)
  s <- summary(fit)
  expect_identical(s$loadings, fit$loadings)
  longest <- names(sort(rowSums(fit$loadings^2), decreasing = TRUE))
  shown <- capture.output(print(s))
  # scale = TRUE: the loadings are the projection, shown once
  expect_identical(rows(shown, "Projection, the loadings on the standardised variables"),
                   longest)
  expect_false(any(grepl("^Loadings on", shown)))
  raw <- pp_optimize(x4, sp, q = 2, scale = FALSE)
  shown <- capture.output(print(summary(raw)))
  expect_identical(rows(shown, "Loadings on the standardised variables"),
                   names(sort(rowSums(raw$loadings^2), decreasing = TRUE)))
  expect_true(any(shown == "Projection:"))
})

test_that("the biplot's arrows keep the longest loadings, to one scale, inside the rows", {
  set.seed(4)
  n <- 200
  cls <- factor(rep(c("a", "b", "c"), length.out = n))
  # 30 variables: three carry the classes, in sizes far apart
  x <- matrix(rnorm(n * 30), n, 30, dimnames = list(NULL, sprintf("v%02d", 1:30)))
  x[, 1:3] <- x[, 1:3] + outer(as.integer(cls), c(3, -2, 1)) * c(100, 1, 0.01)[col(x[, 1:3])]
  fit <- pp_optimize(x, cls, q = 2)
  z <- fit$projected
  a <- quorvik:::biplot_arrows(fit$loadings, z, 10)
  size <- sqrt(rowSums(fit$loadings^2))
  expect_identical(a$variable, names(sort(size, decreasing = TRUE))[seq_len(nrow(a))])
  expect_lte(nrow(a), 10L)
  expect_true(all(size[a$variable] >= 0.05 * max(size)))
  expect_identical(attr(a, "of"), 30L)
  # one factor for every arrow: the tips are the centre plus f times the loadings
  f <- attr(a, "factor")
  expect_equal(cbind(a$x1 - a$x0, a$y1 - a$y0), f * unname(fit$loadings[a$variable, ]))
  expect_equal(c(a$x0[1L], a$y0[1L]), unname(colMeans(z)))
  # the tips inside the rows' range (the longest at least half the larger half range)
  span <- apply(z, 2L, range)
  inside <- a$x1 >= span[1L, 1L] & a$x1 <= span[2L, 1L] & a$y1 >= span[1L, 2L] &
    a$y1 <= span[2L, 2L]
  if (!all(inside)) expect_equal(f * max(size), 0.5 * max(diff(span)) / 2)
  expect_identical(quorvik:::biplot_note(a),
                   sprintf("arrows: the %d longest of 30 variables", nrow(a)))
  iris_fit <- pp_optimize(x4, sp, q = 2)
  expect_null(quorvik:::biplot_note(quorvik:::biplot_arrows(iris_fit$loadings,
                                                            iris_fit$projected, 10)))
  # Labels at one tip are placed apart, each beside or beyond the others.
  same <- data.frame(variable = c("aa", "bb", "cc"), x0 = 0, y0 = 0, x1 = 1, y1 = 0,
                     hjust = 0, vjust = 0.5)
  placed <- quorvik:::label_places(same, c(0.5, 0.5, 0.5), 0.1, 0.02)
  boxes <- cbind(placed$lx, placed$lx + 0.5, placed$ly - 0.05, placed$ly + 0.05)
  for (i in 1:2) for (j in (i + 1):3)
    expect_false(boxes[i, 1] < boxes[j, 2] && boxes[i, 2] > boxes[j, 1] &&
                   boxes[i, 3] < boxes[j, 4] && boxes[i, 4] > boxes[j, 3])
  # plot and autoplot draw those arrows
  skip_if_not_installed("ggplot2")
  built <- ggplot2::ggplot_build(ggplot2::autoplot(fit, arrows = TRUE))
  segments <- built$data[[which(vapply(built$plot$layers, function(l) {
    inherits(l$geom, "GeomSegment") && !is.null(l$geom_params$arrow)
  }, logical(1)))]]
  expect_equal(segments$xend, a$x1)
  expect_identical(built$plot$labels$caption, quorvik:::biplot_note(a))
})

test_that("arrows takes TRUE, FALSE or a count, and needs q = 2", {
  fit <- pp_optimize(x4, sp, q = 2)
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({
    dev.off()
    unlink(tmp)
  })
  for (bad in list(NA, -1, 2.5, "yes", c(1, 2)))
    expect_error(plot(fit, arrows = bad), "`arrows` must be TRUE, FALSE or the number",
                 info = format(bad))
  for (q in c(1, 3))
    expect_error(plot(pp_optimize(x4, sp, q = q), arrows = TRUE),
                 sprintf("over the plot of q = 2 directions; this fit has q = %d", q))
  expect_silent(plot(fit, arrows = Inf))
})
