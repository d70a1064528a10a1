# Writes man/figures/iris-projection.png, the figure the README shows: the
# iris projection of the vignette, made with the same seed and call.
#   R_LIBS=build-vig/rlib Rscript scripts/readme-figure.R
library(quorvik)
set.seed(1)
fit_iris <- pp_optimize(Species ~ ., data = iris, index = "lda", q = 2)
grDevices::png("man/figures/iris-projection.png", width = 6, height = 4.5,
               units = "in", res = 120)
plot(fit_iris)
invisible(grDevices::dev.off())
