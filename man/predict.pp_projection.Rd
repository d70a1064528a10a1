\name{predict.pp_projection}
\alias{predict.pp_projection}
\title{Classify rows on a projection found by pp_optimize}
\description{
  Projects rows on the projection and classifies them with the linear
  discriminant rule of the projected training data: the class means and the
  pooled within-class covariance of the training rows in the projected
  space, with the class proportions of the training rows as the default
  prior.
}
\usage{
\method{predict}{pp_projection}(object, newdata, prior = object$prior,
        na.action = stats::na.pass, ..., dimen = object$q)
}
\arguments{
  \item{object}{a \code{pp_projection} object from \code{\link{pp_optimize}}.}
  \item{newdata}{the rows to classify. For a fit of the formula method a
    data frame with the variables of the formula by name; it may hold the
    response as well or not, and other columns are ignored. Otherwise a
    numeric matrix or data frame with the variables of the search, matched
    by column name when it has names, else taken in order (in order as well
    when the fit's variable names repeat; the names must then be those of
    the fit in its order). Missing or
    \code{NULL}: the training rows.}
  \item{prior}{the prior probabilities of the classes, one per class, in
    the order of the class levels or named after them; non-negative, summing
    to 1. By default the fit's \code{prior}: the one given to
    \code{\link{pp_optimize}}, else the class proportions of the training
    rows.}
  \item{dimen}{the number of leading projected columns the rule uses, a
    whole number from 1 to \code{q}, given by name: \code{PP1} to \code{PPdimen}, as
    \code{MASS::lda} uses its leading discriminants. For the exact LDA
    index the leading columns span the leading discriminant directions, so
    the posteriors are those of \code{predict} of \code{MASS::lda} with the
    same \code{dimen} (with the default prior, since a prior given to
    \code{MASS::lda} turns its discriminants).}
  \item{na.action}{what to do with rows of \code{newdata} that have a
    missing value: \code{\link{na.pass}} (the default) gives them \code{NA}
    as class, posterior and coordinates; \code{\link{na.omit}} leaves them
    out; \code{\link{na.exclude}} leaves them out of the computation and
    puts \code{NA} in their places; \code{\link{na.fail}} stops. A function
    or its name.}
  \item{...}{nothing: an argument that no formal takes (such as
    \code{type}) is an error.}
}
\details{
  The rule is that of linear discriminant analysis in the projected
  \eqn{q}-dimensional space: for projected coordinates \eqn{z} the posterior
  probability of class \eqn{k} is proportional to
  \eqn{\pi_k \exp(-(z - m_k)^T S^{-1} (z - m_k) / 2)}{prior_k exp(-(z - m_k)' S^-1 (z - m_k) / 2)},
  where \eqn{m_k} are the class means of the projected training rows and
  \eqn{S} their pooled within-class covariance (divisor \eqn{n - g}). This
  is the rule \code{MASS::lda} fits on the projected training coordinates,
  with the same posteriors; the projection takes the place of its
  discriminant space. Ties go to the first class in level order. The rule
  needs within-class spread in every projected direction; without it the
  call stops.

  For a fit of the formula method the new rows go through the model terms,
  so transformations and factor variables are coded as for the training
  rows.
}
\value{
  A list, one row per row of \code{newdata} (or training row) that
  \code{na.action} keeps or marks:
  \item{class}{the predicted class, a factor with the training classes as
    levels.}
  \item{posterior}{the matrix of posterior probabilities, one column per
    class; every row sums to 1.}
  \item{x}{the projected coordinates the rule used, columns \code{PP1},
    \dots, \code{PPdimen}.}
}
\seealso{\code{\link{pp_optimize}}, \code{\link{summary.pp_projection}},
  \code{\link{fitted.pp_projection}}}
\examples{
set.seed(5)
train <- unlist(lapply(split(1:150, iris$Species), sample, 25))
set.seed(5)
fit <- pp_optimize(Species ~ ., data = iris[train, ], q = 2)
test <- predict(fit, iris[-train, ])
table(predicted = test$class, truth = iris$Species[-train])
mean(test$class == iris$Species[-train])
head(test$posterior)

# Equal priors, and a row with a missing value.
new <- iris[c(1, 51, 101), 1:4]
new[2, 1] <- NA
predict(fit, new, prior = c(1, 1, 1) / 3)$class
predict(fit, new, na.action = na.omit)$class

# The rule on the first projected column alone.
mean(predict(fit, iris[-train, ], dimen = 1)$class == iris$Species[-train])
}
\keyword{multivariate}
\keyword{classif}
