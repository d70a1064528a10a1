# The modelling interface: formula and default methods, na.action, the
# discriminant-rule predict, summary, nobs, fitted, plot and autoplot.

x4 <- iris[, 1:4]
sp <- iris$Species

# The parts of a fit that come from the search, compared bit for bit.
search_parts <- function(fit) {
  fit[c("projection", "index_value", "restart_values", "kept", "optimum", "levels")]
}

test_that("formula and default methods give the same search bit for bit", {
  crabs <- MASS::crabs
  crabs$group <- interaction(crabs$sp, crabs$sex)
  crab_x <- crabs[, c("FL", "RW", "CL", "CW", "BD")]
  two <- iris[iris$Species != "setosa", ]
  cases <- list(
    list(quote(pp_optimize(Species ~ ., data = iris, q = 2)),
         quote(pp_optimize(x4, sp, q = 2))),
    list(quote(pp_optimize(Species ~ ., iris, index = "pda", search = "halving", restarts = 1)),
         quote(pp_optimize(x4, sp, index = "pda", search = "halving", restarts = 1))),
    list(quote(pp_optimize(group ~ FL + RW + CL + CW + BD, crabs, q = 2, restarts = 2)),
         quote(pp_optimize(crab_x, crabs$group, q = 2, restarts = 2))),
    list(quote(pp_optimize(Species ~ Petal.Length + log(Sepal.Width), iris, restarts = 1)),
         quote(pp_optimize(cbind(Petal.Length = iris$Petal.Length,
                                 "log(Sepal.Width)" = log(iris$Sepal.Width)), sp,
                           restarts = 1))),
    list(quote(pp_optimize(Species ~ ., iris, subset = Species != "setosa", restarts = 1)),
         quote(pp_optimize(two[, 1:4], two$Species, restarts = 1))))
  for (case in cases) {
    info <- deparse(case[[1]])
    set.seed(5); by_formula <- eval(case[[1]])
    set.seed(5); by_default <- eval(case[[2]])
    expect_identical(search_parts(by_formula), search_parts(by_default), info = info)
    expect_identical(unname(by_formula$projected), unname(by_default$projected), info = info)
    expect_identical(by_formula$call[[1]], quote(pp_optimize), info = info)
  }
  expect_identical(pp_index(Species ~ ., iris, index = "lr", r = 2),
                   pp_index(x4, sp, index = "lr", r = 2))
  expect_identical(pp_optimum(Species ~ ., iris, q = 2, index = "pda"),
                   pp_optimum(x4, sp, q = 2, index = "pda"))
  expect_identical(pp_index(Species ~ Petal.Width, iris, subset = 51:150),
                   pp_index(iris[51:150, 4, drop = FALSE], droplevels(sp[51:150])))
})

