\name{pp_optimize}
\alias{pp_optimize}
\title{Projection pursuit for supervised classification}
\description{
  Searches for the projection with orthonormal columns whose projected data
  separate the classes best by a chosen index.
}
\usage{
pp_optimize(x, class, index = "lda", q = 1,
            search = c("cooling", "annealing", "halving"),
            temperature = 1, cooling = 0.99, energy = 0.01,
            r = 1, lambda = 0.1)
}
\arguments{
  \item{x}{a numeric matrix or a data frame of numeric columns with finite
    values, one row per observation.}
  \item{class}{the class of every row; see \code{\link{pp_index}}.}
  \item{index}{the index to maximise, one of \code{"lda"},
    \code{"lda_scaled"}, \code{"lr"}, \code{"pda"}, \code{"gini"},
    \code{"entropy"}; see \code{\link{pp_index}}.}
  \item{q}{the number of projection columns, a whole number from 1 to
    \code{ncol(x)}.}
  \item{search}{the search:
    \code{"cooling"} perturbs the best projection so far with normal noise
    whose scale, starting at \code{temperature}, is multiplied by
    \code{cooling} in every pass, and keeps strictly better candidates; it
    stops when the scale reaches 0.001 or after 1000 passes (about 690 passes
    with the defaults).
    \code{"annealing"} cools the same way but may take a worse candidate, with
    a probability that grows with \code{energy} and shrinks with the pass
    number; it stops once the scale is below 0.001 and the last change of the
    index is below \code{energy / 1e6}, after at most 500000 passes, and
    returns the projection taken last.
    \code{"halving"} tries four candidates per pass at two step sizes and
    halves the larger step eight times as failures accumulate; it ignores
    \code{temperature} and \code{cooling}.}
  \item{temperature}{the initial scale of the candidate noise, finite and
    non-negative; 0.001 or less makes the cooling search return its random
    start.}
  \item{cooling}{the factor by which the scale shrinks in every pass, finite
    and non-negative; 1 or more never cools.}
  \item{energy}{annealing only: the acceptance scale, finite and
    non-negative. 0 takes strictly better candidates only.}
  \item{r}{the power of the Lr index, a positive whole number.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
}
\details{
  Every search starts from a random projection drawn from R's normal
  generator, so \code{set.seed()} before the call reproduces it bit for bit;
  annealing also seeds the package's own uniform generator from R's stream.
}
\value{
  An object of class \code{pp_projection}, a list with
  \item{projection}{the \eqn{p \times q}{p x q} projection, rows named after
    the variables, columns \code{PP1}, \dots, \code{PPq}.}
  \item{index_value}{the index value of the projection.}
  \item{index, search, q}{the index, the search and \code{q} used.}
  \item{levels}{the class levels.}
  \item{projected, class}{the projected data and the classes, for
    \code{plot}.}
  \item{tuning}{the tuning values used.}
  \item{call}{the call.}
  See \code{\link{pp_projection}} for its methods.
}
\seealso{\code{\link{pp_index}}, \code{\link{pp_projection}}}
\examples{
set.seed(1)
fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
fit
plot(fit)
head(predict(fit, iris[, 1:4]))

set.seed(1)
pp_optimize(iris[, 1:4], iris$Species, index = "pda", search = "halving",
            lambda = 0.2)
}
\keyword{multivariate}
