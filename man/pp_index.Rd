\name{pp_index}
\alias{pp_index}
\alias{pp_index.default}
\alias{pp_index.formula}
\title{Class-separation index of data with known classes}
\description{
  Rates how well the classes of the rows of \code{x} are separated, with one
  of six indices, on the data as they stand.
}
\usage{
pp_index(x, ...)

\method{pp_index}{formula}(formula, data, subset, na.action, ...)

\method{pp_index}{default}(x, class,
         index = "lda", r = 1, lambda = 0.1, threads = getOption("quorvik.threads"),
         na.action = getOption("na.action"), ...)
}
\arguments{
  \item{formula, data, subset}{a formula \code{class ~ variables}, the data
    frame of its variables and the rows to use, as for
    \code{\link{pp_optimize}}.}
  \item{na.action}{what to do with rows that have a missing value: a
    function such as \code{\link{na.omit}} or its name; by default
    \code{getOption("na.action")}. See \code{\link{pp_optimize}}.}
  \item{x}{a numeric matrix or a data frame of numeric columns, one row per
    observation, with finite values (or \code{NA} for \code{na.action}).
    \code{integer64} columns (package bit64) are refused, here and among the
    variables of a formula, since their doubles hold integer bits: convert
    them with \code{as.numeric()} first.}
  \item{class}{the class of every row: a factor, character, integer or
    logical vector of length \code{nrow(x)}; rows with \code{NA} follow
    \code{na.action}; unused factor levels are dropped, and at least two
    classes must remain. Numbers are classes too, one for each different
    value; numbers with more than 10 different values and more than one for
    every 10 rows look like a measurement (\code{Sepal.Length ~ .} on
    \code{iris}: 35 classes of 150 rows) and give a warning; give them as a
    factor to say that they are classes. A class of a single row is taken
    with a warning: it has no within-class scatter of its own.}
  \item{index}{the index (\code{"lda"} by default), by name or by an
    unambiguous abbreviation of one, as \code{\link{match.arg}} takes it (\code{"ent"} for
    \code{"entropy"}): \code{"lda"} (one minus Wilks' lambda,
    \eqn{1 - \det W / \det(W + B)}{1 - det(W) / det(W + B)}),
    \code{"lda_scaled"} (the same with every class weighted equally),
    \code{"lr"} (the \eqn{r}-th root of the size-weighted sum of \eqn{r}-th
    powers of class-mean deviations over that of the within-class deviations),
    \code{"pda"} (the LDA index on \eqn{(1-\lambda)W + n\lambda I}{(1 - lambda) W + n lambda I}),
    \code{"gini"} or \code{"entropy"} (one minus the impurity of the best
    single threshold of the worst column; the entropy is divided by
    \eqn{\ln g}{ln g}; see \sQuote{Cuts of the split indices} below).}
  \item{r}{the power of the Lr index, a whole number from 1 to 100. Higher
    powers rate the data by their single largest deviations and overflow the
    range of doubles.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
  \item{threads}{the number of threads the Gini and entropy indices rate the
    columns of \code{x} on, a whole number from 1 to 256; at most 8, and no
    more than the columns, are used, and a larger count is taken as 8 with a
    message. The value is the same, bit for bit, on any number. The default is
    the option \code{quorvik.threads}, and when that is unset
    \code{parallelly::availableCores()}, which is 1 inside a future worker,
    held to the cores other work leaves free; see \code{\link{pp_optimize}}. The other indices sum over the rows in
    one order and take one thread.}
  \item{...}{for the formula method, the arguments of the default method;
    for the default method nothing (an unknown argument is an error).}
}
\details{
  \subsection{Units}{
    The LDA, scaled LDA, Lr, Gini and entropy indices do not change when all
    the data are multiplied by one number, and \code{pp_index} gives the same
    value in any units: \code{x / 100}, \code{x * 1e38} and \code{x} rate
    alike. The native library tests its denominators against an absolute
    1e-8 and its sums can overflow, so where the numbers of the data would
    come near either, the data are handed to it multiplied by a power of two
    that puts them well inside the range of doubles. That is an exact change
    of units: for the LDA, scaled LDA, Gini and entropy indices, and the Lr
    index with \code{r} of 1 or 2, not a bit of the value changes (with a
    larger \code{r} the roots may move the last bit).

    The LDA, scaled LDA, Gini and entropy indices (and PDA with
    \code{lambda = 0}) do not change either when one column alone is
    multiplied by a number. Where the columns' sizes lie so far apart (more
    than \eqn{2^{400}}{2^400} between their half ranges) that no one power
    of two holds the squares of all of them, each column is handed to the
    library times a power of two of its own: columns in units of 1e-300,
    1e300 and 1 rate as the same data in ordinary units do. The checks below
    work on each column in units of its own as well, so no rank is lost to
    the magnitude of a column. The Lr index and PDA with a penalty depend on
    each column's units: they give the value of the data as given, or
    \code{NA} with a warning that names the columns whose squares leave the
    range of doubles.

    The PDA index with a penalty depends on the units by design: its penalty
    \eqn{n \lambda I}{n lambda I} is in the squared units of the data, so
    the same \code{lambda} penalises data in centimetres less than the same
    data in metres. Its data are passed on as they are, and a denominator
    below 1e-8 gives \code{NA} with a warning (below).
  }
  \subsection{Cuts of the split indices}{
    The Gini and entropy indices rate a column by the best cut of its rows
    in two: for a threshold \eqn{t} the rows with values up to \eqn{t} on
    one side and the others on the other side, each side's impurity weighted
    by its share of the rows, and the whole set (no cut) as well. Only cuts
    between distinct values count, the cuts a threshold makes, so the value
    does not depend on the order of the rows or on the names and order of
    the classes (up to the last bits of its sums over the classes), and a
    constant column rates as the whole set, the lowest a column can rate.
    The same holds for every rating of \code{\link{pp_optimize}}: its
    searches, its polish, \code{index_value} and \code{restart_values}.

    The native functions \code{cartgini} and \code{cartentropy} called
    through \code{.C} rate every position of their sort instead, ties
    included: a cut may fall between equal values, and which of the tied
    rows lie below it is decided by where the sorts leave them. They give
    the same value where no two values of a column are equal (where every
    run of equal values lies within one class, the same up to the last bit),
    and otherwise a value that moves with the row order and the class
    coding: on \code{x = c(0, 0, 0, 0, 0, 1, 1, 0)} with classes
    \code{b, b, b, b, a, b, b, a}, \code{cartgini} gives 0.833, and 0.75
    with the rows reversed or the codes swapped, where \code{pp_index} gives
    0.667 each time, the value of the only threshold (0 | 1); on a constant
    column of eight alternating rows 0.571 where \code{pp_index} gives 0.5.
    The exported optimizers (\code{optimize1} to \code{optimize3}) rate as
    \code{cartgini} and \code{cartentropy} do.
  }
  \subsection{Values that cannot be computed}{
    Where a value cannot be computed the result is \code{NA} with a warning
    that says why, never a silent \code{NaN} or 0:
    \itemize{
      \item LDA, scaled LDA, and PDA with \code{lambda = 0}: constant
        columns (named in the warning); columns that depend linearly on the
        others (centred rank below \code{ncol(x)}, the dependent columns
        named), where the ratio of determinants is 0 / 0 and came out as
        anything from 0.987 to above 1; and a singular within-class scatter,
        when the classes have no spread at all along some direction. A column
        counts as dependent when less than a share \eqn{n \epsilon}{n eps} of
        its variance is left once the other columns explain it, as far as
        the library's sums of squares in doubles resolve.
      \item LDA, scaled LDA, and PDA with \code{lambda = 0} of wide data
        (at least as many columns as rows), whose centred rank is below
        \code{ncol(x)} whatever the data, found from the span of the rows.
      \item Lr: every row equal to its class mean (the within part is 0).
      \item Any index whose sums or determinants still leave the range of
        doubles, such as the Lr index with a large \code{r} of classes lying
        very far apart.
    }
  }
}
\value{
  The index value, a single number, or \code{NA} (with a warning) where it
  cannot be computed. The PDA index with a penalty of wide data (at least
  as many columns as rows) is computed from the determinants in the span of
  the centred rows, where the library's \eqn{p \times p}{p x p}
  determinants would hold \eqn{(n \lambda)^p}{(n lambda)^p} and leave the
  range of doubles: it agrees with the library's value to about 1e-10
  relative where that can be computed. The LDA, scaled LDA and PDA indices lie in
  \eqn{[0, 1]}; the split indices are at most 1; larger values mean better
  separated classes.

  When the denominator of the LDA, scaled LDA, Lr or PDA index vanishes on
  the data (below 1e-8: a singular total scatter for the first three, a
  within-class part of nearly 0 for the Lr index) in a case the checks
  above let through, the value is \code{NA} as well, with a warning that
  names the index and the reason; nothing is written to the console.
  The native functions called directly through \code{.C} give 0 and write
  the line \samp{ZERO VARIANCE} to R's console instead, where
  \code{\link{capture.output}} and \code{\link{sink}} see it.

  A rating of large data can be interrupted (Ctrl-C), on any number of
  \code{threads}: it stops within a fraction of a second with R's own
  interrupt condition, which \code{tryCatch(..., interrupt = )} catches;
  a time limit of \code{setTimeLimit()} ends it as R's own error. The
  split indices check within the sort and the scan of each column, by
  work done (cuts times classes), so that a column of many rows or many
  classes stops as quickly as a short one. R's BLAS runs on one thread
  for the length of the call, as in \code{\link{pp_optimize}}.
}
\seealso{\code{\link{pp_optimize}}}
\examples{
pp_index(Species ~ ., data = iris)
pp_index(Species ~ Petal.Length, data = iris, index = "ent")
pp_index(iris[, 1:4], iris$Species)
sapply(c("lda", "lda_scaled", "lr", "pda", "gini", "entropy"),
       function(i) pp_index(iris[, 1:4], iris$Species, index = i))
}
\keyword{multivariate}
