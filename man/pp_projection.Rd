\name{pp_projection}
\alias{pp_projection}
\alias{print.pp_projection}
\alias{coef.pp_projection}
\alias{nobs.pp_projection}
\alias{fitted.pp_projection}
\alias{model.frame.pp_projection}
\alias{model.matrix.pp_projection}
\title{Methods for projections found by pp_optimize}
\description{
  Print the projection found by \code{\link{pp_optimize}}, extract it, count
  the rows it was found on and classify them. \code{\link{predict.pp_projection}},
  \code{\link{summary.pp_projection}} and \code{\link{plot.pp_projection}}
  have pages of their own.
}
\usage{
\method{print}{pp_projection}(x, digits = 4L, variables = 20L, ...)
\method{coef}{pp_projection}(object, original = FALSE, ...)
\method{nobs}{pp_projection}(object, ...)
\method{fitted}{pp_projection}(object, ...)
\method{model.frame}{pp_projection}(formula, ...)
\method{model.matrix}{pp_projection}(object, ...)
}
\arguments{
  \item{x, object, formula}{a \code{pp_projection} object.}
  \item{digits}{digits of the projection shown.}
  \item{variables}{the most rows of the projection shown (the first ones);
    a line says how many more there are. \code{Inf} shows them all.}
  \item{original}{\code{FALSE}: the projection, with orthonormal columns for
    the variables the search worked on (divided by their scale when the fit
    has one); \code{TRUE}: the coefficients for the variables as given,
    the projection's rows divided by the fit's \code{scale}, which give the
    same projected data and are not orthonormal.}
  \item{...}{ignored by \code{print} and \code{nobs}; an error for
    \code{coef}, \code{fitted}, \code{model.frame} and
    \code{model.matrix}.}
}
\value{
  \code{print} returns \code{x} invisibly; \code{coef} the projection matrix
  or the coefficients for the variables as given; \code{nobs} the number of
  rows the search used (after \code{na.action}); \code{fitted} the class the
  linear discriminant rule of the projection predicts for each training row,
  \code{predict(object)$class}: a factor with the training classes as levels,
  with \code{NA} in the places of rows that \code{na.exclude} left out;
  \code{model.frame}, for a fit of the formula method, its model frame,
  built again from the call as the fit built it (\code{subset},
  \code{na.action}, unused levels dropped) in the environment of the
  formula; \code{model.matrix}, for such a fit, the variables the search
  worked on: the model matrix of its terms without the intercept, coded
  with the fit's contrasts (the columns of \code{fit$means}). A fit of the
  default method has neither: the call stops.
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
  indices without a closed form how many searches reached the best value
  (within 0.1\%), how far the others stopped below it and how many restarts
  the adaptive restarts added, with a line on what that means: the index's
  ceiling; or a doubt, when fewer than half of the searches reached the
  best and (for a split index) it is more than 10\% below the index's
  ceiling, that the search may have missed a projection rating more than
  1\% higher and that more restarts or a slower schedule may find it; or
  why there is no doubt (see Doubt in \code{\link{pp_optimize}}); then the
  projection.
}
\seealso{\code{\link{pp_optimize}}, \code{\link{predict.pp_projection}},
  \code{\link{summary.pp_projection}}, \code{\link{plot.pp_projection}}}
\examples{
set.seed(3)
fit <- pp_optimize(Species ~ ., data = iris, q = 2)
fit
coef(fit)                   # orthonormal for the standardised variables
coef(fit, original = TRUE)  # the same projection of the variables as given
nobs(fit)
table(fitted = fitted(fit), class = iris$Species)
head(model.matrix(fit))
}
\keyword{multivariate}
