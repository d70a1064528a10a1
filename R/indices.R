# The six class-separation indices, one row each: every fact the R layer
# acts on about an index lives here and is read through index_fact() and
# the predicates below it. The names and codes are those of the library's
# own table (QUORVIK_INDEX_TABLE in quorvik.h, checked by test-indices.R).
#
#   family     "determinant": 1 - det(A'WA) / det(A'(W + B)A) for its own W
#              and B (scatter_matrices()); "lr": the Lr ratio of sums of
#              r-th powers of deviations; "split": the best impurity of a
#              cut of each projected column
#   exact      the best projection in closed form (exact.R): "eigen" for the
#              leading generalised eigenvectors of (B, W), "trace ratio" for
#              the trace-ratio iteration, which solves the Lr index with
#              r = 2 only; NA for none
#   invariant  what the value does not change under: "linear map" of the
#              variables (so a search may run on sphered data), "basis" of
#              the span (the value depends on the span only), the same with
#              r = 2 only ("basis if r = 2"), or "column order" (the order of
#              each projected column's values only)
#   setting    the setting of the index a call reads besides the data: the
#              power r of the Lr index, the penalty lambda of the PDA index
#   vanished   what a vanished denominator (below the library's 1e-8) means;
#              NA for the split indices, which have none
.indices <- data.frame(
  name = c("lda", "lda_scaled", "lr", "gini", "entropy", "pda"),
  code = c(1L, 2L, 3L, 4L, 5L, 6L),
  label = c("LDA", "scaled LDA", "Lr", "Gini", "entropy", "PDA"),
  family = c("determinant", "determinant", "lr", "split", "split", "determinant"),
  exact = c("eigen", "eigen", "trace ratio", NA, NA, "eigen"),
  invariant = c("linear map", "linear map", "basis if r = 2", "column order",
                "column order", "basis"),
  setting = c(NA, NA, "r", NA, NA, "lambda"),
  vanished = c(
    "the total scatter of the projected data was singular (determinant below 1e-8)",
    "the scaled total scatter of the projected data was singular (determinant below 1e-8)",
    "the within-class part of the projected data was below 1e-8 (every class nearly constant)",
    NA, NA,
    "the penalised total scatter of the projected data was singular (determinant below 1e-8)"),
  stringsAsFactors = FALSE)

# The names of the indices, in the order of their codes, as an argument
# takes them.
index_names <- function() .indices$name

# One fact (a column of the table) about an index.
index_fact <- function(index, fact) .indices[[fact]][match(index, .indices$name)]

# The method code the library takes for an index.
index_code <- function(index) index_fact(index, "code")

# Gini or entropy: rated by the best cut of each projected column.
is_split_index <- function(index) index_fact(index, "family") == "split"

# The indices smooth in the projection, which a quasi-Newton polish serves.
smooth_index <- function(index) !is_split_index(index)

# Indices (and Lr powers) with a closed-form best projection.
has_exact <- function(index, r) {
  exact <- index_fact(index, "exact")
  !is.na(exact) && (exact != "trace ratio" || r == 2L)
}

# Whether the value depends on the span of the projection only, unchanged
# by any invertible linear map of the variables: such a search may run on
# sphered data (see sphering()).
span_index <- function(index) index_fact(index, "invariant") == "linear map"

# Does the index change when the projection turns within its own span?
basis_dependent <- function(index, r) {
  invariant <- index_fact(index, "invariant")
  !(invariant %in% c("linear map", "basis") || (invariant == "basis if r = 2" && r == 2L))
}

# The indices with a closed form, as a message lists them: "\"lda\",
# \"lda_scaled\", \"pda\", or \"lr\" with r = 2".
exact_names <- function() {
  always <- .indices$name[.indices$exact %in% "eigen"]
  some <- .indices$name[.indices$exact %in% "trace ratio"]
  paste0(paste0("\"", always, "\"", collapse = ", "), ", or ",
         paste0("\"", some, "\" with r = 2", collapse = ", "))
}
