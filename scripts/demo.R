# Projection pursuit on Fisher's iris data: the LDA index of the raw data,
# then the two-dimensional projection the cooling search finds.
library(quorvik)

x <- as.matrix(iris[, 1:4])
species <- iris$Species
labels <- as.integer(species)
sizes <- as.integer(table(species))
n <- nrow(x); p <- ncol(x); g <- nlevels(species); q <- 2L

lda <- .C("discriminant1", n, p, g, x, labels, seq_len(g), sizes,
          index = 0, PACKAGE = "quorvik")$index
cat(sprintf("LDA index of the iris measurements: %.6f\n", lda))

set.seed(2026)
fit <- .C("optimize1", n, p, g, x, labels, seq_len(g), sizes,
          method = 1L, cooling = 0.99, temperature = 1, q = q,
          index = 0, projection = double(p * q), r = 1L, lambda = 0,
          PACKAGE = "quorvik")
projection <- matrix(fit$projection, p, q,
                     dimnames = list(colnames(x), paste0("PP", seq_len(q))))
cat(sprintf("\nCooling search, LDA index, q = %d: index %.6f\n", q, fit$index))
print(round(projection, 4))