test_that("the calls of a new user give what a modelling function gives", {
  with_na <- iris
  with_na[3, 2] <- NA
  with_na$Species[7] <- NA
  complete <- with_na[-c(3, 7), ]
  set.seed(1); fit <- pp_optimize(Species ~ ., iris, q = 2, restarts = 1)
  set.seed(1); omitted <- pp_optimize(with_na[, 1:4], with_na$Species, restarts = 1)
  set.seed(1); reference <- pp_optimize(complete[, 1:4], complete$Species, restarts = 1)
  set.seed(1); excluded <- pp_optimize(Species ~ ., with_na, restarts = 1,
                                       na.action = na.exclude)
  set.seed(2); abbreviated <- pp_optimize(x4, sp, index = "lda_s", search = "anneal",
                                          restarts = 1)
  set.seed(2); full <- pp_optimize(x4, sp, index = "lda_scaled", search = "annealing",
                                   restarts = 1)
  p <- predict(fit, iris[c(1, 51, 101), ])
  cases <- list(
    "incomplete rows dropped by the na.action option" =
      list(search_parts(omitted), search_parts(reference)),
    "nobs counts the rows used" = list(nobs(omitted), 148L),
    "na.exclude keeps a place for each row in fitted" =
      list(which(is.na(fitted(excluded))), c(3L, 7L)),
    "na.exclude and na.omit fit the same" =
      list(search_parts(excluded), search_parts(reference)),
    "fitted gives the predicted classes" = list(fitted(fit), predict(fit)$class),
    "predict gives class, posterior and x" = list(names(p), c("class", "posterior", "x")),
    "the classes are a factor of the training levels" = list(levels(p$class), levels(sp)),
    "iris rows of three species classified as such" =
      list(as.character(p$class), c("setosa", "versicolor", "virginica")),
    "posterior rows sum to 1" = list(rowSums(p$posterior), c(`1` = 1, `51` = 1, `101` = 1)),
    "x is the projected data" =
      list(p$x, as.matrix(x4[c(1, 51, 101), ]) %*% coef(fit, original = TRUE)),
    "newdata without the response" = list(predict(fit, iris[c(1, 51, 101), 1:4]), p),
    "newdata with the columns in another order" =
      list(predict(fit, iris[c(1, 51, 101), 5:1]), p),
    "predict without newdata gives the training rows" =
      list(predict(fit)$x, fit$projected),
    "index and search abbreviated as match.arg takes them" =
      list(search_parts(abbreviated), search_parts(full)),
    "an abbreviated index in pp_index" =
      list(pp_index(x4, sp, index = "ent"), pp_index(x4, sp, index = "entropy")))
  for (name in names(cases))
    expect_equal(cases[[name]][[1]], cases[[name]][[2]], info = name, tolerance = 1e-12)
})

