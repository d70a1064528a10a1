# Projection pursuit on two real data sets: Fisher's iris measurements with
# their three species, and the crab morphology of MASS with four classes
# (two species by two sexes). The LDA index has its best projection in closed
# form; the entropy index is searched, from several random starts. Prints
# each projection found with its index and writes a plot of each to a PNG
# file.
library(quorvik)

out_dir <- file.path(getwd(), "build")
dir.create(out_dir, showWarnings = FALSE)

show <- function(fit, name) {
  cat(sprintf("\n== %s\n", name))
  print(fit)
  file <- file.path(out_dir, sprintf("quorvik-%s.png", tolower(name)))
  grDevices::png(file, width = 720, height = 600, res = 110)
  plot(fit)
  grDevices::dev.off()
  cat("plot written to", file, "\n")
}

set.seed(2026)
cat(sprintf("LDA index of the iris measurements as they stand: %.6f\n",
            pp_index(iris[, 1:4], iris$Species)))
show(pp_optimize(iris[, 1:4], iris$Species, index = "lda", q = 2), "iris")

crabs <- MASS::crabs
group <- interaction(crabs$sp, crabs$sex, sep = "/")
show(pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")], group,
                 index = "lda", q = 2), "crabs")
set.seed(2026)
show(pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")], group,
                 index = "entropy", q = 2), "crabs-entropy")
