# Writes every view of plot() and autoplot() of the gallery in
# tests/testthat/helper-plots.R to PNG files for a person to look at, in the
# folder given as the argument (build/plots by default).
# Run from the checkout: Rscript scripts/plots.R [folder]
suppressPackageStartupMessages(library(quorvik))
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args)) args[[1L]] else file.path("build", "plots")
source(file.path("tests", "testthat", "helper-plots.R"))
files <- write_gallery(dir)
cat(sprintf("%s\n", files), sep = "")
