# The R functions users call: argument checks, the result object and its
# methods, and agreement with the native entry points.

x4 <- iris[, 1:4]
sp <- iris$Species

test_that("bad arguments stop in R with a message naming the argument", {
  df_chr <- data.frame(a = 1:4, b = letters[1:4])
  with_na <- as.matrix(x4); with_na[3, 2] <- NA
  with_inf <- as.matrix(x4); with_inf[5, 1] <- Inf
  dependent <- cbind(as.matrix(x4), sum = rowSums(x4))
  constant <- cbind(as.matrix(x4[, 1:2]), one = 1)
  cases <- list(
    list(quote(pp_index(df_chr, c(1, 1, 2, 2))), "`x` must have numeric columns only; not numeric: b"),
    list(quote(pp_index(letters, sp)), "`x` must be a numeric matrix"),
    list(quote(pp_index(with_na, sp)), "`x` must hold finite values only; row 3, column 2 is NA"),
    list(quote(pp_index(with_inf, sp)), "`x` must hold finite values only; row 5, column 1 is Inf"),
    list(quote(pp_index(x4[1, ], sp[1])), "`x` must have at least two rows"),
    list(quote(pp_index(x4, sp[-1])), "`class` must have one entry per row of `x` (150), not 149"),
    list(quote(pp_index(x4, replace(sp, 7, NA))), "`class` must not contain NA"),
    list(quote(pp_index(x4, rep("a", 150))), "`class` must have at least two different classes"),
    list(quote(pp_index(x4, as.list(sp))), "`class` must be a factor, character, integer or logical"),
    list(quote(pp_index(x4, sp, index = "ld")), "`index` must be one of \"lda\""),
    list(quote(pp_index(x4, sp, r = 0)), "`r` must be a positive whole number"),
    list(quote(pp_index(x4, sp, r = 1.5)), "`r` must be a positive whole number"),
    list(quote(pp_index(x4, sp, lambda = 1)), "`lambda` must be a number in [0, 1)"),
    list(quote(pp_index(x4, sp, lambda = -0.1)), "`lambda` must be a number in [0, 1)"),
    list(quote(pp_optimize(x4, sp, q = 0)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimize(x4, sp, q = 5)), "`q` must be a whole number from 1 to ncol(x) = 4"),
    list(quote(pp_optimize(x4, sp, q = 1.5)), "`q` must be a whole number"),
    list(quote(pp_optimize(dependent, sp, q = 5)), "`x` has rank 4 once centred, below `q` = 5"),
    list(quote(pp_optimize(constant, sp, q = 3, index = "lda_scaled")),
         "`x` has rank 2 once centred, below `q` = 3"),
    list(quote(pp_optimize(x4, sp, search = "walk")), "`search` must be one of \"cooling\""),
    list(quote(pp_optimize(x4, sp, temperature = -1)), "`temperature` must be a finite, non-negative number"),
    list(quote(pp_optimize(x4, sp, cooling = NaN)), "`cooling` must be a finite, non-negative number"),
    list(quote(pp_optimize(x4, sp, energy = Inf)), "`energy` must be a finite, non-negative number"),
    list(quote(pp_optimize(x4, sp, lambda = 2)), "`lambda` must be a number in [0, 1)")
  )
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})

test_that("classes of every accepted kind code the same groups", {
  lab <- as.character(sp)
  ref <- pp_index(x4, sp)
  expect_identical(pp_index(x4, lab), ref)
  expect_identical(pp_index(x4, as.integer(sp) * 10L), ref)
  expect_identical(pp_index(as.matrix(x4), factor(lab, levels = c(unique(lab), "unused"))), ref)
  two <- iris$Sepal.Length > 5.8
  expect_identical(pp_index(x4, two), pp_index(x4, as.integer(two)))
})

test_that("pp_index equals the native value for every index", {
  x <- as.matrix(x4); g <- as.integer(sp); sizes <- c(50L, 50L, 50L)
  direct <- c(
    lda = native("discriminant1", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0)$v,
    lda_scaled = native("discriminant2", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0)$v,
    lr = native("discriminant3", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0, 2L)$v,
    pda = native("pda", 150L, 4L, 3L, x, g, 1:3, sizes, v = 0, 0.3)$v,
    gini = native("cartgini", 150L, 4L, 3L, x, g, sizes, v = 0)$v,
    entropy = native("cartentropy", 150L, 4L, 3L, x, g, sizes, v = 0)$v)
  for (i in names(direct))
    expect_identical(pp_index(x4, sp, index = i, r = 2, lambda = 0.3), direct[[i]], info = i)
})

test_that("the caller's objects are left as they were", {
  x <- x4; cls <- sp
  x_copy <- x; cls_copy <- cls
  set.seed(1)
  pp_optimize(x, cls, q = 2, search = "halving")
  pp_index(x, cls, index = "gini")
  expect_identical(x, x_copy)
  expect_identical(cls, cls_copy)
})

test_that("pp_optimize returns a projection object its methods understand", {
  set.seed(42)
  fit <- pp_optimize(x4, sp, q = 2)
  expect_s3_class(fit, "pp_projection")
  a <- coef(fit)
  expect_identical(dimnames(a), list(colnames(x4), c("PP1", "PP2")))
  expect_equal(crossprod(a), diag(2), tolerance = 1e-6, ignore_attr = TRUE)
  expect_identical(fit$levels, levels(sp))
  # Orthonormal for the standardised variables; the coefficients for the
  # variables as given project the data the same way.
  b <- coef(fit, original = TRUE)
  expect_equal(b, a / apply(x4, 2, sd))
  expect_identical(fit$index_value, pp_index(predict(fit, x4), sp))
  expect_identical(predict(fit), fit$projected)
  expect_equal(predict(fit, x4), as.matrix(x4) %*% b)
  expect_equal(predict(fit, x4[, 4:1]), as.matrix(x4) %*% b)  # matched by name
  expect_equal(predict(fit, unname(as.matrix(x4))), as.matrix(x4) %*% b, ignore_attr = TRUE)
  expect_error(predict(fit, x4[, 1:3]), "`newdata` lacks the variables: Petal.Width", fixed = TRUE)
  expect_output(print(fit), "Index value: 0.97")
  png(tmp <- tempfile(fileext = ".png"))
  for (q in 1:3) {
    f <- pp_optimize(x4, sp, q = q, search = "halving")
    expect_identical(plot(f), f)
  }
  dev.off()
  unlink(tmp)
})

test_that("every search is reproducible from set.seed", {
  for (search in c("cooling", "annealing", "halving")) {
    set.seed(7); a <- pp_optimize(x4, sp, q = 2, search = search)
    set.seed(7); b <- pp_optimize(x4, sp, q = 2, search = search)
    expect_identical(coef(a), coef(b), info = search)
    expect_identical(a$index_value, b$index_value, info = search)
  }
})
