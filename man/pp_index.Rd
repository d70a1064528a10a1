\name{pp_index}
\alias{pp_index}
\alias{pp_index.default}
\alias{pp_index.formula}
\title{Class-separation index of data with known classes}
\description{
  Rates how well the classes of the rows of \code{x} are separated, with one
  of six indices, on the data as they stand.
}
\usage{
pp_index(x, ...)

\method{pp_index}{formula}(formula, data, subset, na.action, ...)

\method{pp_index}{default}(x, class,
         index = c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
         r = 1, lambda = 0.1, na.action = getOption("na.action"), ...)
}
\arguments{
  \item{formula, data, subset}{a formula \code{class ~ variables}, the data
    frame of its variables and the rows to use, as for
    \code{\link{pp_optimize}}.}
  \item{na.action}{what to do with rows that have a missing value: a
    function such as \code{\link{na.omit}} or its name; by default
    \code{getOption("na.action")}. See \code{\link{pp_optimize}}.}
  \item{x}{a numeric matrix or a data frame of numeric columns, one row per
    observation, with finite values (or \code{NA} for \code{na.action}).}
  \item{class}{the class of every row: a factor, character, integer or
    logical vector of length \code{nrow(x)}; rows with \code{NA} follow
    \code{na.action}; unused factor levels are dropped, and at least two
    classes must remain.}
  \item{index}{the index, by name or by an unambiguous abbreviation of
    one, as \code{\link{match.arg}} takes it (\code{"ent"} for
    \code{"entropy"}): \code{"lda"} (one minus Wilks' lambda,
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
  \item{...}{for the formula method, the arguments of the default method;
    for the default method nothing (an unknown argument is an error).}
}
\value{
  The index value, a single number. The LDA, scaled LDA and PDA indices lie in
  \eqn{[0, 1]}; the split indices are at most 1; larger values mean better
  separated classes. When the denominator of the LDA, scaled LDA, Lr or PDA
  index is below 1e-8 the value is 0 and the native library writes
  \samp{ZERO VARIANCE} to standard output.
}
\seealso{\code{\link{pp_optimize}}}
\examples{
pp_index(Species ~ ., data = iris)
pp_index(Species ~ Petal.Length, data = iris, index = "ent")
pp_index(iris[, 1:4], iris$Species)
sapply(c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
       function(i) pp_index(iris[, 1:4], iris$Species, index = i))
}
\keyword{multivariate}
