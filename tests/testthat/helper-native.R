# Calls into the native library through .C, as R users of the package do.
native <- function(name, ...) .C(name, ..., PACKAGE = "quorvik")

# Seeds the library's own generator (the annealing's) as the search entry
# does: initrandom of the seed's single-precision value.
seed_annealing <- function(seed) {
  invisible(.Call(quorvik:::C_quorvik_seed_call, list(seed = as.double(seed))))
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
