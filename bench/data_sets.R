# The real data sets of the search benchmarks, each in its own units: a
# numeric matrix x and a factor of classes. Sourced by bench/quality.R,
# bench/best_known.R, bench/exact_timing.R and bench/doubt.R; mlbench is
# Debian's r-cran-mlbench.
#
# `held_out` names the sets no default was tuned on (none of them was looked
# at before the defaults were chosen); `tuned` the others, which the quality
# and timing scripts run unless told otherwise. Only numeric columns are
# kept, constant columns are dropped, and so are rows with a missing value:
#   biopsy      MASS::biopsy, V1 to V9, 683 of 699 rows (16 with V6 missing)
#   sonar       mlbench::Sonar, V1 to V60, 208 rows
#   ionosphere  mlbench::Ionosphere, V3 to V34, 351 rows (V1, a 0/1 factor,
#               and V2, constant, dropped)
#   zoo         mlbench::Zoo, its 15 logical columns as 0/1 and legs, 101 rows
#   satellite   mlbench::Satellite, x.1 to x.36, every third row (rows 1, 4,
#               7, ...: 2145 of 6435, all six classes; the first rows lack one)
#   letter      mlbench::LetterRecognition, x-box to xy2bx, the first 3000 of
#               20000 rows (all 26 letters)
data_sets <- local({
  crabs <- MASS::crabs
  fgl <- MASS::fgl
  pima <- MASS::Pima.tr
  e <- new.env()
  for (name in c("Vehicle", "Vowel", "Sonar", "Ionosphere", "Zoo", "Satellite",
                 "LetterRecognition"))
    utils::data(list = name, package = "mlbench", envir = e)
  # The numeric columns of `frame` that vary, on its complete rows.
  numeric_set <- function(frame, class) {
    keep <- vapply(frame, function(v) is.numeric(v) || is.logical(v), logical(1))
    x <- as.matrix(frame[, keep, drop = FALSE]) + 0
    x <- x[, apply(x, 2L, function(v) length(unique(v[!is.na(v)])) > 1L), drop = FALSE]
    rows <- stats::complete.cases(x) & !is.na(class)
    list(x = x[rows, , drop = FALSE], class = droplevels(class[rows]))
  }
  biopsy <- MASS::biopsy
  satellite <- e$Satellite[seq(1L, nrow(e$Satellite), by = 3L), ]
  letter <- e$LetterRecognition[1:3000, ]
  list(
    iris = list(x = as.matrix(iris[, 1:4]), class = iris$Species),
    crabs = list(x = as.matrix(crabs[, c("FL", "RW", "CL", "CW", "BD")]),
                 class = interaction(crabs$sp, crabs$sex)),
    fgl = list(x = as.matrix(fgl[, 1:9]), class = fgl$type),
    pima = list(x = as.matrix(pima[, 1:7]), class = pima$type),
    vehicle = list(x = as.matrix(e$Vehicle[, 1:18]), class = e$Vehicle$Class),
    vowel = list(x = as.matrix(e$Vowel[, 2:10]), class = e$Vowel$Class),
    biopsy = numeric_set(biopsy[, paste0("V", 1:9)], biopsy$class),
    sonar = numeric_set(e$Sonar[, 1:60], e$Sonar$Class),
    ionosphere = numeric_set(e$Ionosphere[, 1:34], e$Ionosphere$Class),
    zoo = numeric_set(e$Zoo[, 1:16], e$Zoo$type),
    satellite = numeric_set(satellite[, 1:36], satellite$classes),
    letter = numeric_set(letter[, -1], letter$lettr))
})
held_out <- c("biopsy", "sonar", "ionosphere", "zoo", "satellite", "letter")
tuned <- setdiff(names(data_sets), held_out)
