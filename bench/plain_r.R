# The cooling search with the LDA index as an R user would write it in base R
# (rowsum, crossprod, det, qr, %*% through R's BLAS), timed against the
# library's optimize1 through .C on the same data and the same number of
# passes, and through the internal entry on four threads. Run:
# R_LIBS=build/rlib Rscript bench/plain_r.R
library(quorvik)

lda_index <- function(y, cls, sizes) {
  means <- rowsum(y, cls, reorder = TRUE) / sizes
  within <- crossprod(y - means[cls, , drop = FALSE])
  dev <- sweep(means, 2L, colMeans(y))
  between <- crossprod(dev * sqrt(sizes))
  1 - det(within) / det(within + between)
}

orthonormalise <- function(a) qr.Q(qr(a))

plain_search <- function(x, cls, sizes, q, temperature, cooling) {
  p <- ncol(x)
  current <- orthonormalise(matrix(rnorm(p * q), p, q, byrow = TRUE))
  best <- lda_index(x %*% current, cls, sizes)
  t <- temperature
  passes <- 0L
  repeat {
    candidate <- orthonormalise(current + t * matrix(rnorm(p * q), p, q, byrow = TRUE))
    t <- t * cooling
    value <- lda_index(x %*% candidate, cls, sizes)
    if (value > best) {
      current <- candidate
      best <- value
    }
    passes <- passes + 1L
    if (!(t > 0.001 && passes < 1000L)) break
  }
  list(index = best, projection = current)
}

native_search <- function(x, cls, sizes, q, temperature, cooling) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  .C("optimize1", n, p, g, x, cls, seq_len(g), sizes, 1L, cooling, temperature,
     as.integer(q), index = 0, projection = double(p * q), 1L, 0,
     PACKAGE = "quorvik")$index
}

# The same cooling search through the internal entry, on `threads` threads.
entry_search <- function(x, cls, sizes, q, temperature, cooling, threads) {
  n <- nrow(x); p <- ncol(x); g <- length(sizes)
  .C("quorvik_search", n, p, g, x, cls, sizes, 1L, 1L, cooling, temperature, 0,
     as.integer(q), 1L, 0, double(p * q), 0L, index = 0, projection = double(p * q),
     0L, double(2), 0L, as.integer(threads), PACKAGE = "quorvik")$index
}

make_data <- function(n, p, g) {
  set.seed(1)
  cls <- rep_len(seq_len(g), n)
  x <- matrix(rnorm(n * p), n, p) + outer(cls, seq_len(p), function(c, j) 0.5 * c * ((j %% 3) - 1))
  list(x = x, cls = as.integer(cls), sizes = tabulate(cls, g))
}

# Seconds per search, the least of five timings of at least 0.5 s each: on a
# machine shared with other jobs the least is the cost with the least
# interference, for plain R and the library alike.
time_per_search <- function(f) {
  reps <- 1L
  repeat {
    t <- system.time(for (i in seq_len(reps)) f())[["elapsed"]]
    if (t >= 0.5) break
    reps <- reps * 2L
  }
  min(replicate(5L, system.time(for (i in seq_len(reps)) f())[["elapsed"]])) / reps
}

sizes <- list(c(150, 4, 2, 3), c(2000, 20, 2, 4), c(20000, 50, 2, 5))
cooling <- 0.99  # 688 passes from temperature 1
rows <- lapply(sizes, function(s) {
  d <- make_data(s[1], s[2], s[4])
  q <- s[3]
  plain <- time_per_search(function() plain_search(d$x, d$cls, d$sizes, q, 1, cooling))
  native <- time_per_search(function() native_search(d$x, d$cls, d$sizes, q, 1, cooling))
  four <- time_per_search(function() entry_search(d$x, d$cls, d$sizes, q, 1, cooling, 4L))
  data.frame(size = paste(s, collapse = " x "), plain_R_ms = 1000 * plain,
             native_ms = 1000 * native, speedup = plain / native,
             four_threads_ms = 1000 * four, speedup_4 = plain / four)
})
print(do.call(rbind, rows), digits = 4, row.names = FALSE)
