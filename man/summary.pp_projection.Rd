\name{summary.pp_projection}
\alias{summary.pp_projection}
\alias{print.summary.pp_projection}
\title{Summary of a projection found by pp_optimize}
\description{
  The index and its optimum, the values the searches ended on, how the
  linear discriminant rule of the projection classifies the training rows,
  the projection and the loadings on the standardised variables.
}
\usage{
\method{summary}{pp_projection}(object, ...)
\method{print}{summary.pp_projection}(x, digits = 4L, variables = 20L, ...)
}
\arguments{
  \item{object}{a \code{pp_projection} object from \code{\link{pp_optimize}}.}
  \item{x}{a \code{summary.pp_projection} object.}
  \item{digits}{digits of the accuracy and of the projection shown.}
  \item{variables}{the most rows of the projection and of the loadings
    shown (the longest loadings); a line says how many more there are.
    \code{Inf} shows them all.}
  \item{...}{nothing for \code{summary} (an unknown argument is an error);
    ignored by \code{print}.}
}
\value{
  \code{summary} returns an object of class \code{summary.pp_projection}, a
  list with \code{call}, \code{index}, \code{search}, \code{q}, \code{nobs}
  (rows used), \code{sizes} (rows per class), \code{index_value},
  \code{optimum} and \code{relative_gap} (\code{NA} without a closed-form
  optimum), \code{restart_values} and \code{kept} (the value each search
  ended on and the one kept), \code{tuning}, \code{confusion} (the table of
  the classes \code{\link[=predict.pp_projection]{predict}} gives the
  training rows against their classes), \code{accuracy} (the share of
  training rows classified correctly), \code{rule_problem} (why there is no
  table, when the projected data give no discriminant rule),
  \code{projection} and \code{loadings} (the loadings on the standardised
  variables, as the fit holds them, see \code{\link{pp_optimize}}).
  \code{print} shows them and returns \code{x} invisibly.
}
\details{
  \code{print} shows only the tuning values that shaped the result:
  \code{r} for the Lr index, \code{lambda} for the PDA index, and for the
  cooling and annealing searches \code{temperature} and \code{decay}, with
  \code{energy} for annealing; the exact and halving searches read none of
  the last three.

  \code{print} lists the variables by the length of their loadings across
  the directions, longest first (the order in which
  \code{\link[=plot.pp_projection]{plot}(fit, arrows = TRUE)} keeps its
  arrows): the variables that move the projected rows furthest per
  standard deviation, and so carry most of the separation, come first.
  With \code{scale = TRUE} the loadings are the projection itself and are
  shown once, as the projection; otherwise the projection is shown as it
  is, then the loadings.

  The accuracy is that of the training rows, which the search and the rule
  have seen; for an honest figure, classify rows held out of the search with
  \code{\link[=predict.pp_projection]{predict}}.
}
\seealso{\code{\link{pp_optimize}}, \code{\link{predict.pp_projection}}}
\examples{
set.seed(1)
fit <- pp_optimize(Species ~ ., data = iris, q = 2)
summary(fit)
summary(fit)$accuracy
loadings(fit)               # the loadings on the standardised variables
}
\keyword{multivariate}
