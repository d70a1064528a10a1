# pp_caret(), the model list by which caret's train() fits pp_optimize() and
# tunes its number of directions q and its index by resampling, classifying
# with the discriminant rule of predict(). A plain list: building it needs
# no caret.

pp_caret <- function() {
  list(
    label = "Supervised projection pursuit",
    library = "quorvik",
    type = "Classification",
    parameters = data.frame(parameter = c("q", "index"), class = c("numeric", "character"),
                            label = c("Directions", "Index"), stringsAsFactors = FALSE),
    grid = caret_grid,
    fit = function(x, y, wts, param, lev, last, weights, classProbs, ...) {
      if (!is.null(wts))
        stop_arg("pp_optimize() weighs every row alike; caret's `weights` cannot be used.")
      pp_optimize(x, y, index = as.character(param$index), q = param$q, ...)
    },
    predict = function(modelFit, newdata, preProc = NULL, submodels = NULL) {
      as.character(predict(modelFit, newdata)$class)
    },
    prob = function(modelFit, newdata, preProc = NULL, submodels = NULL) {
      as.data.frame(predict(modelFit, newdata)$posterior)
    },
    # The simplest first: fewer directions, then the order of the indices.
    sort = function(x) x[order(x$q, match(x$index, index_names())), , drop = FALSE],
    levels = function(x) x$levels,
    tags = c("Discriminant Analysis", "Linear Classifier", "Feature Extraction"),
    loop = NULL)
}

# The candidates of train() without a tuneGrid: for a grid search, q from 1
# to `len` (at most the number of variables) with each index whose best
# projection has a closed form under the default settings, so that every
# fit is quick; for a random search, `len` draws of q and of any index.
caret_grid <- function(x, y, len = NULL, search = "grid") {
  p <- ncol(x)
  if (is.null(len)) len <- 3L
  if (search == "grid") {
    exact <- Filter(function(index) has_exact(index, 1L), index_names())
    expand.grid(q = seq_len(min(len, p)), index = exact, stringsAsFactors = FALSE)
  } else {
    unique(data.frame(q = sample.int(p, len, replace = TRUE),
                      index = sample(index_names(), len, replace = TRUE),
                      stringsAsFactors = FALSE))
  }
}