test_that("new arguments and mistakes stop with a message naming the argument", {
  set.seed(1)
  fit <- pp_optimize(Species ~ ., iris, q = 2, restarts = 1)
  set.seed(1)
  fit_x <- pp_optimize(x4, sp, q = 2, restarts = 1)
  na_rows <- x4
  na_rows[2, 3] <- NA
  # Characters or a factor where numbers were fitted.
  typed <- function(name, as) replace(iris, name, list(as(iris[[name]])))
  fitted_as <- function(name, type) {
    sprintf("variable '%s' was fitted with type \"numeric\" but type \"%s\" was supplied",
            name, type)
  }
  cases <- list(
    list(quote(predict(fit, iris, type = "class")), "unknown argument: `type`."),
    list(quote(predict(fit, iris, na.action = 2)), "`na.action` must be a function"),
    list(quote(predict(fit, iris, prior = c(1, 1, 1) / 3, na.action = na.omit, 3)),
         "unknown argument: an unnamed argument."),
    list(quote(predict(fit, iris, prior = c(0.5, 0.5))),
         "`prior` must be 3 non-negative probabilities summing to 1"),
    list(quote(predict(fit, iris, prior = c(a = 0.2, b = 0.4, c = 0.4))),
         "`prior` must be named after the classes: setosa, versicolor, virginica."),
    list(quote(predict(fit, iris, prior = c(-1, 1, 1))), "`prior` must be 3 non-negative"),
    list(quote(predict(fit_x, x4[, 1:3])), "`newdata` lacks the variables: Petal.Width."),
    list(quote(predict(fit, iris[, 1:3])), "`newdata` does not fit the model"),
    list(quote(predict(fit_x, "a")), "`newdata` must be a data frame or a numeric matrix."),
    list(quote(predict(fit_x, na_rows, na.action = na.fail)),
         "`newdata` has a missing value in row 2, and `na.action` is na.fail."),
    list(quote(predict(fit, cbind(na_rows, Species = sp), na.action = na.fail)),
         "`newdata` has a missing value in row 2, and `na.action` is na.fail."),
    list(quote(predict(fit, typed("Sepal.Length", as.character))),
         paste0("`newdata` does not fit the model: ", fitted_as("Sepal.Length", "character"), ".")),
    list(quote(predict(fit_x, typed("Petal.Width", factor))),
         paste0("`newdata` does not fit the model: ", fitted_as("Petal.Width", "factor"), ".")),
    list(quote(predict(fit, typed("Sepal.Width", factor))), fitted_as("Sepal.Width", "factor")),
    list(quote(predict(fit_x, replace(as.matrix(x4), 5, Inf))),
         "`newdata` must hold finite values or NA; row 5, column 1 is Inf."),
    list(quote(summary(fit, digits = 3)), "unknown argument: `digits`."),
    list(quote(fitted(fit, 1)), "unknown argument: an unnamed argument."),
    list(quote(pp_optimize(x4, sp, foo = 1, bar = 2)), "unknown arguments: `foo`, `bar`."),
    list(quote(pp_index(x4, sp, q = 2)), "unknown argument: `q`."),
    list(quote(pp_optimum(Species ~ ., iris, restarts = 2)), "unknown argument: `restarts`."),
    list(quote(pp_optimize(x4, sp, na.action = "no_such_function")),
         "`na.action` must be a function or the name of one, not \"no_such_function\"."),
    list(quote(pp_optimize(x4, sp, na.action = 3)), "`na.action` must be a function"),
    list(quote(pp_optimize(~ Sepal.Length + Sepal.Width, iris)),
         "`formula` must have the classes on its left-hand side"),
    list(quote(pp_optimize(Species ~ ., data = 3)), "`data` must be a data frame"),
    list(quote(pp_optimize(Species ~ ., iris, class = sp)),
         "`class` comes from `formula` and `data`"),
    list(quote(pp_optimize(Species ~ no_such_column, iris)),
         "the model frame of `formula` and `data` failed: object 'no_such_column' not found"),
    list(quote(pp_optimize(Species ~ ., iris, subset = "a")),
         "`data`, `subset` and `na.action` leave 0 complete rows; at least two are needed."),
    list(quote(pp_index(x4, sp, index = "l")),
         "`index = \"l\"` is ambiguous: it begins \"lda\", \"lda_scaled\", \"lr\"."),
    list(quote(pp_optimize(x4, sp, search = "")), "`search` must be one of"),
    list(quote(plot(fit, legend = "yes")), "`legend` must be TRUE, FALSE, \"none\""),
    list(quote(plot(fit, newclass = sp)), "`newclass` needs `newdata`."),
    list(quote(plot(fit_x, newdata = x4, newclass = sp[-1])),
         "`newclass` must have one class per row of `newdata` (150), not 149."),
    list(quote(plot(fit_x, newdata = x4, newclass = rep("daisy", 150))),
         "the classes of `newclass` must be training classes; unknown: daisy."),
    list(quote(plot(fit, NULL, NULL, TRUE, FALSE, "red")),
         "arguments passed on to the plot through `...` must be named."),
    list(quote(plot(pp_optimize(x4, sp, q = 3, search = "halving", restarts = 1), xlab = "a")),
         "`xlab` does not apply to the pairs plot of q >= 3 columns"))
  png(tmp <- tempfile(fileext = ".png"))
  on.exit({
    dev.off()
    unlink(tmp)
  })
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
  op <- options(na.action = "na.fail")
  on.exit(options(op), add = TRUE)
  expect_error(pp_index(na_rows, sp),
               "`x` must hold finite values only; row 2, column 3 (Petal.Length) is NA",
               fixed = TRUE)
  # The formula methods say where, as the default methods do, under the
  # option and when na.fail is given (an option of another function then).
  with_na <- cbind(na_rows, Species = sp)
  options(na.action = "na.omit")
  where <- "`x` must hold finite values only; row 2, column 3 (Petal.Length) is NA."
  for (call in list(quote(pp_optimize(Species ~ ., with_na, na.action = na.fail)),
                    quote(pp_optimum(Species ~ ., with_na, na.action = "na.fail")),
                    quote(pp_index(Species ~ ., with_na, na.action = na.fail)),
                    quote(pp_index(Species ~ ., with_na, na.action = NULL))))
    expect_error(eval(call), where, fixed = TRUE, info = deparse(call))
  for (option in list("na.fail", NULL)) {
    options(na.action = option)
    expect_error(pp_index(Species ~ ., with_na), where, fixed = TRUE)
    expect_error(pp_index(Species ~ ., replace(iris, "Species", list(replace(sp, 7, NA)))),
                 "`class` must not contain NA", fixed = TRUE)
  }
})

