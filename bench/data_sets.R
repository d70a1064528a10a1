# The real data sets of the search benchmarks, each in its own units: a
# numeric matrix x and a factor of classes. Sourced by bench/restarts.R and
# bench/best_known.R; mlbench is Debian's r-cran-mlbench.
data_sets <- local({
  crabs <- MASS::crabs
  fgl <- MASS::fgl
  pima <- MASS::Pima.tr
  e <- new.env()
  utils::data("Vehicle", package = "mlbench", envir = e)
  utils::data("Vowel", package = "mlbench", envir = e)
  list(
    iris = list(x = as.matrix(iris[, 1:4]), class = iris$Species),
    crabs = list(x = as.matrix(crabs[, c("FL", "RW", "CL", "CW", "BD")]),
                 class = interaction(crabs$sp, crabs$sex)),
    fgl = list(x = as.matrix(fgl[, 1:9]), class = fgl$type),
    pima = list(x = as.matrix(pima[, 1:7]), class = pima$type),
    vehicle = list(x = as.matrix(e$Vehicle[, 1:18]), class = e$Vehicle$Class),
    vowel = list(x = as.matrix(e$Vowel[, 2:10]), class = e$Vowel$Class))
})
