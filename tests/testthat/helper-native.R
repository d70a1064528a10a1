# Calls into the native library through .C, as R users of the package do.
native <- function(name, ...) .C(name, ..., PACKAGE = "quorvik")

# Seeds the annealing's own generator as the search entry does (initrandom
# of the seed's single-precision value) and runs no search: the entry seeds
# it before the library looks at the data, and the library turns away a
# group code outside 1..g with nothing drawn.
seed_annealing <- function(seed) {
  out <- .Call(quorvik:::C_quorvik_search_call, matrix(0, 1, 1), 2L, 1L, NULL,
               list(index = 1L, search = 2L, q = 1L, r = 1L, lambda = 0, decay = 0.5,
                    temperature = 1, energy = 0.001, threads = 1L, seed = as.double(seed)))
  stopifnot(is.nan(out$index))
  invisible()
}

# Runs R code in a fresh R process and returns what it wrote to standard
# output, for what must hold from the start of a session.
stdout_of <- function(code) {
  rscript <- file.path(R.home("bin"), "Rscript")
  out <- system2(rscript, c("-e", shQuote(code)), stdout = TRUE, stderr = FALSE,
                 env = paste0("R_LIBS=", paste(.libPaths(), collapse = ":")))
  out
}

# The worked values the C++ and the R tests share, one index call a row
# (tests/cases/worked_values.csv describes its columns).
worked_values <- function() {
  read.csv(test_path("..", "cases", "worked_values.csv"), comment.char = "#",
           colClasses = "character")
}