test_that("predict classifies as MASS::lda does on the same projected columns", {
  crabs <- MASS::crabs
  crabs <- data.frame(group = interaction(crabs$sp, crabs$sex, sep = "/"),
                      crabs[, c("FL", "RW", "CL", "CW", "BD")])
  sets <- list(crabs = list(data = crabs, formula = group ~ ., per_class = 30),
               iris = list(data = iris, formula = Species ~ ., per_class = 25))
  for (name in names(sets)) {
    s <- sets[[name]]
    cls <- s$data[[all.vars(s$formula)[1]]]
    set.seed(3)
    train <- unlist(lapply(split(seq_along(cls), cls), sample, s$per_class))
    for (q in 1:3) {
      info <- sprintf("%s, q = %d", name, q)
      set.seed(3)
      fit <- pp_optimize(s$formula, s$data[train, ], q = q)
      ours <- predict(fit, s$data[-train, ])
      lda <- MASS::lda(predict(fit)$x, grouping = cls[train])
      theirs <- predict(lda, ours$x)
      expect_equal(ours$posterior, theirs$posterior, tolerance = 1e-10, info = info)
      expect_identical(ours$class, theirs$class, info = info)
      expect_gt(mean(ours$class == cls[-train]), if (name == "crabs" && q == 1) 0.7 else 0.9)
      prior <- c(0.1, 0.2, 0.3, 0.4)[seq_len(nlevels(cls))]
      prior <- prior / sum(prior)
      expect_equal(predict(fit, s$data[-train, ], prior = prior)$posterior,
                   predict(MASS::lda(predict(fit)$x, grouping = cls[train], prior = prior),
                           ours$x)$posterior, tolerance = 1e-10, info = info)
    }
  }
})

test_that("rows with missing values in newdata follow na.action", {
  set.seed(1)
  fit <- pp_optimize(x4, sp, q = 2, restarts = 1)
  new <- x4[c(1, 51, 101, 2), ]
  new[2, 3] <- NA
  complete <- predict(fit, new[-2, ])
  passed <- predict(fit, new)
  expect_identical(passed$class[-2], complete$class)
  expect_true(is.na(passed$class[2]) && all(is.na(passed$posterior[2, ])) &&
                all(is.na(passed$x[2, ])))
  expect_identical(predict(fit, new, na.action = na.omit)$class, complete$class)
  excluded <- predict(fit, new, na.action = "na.exclude")
  expect_identical(excluded$class, passed$class)
  expect_identical(rownames(excluded$posterior), rownames(new))
  # The same through the terms of a formula fit; a response is not needed.
  set.seed(1)
  formula_fit <- pp_optimize(Species ~ ., iris, q = 2, restarts = 1)
  expect_identical(predict(formula_fit, new)$class, passed$class)
  expect_identical(predict(formula_fit, new, na.action = na.omit)$class, complete$class)
})

test_that("variables whose names repeat are taken in order, never the first of a name twice", {
  m <- as.matrix(x4)
  colnames(m) <- c("a", "a", "b", "b")
  for (train in list(m, as.data.frame(m))) {
    fit <- pp_optimize(train, sp, q = 2)
    expect_equal(predict(fit, train)$x, fit$projected, ignore_attr = TRUE)
    expect_equal(predict(fit, unname(m))$x, fit$projected, ignore_attr = TRUE)
    expect_error(predict(fit, m[, 4:1]),
                 "`newdata` must have the columns of the fit in their order", fixed = TRUE)
  }
})

