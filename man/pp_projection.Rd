\name{pp_projection}
\alias{pp_projection}
\alias{print.pp_projection}
\alias{plot.pp_projection}
\alias{predict.pp_projection}
\alias{coef.pp_projection}
\title{Methods for projections found by pp_optimize}
\description{
  Print, plot, apply to new data and extract the projection found by
  \code{\link{pp_optimize}}.
}
\usage{
\method{print}{pp_projection}(x, digits = 4L, ...)
\method{plot}{pp_projection}(x, ...)
\method{predict}{pp_projection}(object, newdata, ...)
\method{coef}{pp_projection}(object, original = FALSE, ...)
}
\arguments{
  \item{x, object}{a \code{pp_projection} object.}
  \item{digits}{digits of the projection shown.}
  \item{newdata}{a numeric matrix or data frame with the variables of the
    search; columns are matched by name when it has names, else taken in
    order. Missing: the projected training data.}
  \item{original}{\code{FALSE}: the projection, with orthonormal columns for
    the variables the search worked on (divided by their scale when the fit
    has one); \code{TRUE}: the coefficients for the variables as given,
    the projection's rows divided by the fit's \code{scale}, which give the
    same projected data and are not orthonormal.}
  \item{...}{passed on to the plotting function; ignored otherwise.}
}
\value{
  \code{print} and \code{plot} return \code{x} invisibly; \code{predict} the
  projected coordinates, one row per row of \code{newdata},
  \code{newdata \%*\% coef(object, original = TRUE)}, which divides each
  variable by the fit's scale as the search did; \code{coef} the projection
  matrix or the coefficients for the variables as given.
}
\details{
  \code{print} shows the index, the search, \code{q}, the call, the classes,
  the index value, the optimum of the index with the relative gap
  \eqn{(optimum - value) / optimum} where the optimum has a closed form
  (\code{\link{pp_optimum}}), every restart's value with the kept one marked
  \code{*} when there were several, the space in which the projection is
  orthonormal, for the exact search its eigenvalues and, when \code{q}
  exceeds the number of directions that carry class information (at most
  \eqn{g - 1}), which columns merely complete the basis, and for the
  indices without a closed form how many restarts came within 0.1\% of the
  best with the median and worst shortfall, with a warning line when fewer
  than two did (the restarts disagree, so more restarts or a slower
  schedule may find a higher value); then the projection.

  \code{plot} shows the projected training data: for \code{q = 1} one density
  per class, for \code{q = 2} a scatter plot coloured by class, for larger
  \code{q} a pairs plot.
}
\examples{
set.seed(3)
fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
coef(fit)                   # orthonormal for the standardised variables
coef(fit, original = TRUE)  # the same projection of the variables as given
plot(fit)
predict(fit, iris[c(1, 51, 101), ])
}
\keyword{multivariate}
