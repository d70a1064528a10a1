\name{pp_optimum}
\alias{pp_optimum}
\alias{pp_optimum.default}
\alias{pp_optimum.formula}
\title{Best value of an index over all orthonormal projections}
\description{
  The highest value the LDA, scaled LDA or PDA index, or the Lr index with
  \code{r = 2}, can take on the data projected on \eqn{q} orthonormal
  columns, computed in closed form; the yardstick for the searches of
  \code{\link{pp_optimize}}, whose exact search returns a projection that
  reaches it.
}
\usage{
pp_optimum(x, ...)

\method{pp_optimum}{formula}(formula, data, subset, na.action, ...)

\method{pp_optimum}{default}(x, class,
           index = "lda", q = 1, r = 1, lambda = 0.1, scale = TRUE,
           na.action = getOption("na.action"), ...)
}
\arguments{
  \item{formula, data, subset}{a formula \code{class ~ variables}, the data
    frame of its variables and the rows to use, as for
    \code{\link{pp_optimize}}.}
  \item{na.action}{what to do with rows that have a missing value; by
    default \code{getOption("na.action")}. See \code{\link{pp_optimize}}.}
  \item{x}{a numeric matrix or a data frame of numeric columns with finite
    values (or \code{NA} for \code{na.action}), one row per observation.}
  \item{class}{the class of every row; see \code{\link{pp_index}}.}
  \item{index}{the index, \code{"lda"} by default; see \code{\link{pp_index}}.}
  \item{q}{the number of projection columns, a whole number from 1 to
    \code{ncol(x)}.}
  \item{r}{the power of the Lr index, a whole number from 1 to 100; only
    \code{r = 2} has a closed-form optimum.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
  \item{scale}{as in \code{\link{pp_optimize}}, with the same default:
    \code{TRUE} (the default) for projections orthonormal in the variables
    divided by their standard deviations (what a default \code{pp_optimize}
    call searches, so that a default fit and a default \code{pp_optimum}
    call measure the same space), \code{FALSE} for projections orthonormal
    in the variables as given, or a vector of positive divisors. The LDA and
    scaled LDA optima do not depend on it (up to rounding); the PDA and Lr
    optima do. A fit's own \code{optimum} is that of its \code{scale}.}
  \item{...}{for the formula method, the arguments of the default method;
    for the default method nothing (an unknown argument is an error).}
}
\details{
  The three indices built on determinants are
  \eqn{1 - \det(A^T W A) / \det(A^T (W + B) A)}{1 - det(A'WA) / det(A'(W + B)A)}
  for a projection \eqn{A} and the index's own within- and between-class
  matrices: for the LDA index \eqn{W} and \eqn{B} of \code{\link{pp_index}},
  for the scaled LDA index \eqn{W_2 = \sum_c W_c / n_c}{W2 = sum_c W_c / n_c}
  and \eqn{B_2 = \sum_c (m_c - o)(m_c - o)^T}{B2 = sum_c (m_c - o)(m_c - o)'},
  and for the PDA index
  \eqn{W_{pen} = (1-\lambda) W + n \lambda I}{W_pen = (1 - lambda) W + n lambda I}
  and \eqn{B_{pen} = (1-\lambda) B}{B_pen = (1 - lambda) B}, since for
  orthonormal columns \eqn{A^T (n \lambda I) A = n \lambda I_q}{A'(n lambda I)A = n lambda I_q}.
  The ratio depends only on the space spanned by the columns of \eqn{A}, and
  it is smallest on the span of the leading generalised eigenvectors of
  \eqn{(B, W)}, so the best value is
  \deqn{1 - \prod_{i=1}^{q} \frac{1}{1 + \lambda_i}}{1 - prod_{i = 1..q} 1 / (1 + lambda_i)}
  over the \eqn{q} largest generalised eigenvalues \eqn{\lambda_i}{lambda_i}
  of \eqn{(B, W)}.

  The Lr index with \code{r = 2} is
  \eqn{\sqrt{tr(A^T B A) / tr(A^T W A)}}{sqrt(tr(A'BA) / tr(A'WA))} with the
  LDA index's \eqn{W} and \eqn{B}. Over orthonormal \eqn{A} the largest
  trace ratio \eqn{\rho^*}{rho*} is the root of the sum of the \eqn{q}
  largest eigenvalues of \eqn{B - \rho W}{B - rho W}, which the trace-ratio
  iteration (Newton's method on that sum) finds; the best value is
  \eqn{\sqrt{\rho^*}}{sqrt(rho*)}.

  These values leave aside the library's rule that an index is 0 when
  its denominator falls below 1e-8, and the rounding of the library's
  single-precision orthonormalisation, which can put a PDA index value found
  by a search a few units in the eighth digit above it.
}
\value{
  The best value, a single number; \code{NA} for the Lr index with
  \code{r} other than 2 and the Gini and entropy indices, which have no
  closed form, and when the within-class matrix is singular (also through
  linearly dependent columns of \code{x}), where the bound is not
  attained. Constant columns and exact copies of an earlier column get
  weight 0, as in the exact search of \code{\link{pp_optimize}}: the
  value is the optimum of the other columns. \code{Inf} for the Lr index
  (any \code{r}) when the classes separate perfectly, along \eqn{q}
  orthonormal directions in which every class is constant and the class
  means differ: the index is then unbounded.
}
\seealso{\code{\link{pp_optimize}}, which stores this value as
  \code{optimum}; \code{\link{pp_index}}}
\examples{
pp_optimum(Species ~ ., data = iris, q = 2)
pp_optimum(iris[, 1:4], iris$Species, q = 2)
set.seed(1)
fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
fit$index_value / pp_optimum(iris[, 1:4], iris$Species, q = 2)
# The same default scale: a default PDA fit reaches the default optimum.
fit <- pp_optimize(iris[, 1:4], iris$Species, index = "pda", q = 2)
fit$index_value / pp_optimum(iris[, 1:4], iris$Species, index = "pda", q = 2)
fit$index_value / fit$optimum
pp_optimum(iris[, 1:4], iris$Species, index = "pda", lambda = 0.3)
pp_optimum(iris[, 1:4], iris$Species, index = "lr", r = 2, q = 2)
pp_optimum(iris[, 1:4], iris$Species, index = "gini")  # NA
}
\keyword{multivariate}