test_that("a factor among the variables is coded for new rows as for the training rows", {
  d <- data.frame(Species = iris$Species, Sepal.Length = iris$Sepal.Length,
                  size = cut(iris$Petal.Length, c(0, 2, 5, 7)))
  set.seed(1)
  # The two size columns sum to a constant within every class, so W is
  # singular and there is no closed form: a stochastic search.
  fit <- pp_optimize(Species ~ ., d, search = "annealing", restarts = 1)
  expect_identical(rownames(coef(fit)), c("Sepal.Length", "size(2,5]", "size(5,7]"))
  # New rows with one level of the factor only still get its columns.
  new <- d[101:110, ]
  expected <- stats::model.matrix(~ Sepal.Length + size, d)[101:110, -1] %*%
    coef(fit, original = TRUE)
  expect_equal(predict(fit, new)$x, expected)
})

test_that("summary shows the index, its optimum, the searches and the training classification", {
  set.seed(1)
  fit <- pp_optimize(Species ~ ., iris, q = 2, search = "annealing")
  s <- summary(fit)
  expect_s3_class(s, "summary.pp_projection")
  expect_identical(s$confusion, table(predicted = fitted(fit), class = sp))
  expect_equal(s$accuracy, mean(fitted(fit) == sp))
  expect_identical(s$restart_values, fit$restart_values)
  expect_identical(s$projection, coef(fit))
  shown <- capture.output(print(s))
  for (line in c("Index value: 0.9765", "Optimum: +0.9765", "Search values \\(\\* kept\\)",
                 "Accuracy: 0.98 \\(147 of 150\\)", "Projection:", "Rows: 150"))
    expect_true(any(grepl(line, shown)), info = line)
  # Without a closed-form optimum, and with rows left out by na.exclude.
  with_na <- iris
  with_na[3, 1] <- NA
  set.seed(1)
  g <- summary(pp_optimize(Species ~ ., with_na, index = "gini", restarts = 1,
                           na.action = na.exclude))
  expect_identical(sum(g$confusion), 149L)
  shown <- capture.output(print(g))
  expect_true(any(grepl("no closed form", shown)))
  expect_true(any(grepl("Rows: 149 \\(1 with missing values left out\\)", shown)))
  # The exact search shows its solution, not a search value.
  shown <- capture.output(print(summary(pp_optimize(Species ~ ., iris, q = 2))))
  expect_true(any(grepl("Exact solution", shown)))
  expect_false(any(grepl("Search value", shown)))
  # Many variables: print and summary show the first rows (summary the
  # longest loadings) and say how many more there are; Inf shows them all.
  wide <- matrix(stats::rnorm(60 * 30), 60, 30, dimnames = list(NULL, paste0("v", 1:30)))
  wide[, 7] <- wide[, 7] + rep(0:2, 20)
  many <- pp_optimize(wide, factor(rep(1:3, 20)))
  for (shown in list(capture.output(print(many, variables = 5)),
                     capture.output(print(summary(many), variables = 5)))) {
    expect_true(any(grepl("^\\.\\.\\. 25 more variables not shown", shown)))
    expect_identical(sum(grepl("^v[0-9]+ ", shown)), 5L)
  }
  expect_true(any(grepl("^v7 ", capture.output(print(summary(many), variables = 1)))))
  shown <- capture.output(print(many, variables = Inf))
  expect_identical(sum(grepl("^v[0-9]+ ", shown)), 30L)
  expect_false(any(grepl("more variables", shown)))
})

