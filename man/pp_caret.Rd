\name{pp_caret}
\alias{pp_caret}
\title{Projection pursuit as a model of caret's train}
\description{
  The model list by which \code{caret::train()} fits
  \code{\link{pp_optimize}} and tunes its number of directions \code{q} and
  its \code{index} by resampling, classifying the held-out rows with the
  linear discriminant rule of \code{\link{predict.pp_projection}}.
}
\usage{
pp_caret()
}
\details{
  Give \code{method = pp_caret()} to \code{caret::train()}, with a
  \code{tuneGrid} of columns \code{q} and \code{index} (index names as
  \code{pp_optimize()} takes them), or without one: a grid search then tries
  \code{q} from 1 to \code{tuneLength} (at most the number of variables) with
  each index that has its best projection in closed form with the default
  settings (\code{"lda"}, \code{"lda_scaled"}, \code{"pda"}), so that every
  fit is quick; a random search draws \code{tuneLength} pairs of \code{q}
  and any index. Further arguments of \code{train()} go to
  \code{pp_optimize()}, such as \code{restarts = 2} or \code{scale = FALSE}.
  Row weights are refused: the indices weigh every row alike.

  \code{predict(train_fit, newdata)} gives the classes and, with
  \code{type = "prob"}, the posteriors; the final model,
  \code{train_fit$finalModel}, is the \code{pp_projection} fit on all the
  training rows. Building the list does not need \pkg{caret}.
}
\value{
  A list with the elements \code{caret::train()} reads for a model of its
  own: \code{label}, \code{library}, \code{type}, \code{parameters},
  \code{grid}, \code{fit}, \code{predict}, \code{prob}, \code{sort},
  \code{levels}, \code{tags} and \code{loop}.
}
\seealso{\code{\link{pp_optimize}}, \code{\link{predict.pp_projection}},
  \code{\link{step_pp}}}
\examples{
if (requireNamespace("caret", quietly = TRUE)) {
  set.seed(1)
  tuned <- caret::train(iris[, 1:4], iris$Species, method = pp_caret(),
                        tuneGrid = expand.grid(q = 1:2, index = c("lda", "pda"),
                                               stringsAsFactors = FALSE),
                        trControl = caret::trainControl(method = "cv", number = 3))
  tuned$results
  tuned$bestTune
}
}
\keyword{multivariate}
