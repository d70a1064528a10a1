\name{quorvik-package}
\alias{quorvik-package}
\alias{quorvik}
\docType{package}
\title{Supervised Projection Pursuit}
\description{
  quorvik rates how well known classes separate in a data matrix and searches
  for the orthonormal projection that separates them best.

  \code{\link{pp_index}} computes one of six class-separation indices on the
  data as they stand: the LDA index (one minus Wilks' lambda), the scaled LDA
  index (every class weighted equally), the Lr index (sums of r-th powers of
  absolute deviations), the PDA index (the LDA index on penalised scatter
  matrices, for many correlated variables) and the Gini and entropy indices
  (the impurity of the best single threshold on each projected axis, over
  the cuts between distinct values only).

  \code{\link{pp_optimize}} searches for the \eqn{p \times q}{p x q}
  projection with orthonormal columns that maximises an index, with one of
  three stochastic searches, from several random starts that run wherever
  \code{future::plan()} sends them, and returns an object with
  \code{print}, \code{summary}, \code{plot}, \code{predict} (a linear
  discriminant classifier on the projection), \code{coef}, \code{nobs} and
  \code{fitted} methods. All three functions take a formula
  (\code{Species ~ .}) with \code{data}, \code{subset} and
  \code{na.action}, or the data and the classes.
  \code{\link{pp_optimum}} gives the best value the LDA, scaled LDA and PDA
  indices can reach, in closed form.

  The numerical work is done by the package's native library. Its results are
  reproducible bit for bit: \code{set.seed()} before a search reproduces it.
  When the denominator of the LDA, scaled LDA, Lr or PDA index vanishes (below
  1e-8), the library's functions called directly through \code{.C} write the
  line \samp{ZERO VARIANCE} to R's console and the index is 0. The R
  functions hand the library every index but PDA in units where that does
  not happen on data that have a value, give \code{NA} with a warning where
  the value cannot be computed (see \code{\link{pp_index}}), and for a
  search one warning with the number of such ratings (see
  \code{\link{pp_optimize}}); they write nothing to the console. Long
  searches and ratings can be interrupted with Ctrl-C and report their
  progress through \pkg{progressr}.
}
\seealso{\code{\link{pp_index}}, \code{\link{pp_optimize}}, \code{\link{pp_optimum}}}
\examples{
fit <- pp_optimize(Species ~ ., data = iris, q = 2)
fit
predict(fit, iris[c(1, 51, 101), ])$class
}
\keyword{package}
\keyword{multivariate}
