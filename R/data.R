# What a search or a rating works on, as two objects: the data (the matrix,
# the class codes 1..g, the class sizes, the column names and the cache of
# their scatter matrices) and the settings of the index (its name, the power
# r of the Lr index and the penalty lambda of the PDA index).

class_data <- function(x, codes, sizes, vars = colnames(x), cache = scatter_cache()) {
  list(x = x, codes = codes, sizes = sizes, vars = vars, cache = cache)
}

# The same data times 2^exponent, with the cache of those (the data's own
# for 2^0, which leaves them as they are).
data_in_units <- function(data, exponent, cache = scatter_cache()) {
  if (all(exponent == 0L)) return(data)
  class_data(scaled_data(data$x, exponent), data$codes, data$sizes, data$vars, cache)
}

# A cache of the scatter matrices of one data matrix, made where the data
# are and handed along with them, so that a call builds each kind once
# however many stages use it (the checks of unit_plan(), the exact
# projection, the optimum, the informed starts).
scatter_cache <- function() new.env(parent = emptyenv())

# class_scatter() of checked data (class_data(); the kind of the scaled LDA
# index with `scaled`), from their cache when it holds it, else built and
# kept there.
cached_scatter <- function(data, scaled) {
  kind <- if (scaled) "scaled" else "plain"
  if (!is.null(data$cache[[kind]])) return(data$cache[[kind]])
  s <- class_scatter(data$x, data$codes, data$sizes, scaled = scaled)
  assign(kind, s, envir = data$cache)
  s
}

index_settings <- function(index, r = 1L, lambda = 0.1) {
  list(index = index, r = r, lambda = lambda)
}
