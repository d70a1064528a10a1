\name{tidy.pp_projection}
\alias{tidy.pp_projection}
\alias{glance.pp_projection}
\alias{augment.pp_projection}
\title{A projection found by pp_optimize as tidy data frames}
\description{
  Methods of the generics \code{tidy}, \code{glance} and \code{augment} of
  the \pkg{generics} package (which \pkg{broom} and the \pkg{tidymodels}
  packages use): the projection in long form, the fit in one row, and rows
  with their predicted class, projected coordinates and posteriors.
}
\usage{
\method{tidy}{pp_projection}(x, matrix = c("projection", "coefficients", "directions"), ...)
\method{glance}{pp_projection}(x, ...)
\method{augment}{pp_projection}(x, data = NULL, newdata = NULL, ...)
}
\arguments{
  \item{x}{a \code{pp_projection} object from \code{\link{pp_optimize}}.}
  \item{matrix}{what \code{tidy} gives (the name may be abbreviated):
    \code{"projection"}, the projection as \code{coef(x)} gives it,
    orthonormal for the variables the search worked on;
    \code{"coefficients"}, the coefficients for the variables as given,
    \code{coef(x, original = TRUE)}; \code{"directions"}, the index of each
    projected direction on its own.}
  \item{data}{for \code{augment}, rows the fit was found on, as a data frame
    (or, for a fit of the default method, a matrix) with its variables;
    \code{NULL}: the model frame of a fit of the formula method.}
  \item{newdata}{for \code{augment}, new rows to project and classify, as
    \code{\link{predict.pp_projection}} takes them; it takes the place of
    \code{data} when given.}
  \item{...}{nothing: an argument that no formal takes is an error.}
}
\details{
  The methods are registered for the generics when the \pkg{generics}
  package is loaded (\pkg{broom} and \pkg{recipes} load it); call them as
  \code{generics::tidy(fit)} or, with \pkg{broom} attached,
  \code{tidy(fit)}. Each returns a tibble where the \pkg{tibble} package is
  installed, else a data frame with the same columns.

  \code{augment} classifies the rows by \code{\link{predict.pp_projection}}
  with \code{na.action = na.exclude}: a row of \code{data} or
  \code{newdata} with a missing value keeps its place and gets \code{NA}.
  Without \code{data} and \code{newdata} it gives the training rows of a fit
  of the formula method, its model frame with the fit's own projected data;
  a fit of the default method needs one of them.
}
\value{
  \code{tidy}: for \code{"projection"} and \code{"coefficients"} one row
  per variable and direction, with columns \code{term} (the variable),
  \code{component} (\code{"PP1"}, \code{"PP2"}, ...) and \code{value}; for
  \code{"directions"} one row per direction with \code{component} and
  \code{value}, the library's rating of that projected column of the
  training rows alone by the fit's index and settings (for \code{q = 1} the
  fit's index value).

  \code{glance}: one row with \code{index}, \code{search}, \code{q},
  \code{value} (the index value of the projection), \code{optimum} (its
  best value in closed form, \code{NA} where there is none), \code{nobs}
  (the training rows), \code{classes}, \code{accuracy} (the share of the
  training rows the discriminant rule of the projection classifies
  correctly, as \code{\link{summary.pp_projection}} reports it; optimistic,
  since the search saw these rows), \code{searches} (the searches the
  result is the best of) and \code{agreeing} (how many of them ended within
  0.1\% of the best; \code{NA} when only one ran).

  \code{augment}: the rows with the columns \code{.fitted} (the predicted
  class), \code{.proj1} to \code{.projq} (the projected coordinates) and
  \code{.pred_} followed by each class (its posterior probability).
}
\seealso{\code{\link{pp_optimize}}, \code{\link{predict.pp_projection}},
  \code{\link{step_pp}} for the projection as a step of a recipe}
\examples{
fit <- pp_optimize(Species ~ ., data = iris, q = 2)
if (requireNamespace("generics", quietly = TRUE)) {
  print(generics::tidy(fit))
  print(generics::tidy(fit, matrix = "directions"))
  print(generics::glance(fit))
  print(head(generics::augment(fit, newdata = iris[c(1, 51, 101), ])))
}
}
\keyword{multivariate}
