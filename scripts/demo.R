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
vars <- c("FL", "RW", "CL", "CW", "BD")
lda <- pp_optimize(crabs[, vars], group, index = "lda", q = 2)
show(lda, "crabs")
set.seed(2026)
entropy <- pp_optimize(crabs[, vars], group, index = "entropy", q = 2)
show(entropy, "crabs-entropy")
# The entropy index rates each column by its best single cut: with four
# classes of 50 crabs one cut can at best part them into two pure groups of
# two classes, so 0.5 is as high as it goes. The LDA projection, which
# separates all four classes, leaves classes mixed on both sides of every
# column's best cut and rates lower.
cat(sprintf("\n%s\n", quorvik:::ceiling_note(entropy)))
cat(sprintf(paste("The entropy index of the LDA projection, which separates all four",
                  "classes: %.3f\n"), pp_index(lda$projected, group, index = "entropy")))
