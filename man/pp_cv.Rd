\name{pp_cv}
\alias{pp_cv}
\alias{pp_cv.default}
\alias{pp_cv.formula}
\alias{print.pp_cv}
\title{Cross-validated accuracy of a projection and its classifier}
\description{
  Estimates how well a projection found by \code{\link{pp_optimize}} and
  the discriminant rule of \code{\link[=predict.pp_projection]{predict}}
  classify rows they have not seen: the rows are dealt to \eqn{k} folds,
  and for each fold the whole \code{pp_optimize()} call (the search with
  its restarts and polish, or the closed form) runs again on the other
  folds' rows, and \code{predict()} of that fit classifies the fold's
  rows. k-fold (stratified by class) and leave-one-out.
}
\usage{
pp_cv(x, ...)

\method{pp_cv}{formula}(formula, data, subset, na.action, ..., folds = 10, prior = NULL)

\method{pp_cv}{default}(x, class, ..., folds = 10, prior = NULL,
      na.action = getOption("na.action"))

\method{print}{pp_cv}(x, digits = max(3L, getOption("digits") - 3L), ...)
}
\arguments{
  \item{formula, data, subset, na.action, x, class}{the data and the
    classes, as \code{\link{pp_optimize}} takes them. \code{na.action}
    applies once, to all the rows; for \code{print}, \code{x} is the result.}
  \item{...}{the arguments of \code{pp_optimize} for every fold's fit:
    \code{index}, \code{q}, \code{search}, \code{restarts}, \code{scale},
    \code{refine}, \code{control}, \dots; not \code{CV}. For \code{print},
    nothing.}
  \item{folds}{\code{"loo"} for leave-one-out (each row a fold of its own,
    in the order of the rows; the same as the number of rows); a whole
    number \eqn{k} from 2 to the number of rows, for \eqn{k} folds stratified
    by class: the rows of each class are dealt, in a random order drawn from
    R's generator, to the folds in turn, one class after another, so every
    fold holds each class within one row of its share and the folds differ
    in size by one row at most; or a fold label for every row used (after
    \code{subset} and \code{na.action}, or for every row given, such as the
    \code{folds} of an earlier result), to use the same folds again.}
  \item{prior}{the prior of the classes for the rule of \code{predict} in
    every fold, as \code{pp_optimize} takes it; a class without rows in a
    fold's training part drops out of its prior, the others scaled to sum
    to 1. \code{NULL}, the default, gives each fold's fit the class
    proportions of its training rows, as \code{pp_optimize} would.}
  \item{digits}{the significant digits of the accuracies printed.}
}
\details{
  The folds are drawn first, on R's stream; then each fold runs as a
  future, through \code{future.apply::future_lapply(..., future.seed =
  TRUE)}, on its own parallel-safe random stream derived from R's stream
  at the call before any fold runs, as the restarts of
  \code{pp_optimize} do (see \sQuote{Random numbers} there): a fold's
  searches and restarts draw from that stream. So \code{set.seed()} before
  the call gives the same folds, the same fits and the same result under
  every \code{future::plan()} and with any number of workers. Under a
  parallel plan the folds run on the workers and the restarts within a
  fold one after another on its worker.

  A fold's training rows may lack a class (a class of one row, in the fold
  that holds it): its fit does not know that class, whose posterior is 0
  for the fold's rows. The warnings of the folds' fits come once each,
  with the number of folds whose fit gave it; an error in a fold's fit
  stops the call, naming the fold.

  Progress is reported through \pkg{progressr}, one step per fold when the
  fold is done (the fits within report none of their own). An interrupt
  (Ctrl-C, SIGINT) stops the call and its folds within a second, on the
  workers too, as for the restarts of \code{pp_optimize} (see
  \sQuote{Interrupts, progress and warnings} there).

  For the exact indices, \code{pp_optimize(..., CV = TRUE)} gives the
  leave-one-out classes and posteriors with the prior of all rows, as
  \code{MASS::lda(CV = TRUE)} does, in closed form for the LDA index with
  \eqn{q \ge \min(p, g - 1)}{q >= min(p, g - 1)}; \code{pp_cv(folds =
  "loo")} refits with each fold's own class proportions as the prior
  unless \code{prior} is given, so the two agree with \code{prior} given.
}
\value{
  An object of class \code{pp_cv}, a list with
  \item{accuracy}{the share of rows whose held-out class is their class.}
  \item{fold_accuracy}{the accuracy in each fold, in the order of the
    folds.}
  \item{confusion}{the table of the classes (rows, \code{class}) and the
    held-out classes (columns, \code{predicted}).}
  \item{posterior}{the out-of-fold posterior probabilities, one row per
    row in the order of the data and one column per class.}
  \item{class}{the out-of-fold class of every row, a factor with the class
    levels.}
  \item{observed}{the classes of the rows.}
  \item{folds}{the fold of every row, 1 to \code{k}.}
  \item{k, loo}{the number of folds, and whether it is leave-one-out.}
  \item{na.action}{what \code{na.action} recorded of the rows it left out;
    with \code{na.exclude}, \code{posterior}, \code{class},
    \code{observed} and \code{folds} keep an \code{NA} in their place.}
  \item{call}{the call.}
}
\seealso{\code{\link{pp_optimize}} (and its \code{CV} argument),
  \code{\link{predict.pp_projection}}, \code{\link[future]{plan}}}
\examples{
set.seed(1)
cv <- pp_cv(Species ~ ., data = iris, q = 2)
cv
cv$fold_accuracy

# The same folds for another index
pp_cv(Species ~ ., data = iris, index = "pda", q = 2, folds = cv$folds)$accuracy

# Leave-one-out with the prior of all rows: the posteriors of CV = TRUE
loo <- pp_cv(iris[, 1:4], iris$Species, q = 2, folds = "loo",
             prior = c(1, 1, 1) / 3)
exact <- pp_optimize(iris[, 1:4], iris$Species, q = 2, CV = TRUE)
max(abs(loo$posterior - exact$posterior))
}
\keyword{multivariate}
