\name{step_pp}
\alias{step_pp}
\alias{prep.step_pp}
\alias{bake.step_pp}
\alias{print.step_pp}
\alias{tidy.step_pp}
\alias{required_pkgs.step_pp}
\title{Projection pursuit as a step of a recipe}
\description{
  A step of a \pkg{recipes} preprocessing recipe that replaces numeric
  columns by their projection on the directions that separate the classes
  of an outcome best. \code{prep()} finds the projection with
  \code{\link{pp_optimize}} on the training data; \code{bake()} projects any
  rows on it, as \code{predict()} of the fit projects new rows.
}
\usage{
step_pp(recipe, ..., role = "predictor", trained = FALSE, outcome = NULL,
        index = "lda", q = 1, prefix = "PP", options = list(), fit = NULL,
        columns = NULL, keep_original_cols = FALSE, skip = FALSE,
        id = recipes::rand_id("pp"))
\method{prep}{step_pp}(x, training, info = NULL, ...)
\method{bake}{step_pp}(object, new_data, ...)
\method{print}{step_pp}(x, width = max(20, options()$width - 35), ...)
\method{tidy}{step_pp}(x, matrix = "projection", ...)
\method{required_pkgs}{step_pp}(x, ...)
}
\arguments{
  \item{recipe}{a recipe, from \code{recipes::recipe()}.}
  \item{...}{for \code{step_pp}, the selectors of the numeric columns to
    project, such as \code{all_numeric_predictors()} (see
    \code{?recipes::selections}). For \code{tidy}, passed to
    \code{\link{tidy.pp_projection}}; ignored by the other methods.}
  \item{role}{the role of the new columns.}
  \item{trained}{whether the step has been prepared; set by \code{prep()}.}
  \item{outcome}{the column of the classes: its name, or a selector as
    \code{dplyr::vars(Species)}; it must select one column, a factor or
    character vector of the classes.}
  \item{index, q}{the index and the number of directions, as
    \code{\link{pp_optimize}} takes them.}
  \item{prefix}{the start of the names of the new columns, \code{PP1},
    \code{PP2}, ... by default.}
  \item{options}{a list of further arguments of \code{\link{pp_optimize}},
    such as \code{list(search = "annealing", restarts = 4)} or
    \code{list(scale = FALSE)}; all but \code{x}, \code{class},
    \code{index} and \code{q}, which the step gives.}
  \item{fit}{the \code{pp_projection} fit, set by \code{prep()}.}
  \item{columns}{the names of the selected columns, set by \code{prep()}.}
  \item{keep_original_cols}{whether \code{bake()} keeps the selected
    columns beside the new ones.}
  \item{skip}{whether \code{bake()} of new data skips the step, as in every
    step of \pkg{recipes}.}
  \item{id}{the step's identifier.}
  \item{x, object}{a \code{step_pp} step.}
  \item{training}{the training data, given by \code{recipes::prep()}.}
  \item{info}{the roles of the variables, given by \code{recipes::prep()}.}
  \item{new_data}{the rows \code{recipes::bake()} projects.}
  \item{width}{the width of the printed line.}
  \item{matrix}{as for \code{\link{tidy.pp_projection}}.}
}
\details{
  \code{prep()} calls \code{pp_optimize()} with the selected columns of the
  training data, the outcome as the classes, \code{index}, \code{q} and
  \code{options}; a stochastic search is reproducible from
  \code{set.seed()} before \code{prep()}, as the same call of
  \code{pp_optimize()} is. The fit, with its projection and the divisors of
  its \code{scale}, is kept in the step as \code{fit}. \code{bake()} gives
  each row its projected coordinates, the same numbers as
  \code{predict(fit, new_data)$x}, and \code{NA} coordinates to a row with
  a missing value in a selected column; it does not need the outcome. The
  new columns replace the selected ones unless \code{keep_original_cols =
  TRUE}; the outcome stays.

  The methods are registered for the generics of \pkg{recipes} and
  \pkg{generics} when those packages are loaded; \code{step_pp} stops when
  \pkg{recipes} is not installed.
}
\value{
  \code{step_pp}: the recipe with the step added. \code{prep}: the
  prepared step. \code{bake}: \code{new_data} with the projected columns.
  \code{tidy}: before \code{prep()} the selectors, as \code{terms}, with
  \code{NA} values; after it one row per selected column and direction,
  with \code{terms}, \code{component} and \code{value} as
  \code{\link{tidy.pp_projection}} gives them, and the step's \code{id}.
  \code{required_pkgs}: \code{"quorvik"}, for the workers of a parallel
  resampling.
}
\seealso{\code{\link{pp_optimize}}, \code{\link{tidy.pp_projection}},
  \code{\link{pp_caret}}}
\examples{
if (requireNamespace("recipes", quietly = TRUE)) {
  train <- c(1:40, 51:90, 101:140)
  rec <- recipes::recipe(Species ~ ., data = iris[train, ])
  rec <- step_pp(rec, recipes::all_numeric_predictors(), outcome = "Species",
                 index = "lda", q = 2)
  prepped <- recipes::prep(rec, training = iris[train, ])
  prepped
  head(recipes::bake(prepped, new_data = iris[-train, ]))
  recipes::tidy(prepped, number = 1)
}
}
\keyword{multivariate}