test_that("print and summary describe the search the fit ran", {
  shown <- function(fit) paste(capture.output(print(fit), print(summary(fit))), collapse = "\n")
  set.seed(1)
  cases <- list(
    # The exact search reads no tuning value; one eigenvalue near 0 (0 or
    # rounding noise, by how the products round) leaves the others in
    # fixed notation.
    list(fit = pp_optimize(Species ~ ., iris, q = 3),
         has = c("the span of the 3 leading generalised eigenvectors",
                 "eigenvalues 32.192, 0.28539, (0|-?[0-9.]+e-1[4-7])\n", "Only 2 directions"),
         hasnt = c("Tuning", "32.19200", "e\\+01")),
    list(fit = pp_optimize(Species ~ ., iris, q = 1),
         has = "the leading generalised eigenvector of \\(B, W\\),\n  eigenvalue 32.192\n",
         hasnt = c("Tuning", "span of the 1")),
    list(fit = pp_optimize(Species ~ ., iris, index = "pda", lambda = 0.2, q = 2),
         has = "Tuning: lambda = 0.2 \n", hasnt = "temperature"),
    list(fit = pp_optimize(Species ~ ., iris, index = "lr", r = 2),
         has = c("the leading eigenvector of B - rho W", "Tuning: r = 2 \\n"),
         hasnt = "temperature"),
    # The random restarts and the searches from the exact projections.
    list(fit = pp_optimize(Species ~ ., iris, index = "lr", q = 2, restarts = 2),
         has = c("best of 4 searches\\)", "The last 2 searches continued\n",
                 "  from the exact projections of the LDA and Lr \\(r = 2\\) indices.\n",
                 "Tuning: temperature = 1, decay = 0.997, energy = 0.001, r = 1 \n"),
         hasnt = "lambda"),
    # A split index with three classes or more: the plane direction and the
    # class-parting logistic directions besides. (On the glass fragments:
    # on iris the LDA start reaches the index's ceiling, and no search runs.)
    list(fit = pp_optimize(type ~ ., MASS::fgl, index = "entropy", restarts = 1),
         has = c("best of 5 searches\\)",
                 "The last 4 searches continued from the exact projection of the LDA index,\n",
                 "  from the best direction in the plane of the two leading LDA eigenvectors,\n",
                 "  and from the 2 best class-parting logistic directions.\n")),
    # and the starts built column by column (on up to 1000 rows several);
    # the ceiling with the fit's classes, in print and summary alike
    list(fit = pp_optimize(type ~ ., MASS::fgl, index = "gini", q = 2, restarts = 1),
         has = c("best of 9 searches\\)",
                 "  from the 2 best pairs of class-parting logistic directions,\n",
                 "  and from 4 sets of columns, each column in the complement of those before.\n",
                 "at most 0.5678 with these 6 classes"),
         hasnt = "at most 1 with"),
    list(fit = pp_optimize(Species ~ ., iris, index = "gini", q = 2, search = "halving",
                           restarts = 2, refine = FALSE),
         has = "best of 2 restarts\\)", hasnt = c("Tuning", "exact projection")),
    # The Lr start alone (W singular along a constant column): one source,
    # on one line
    list(fit = pp_optimize(cbind(1, as.matrix(iris[, 1:2])), iris$Species, index = "lr",
                           q = 2, restarts = 1),
         has = paste0("The last search continued from the exact projection of the Lr ",
                      "\\(r = 2\\) index.\nSearches"),
         hasnt = "\n  \n"),
    # Arguments passed as values (do.call()) are shown by kind and size.
    list(fit = do.call(pp_optimize, list(as.matrix(iris[, 1:4]), iris$Species, q = 2L)),
         has = "Call: pp_optimize\\(x = `<150 x 4 matrix>`, class = `<factor of 150>`, q = 2L\\)\n",
         hasnt = "5\\.1, 4\\.9"),
    list(fit = do.call(pp_optimize, list(Species ~ ., data = iris)),
         has = "Call: pp_optimize\\(formula = Species ~ \\., data = `<150 x 5 data frame>`\\)\n"))
  for (case in cases) {
    out <- shown(case$fit)
    for (pattern in case$has) expect_match(out, pattern, info = pattern)
    for (pattern in case$hasnt) expect_no_match(out, pattern, info = pattern)
  }
})

