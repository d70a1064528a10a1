\name{pp_index}
\alias{pp_index}
\title{Class-separation index of data with known classes}
\description{
  Rates how well the classes of the rows of \code{x} are separated, with one
  of six indices, on the data as they stand.
}
\usage{
pp_index(x, class,
         index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
         r = 1, lambda = 0.1)
}
\arguments{
  \item{x}{a numeric matrix or a data frame of numeric columns, one row per
    observation, with finite values only.}
  \item{class}{the class of every row: a factor, character, integer or
    logical vector of length \code{nrow(x)}, without \code{NA}; unused factor
    levels are dropped, and at least two classes must remain.}
  \item{index}{the index: \code{"lda"} (one minus Wilks' lambda,
    \eqn{1 - \det W / \det(W + B)}{1 - det(W) / det(W + B)}),
    \code{"lda_scaled"} (the same with every class weighted equally),
    \code{"lr"} (the \eqn{r}-th root of the size-weighted sum of \eqn{r}-th
    powers of class-mean deviations over that of the within-class deviations),
    \code{"pda"} (the LDA index on \eqn{(1-\lambda)W + n\lambda I}{(1 - lambda) W + n lambda I}),
    \code{"gini"} or \code{"entropy"} (one minus the impurity of the best
    single cut of the worst column; the entropy is divided by
    \eqn{\ln g}{ln g}).}
  \item{r}{the power of the Lr index, a positive whole number.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
}
\value{
  The index value, a single number. The LDA, scaled LDA and PDA indices lie in
  \eqn{[0, 1]}; the split indices are at most 1; larger values mean better
  separated classes.

  When the denominator of the LDA, scaled LDA, Lr or PDA index is below
  1e-8 (a singular total scatter for the first three, a within-class part
  of nearly 0 for the Lr index) the index is undefined: the value is
  \code{NA}, with a warning that names the index and the reason. The native
  functions called directly through \code{.C} give 0 and write
  \samp{ZERO VARIANCE} to standard output instead.

  A rating of large data can be interrupted (Ctrl-C): it stops within a
  fraction of a second with R's own interrupt condition, which
  \code{tryCatch(..., interrupt = )} catches.
}
\seealso{\code{\link{pp_optimize}}}
\examples{
pp_index(iris[, 1:4], iris$Species)
sapply(c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
       function(i) pp_index(iris[, 1:4], iris$Species, index = i))
}
\keyword{multivariate}