test_that("plot takes every default from its arguments and draws new rows", {
  png(tmp <- tempfile(fileext = ".png"), width = 600, height = 500)
  on.exit({
    dev.off()
    unlink(tmp)
  })
  set.seed(1)
  train <- sample(150, 100)
  for (q in 1:3) {
    set.seed(1)
    fit <- pp_optimize(Species ~ ., iris[train, ], q = q, search = "halving", restarts = 1)
    titles <- if (q <= 2) list(xlab = "first", ylab = "second") else
      list(labels = c("first", "second", "third"))
    expect_identical(do.call(plot, c(list(fit, main = "My title", col = c("red", "blue", "black"),
                                          pch = 1:3, cex = 0.8), titles)), fit)
    expect_identical(plot(fit, newdata = iris[-train, ]), fit)
    expect_identical(plot(fit, newdata = iris[-train, 1:4], legend = FALSE), fit)
    if (q <= 2) {
      plot(fit, xlim = c(-10, 10), ylim = c(-20, 20), asp = NA)
      expect_equal(par("usr"), c(-10.8, 10.8, -21.6, 21.6), info = q)
    }
  }
  # Many classes, at q = 1 and in a pairs plot.
  set.seed(2)
  cl <- factor(sprintf("class %02d", rep(1:11, each = 20)))
  x <- matrix(rnorm(220 * 4), 220, 4) + outer(as.integer(cl), c(1, 0.5, 0, 0))
  for (q in c(1, 3)) {
    set.seed(1)
    fit <- pp_optimize(x, cl, q = q, search = "halving", restarts = 1)
    expect_identical(plot(fit), fit)
  }
  expect_identical(plot(fit, newdata = x[1:30, ], newclass = cl[1:30]), fit)
})

test_that("autoplot draws the same rows with ggplot2", {
  skip_if_not_installed("ggplot2")
  set.seed(1)
  train <- sample(150, 100)
  for (q in 1:3) {
    set.seed(1)
    fit <- pp_optimize(Species ~ ., iris[train, ], q = q, search = "halving", restarts = 1)
    p <- ggplot2::autoplot(fit, newdata = iris[-train, ])
    expect_s3_class(p, "ggplot")
    expect_silent(ggplot2::ggplot_build(p))
  }
  expect_error(ggplot2::autoplot(fit, bins = 3), "unknown argument: `bins`.", fixed = TRUE)
})

test_that("the pairs plots give every column limits of one width around its own rows", {
  # Columns far apart (the projected data are not centred): one common range
  # for all would squeeze each panel's points into a corner.
  set.seed(3)
  cl <- factor(rep(c("a", "b", "c", "d"), each = 25))
  x <- matrix(rnorm(400), 100, 4) + outer(as.integer(cl), c(1, 0.5, 0.2, 0)) +
    matrix(c(50, -20, 5, 0), 100, 4, byrow = TRUE)
  fit <- pp_optimize(x, cl, q = 3, scale = FALSE)
  z <- fit$projected
  lim <- quorvik:::pairs_limits(z)
  expect_equal(unname(lim[2, ] - lim[1, ]), rep(max(apply(z, 2, function(v) diff(range(v)))), 3))
  expect_true(all(lim[1, ] <= apply(z, 2, min) & lim[2, ] >= apply(z, 2, max)))
  skip_if_not_installed("ggplot2")
  built <- ggplot2::ggplot_build(ggplot2::autoplot(fit))
  widths <- vapply(built$layout$panel_params, function(pp) {
    c(diff(pp$x.range), diff(pp$y.range))
  }, numeric(2))
  expect_equal(as.vector(widths), rep(widths[1], length(widths)))
  expect_identical(built$plot$theme$aspect.ratio, 1)
})
