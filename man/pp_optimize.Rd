\name{pp_optimize}
\alias{pp_optimize}
\alias{pp_optimize.default}
\alias{pp_optimize.formula}
\title{Projection pursuit for supervised classification}
\description{
  Finds the projection with orthonormal columns whose projected data
  separate the classes best by a chosen index: in closed form where the
  index has one (the LDA, scaled LDA and PDA indices, and the Lr index with
  \code{r = 2}), otherwise by a stochastic search from one or several random
  starts or from a given start, each result polished by a local search. It
  reports how close the result is to the best value where that is known,
  and how much the restarts disagree where it is not.
}
\usage{
pp_optimize(x, ...)

\method{pp_optimize}{formula}(formula, data, subset, na.action, ...)

\method{pp_optimize}{default}(x, class, index = "lda", q = 1,
            search = c("exact", "annealing", "cooling", "halving"),
            temperature = 1, decay = NULL, energy = 0.001,
            r = 1, lambda = 0.1, restarts = NULL, scale = TRUE,
            refine = TRUE, start = NULL,
            threads = getOption("quorvik.threads"), cooling,
            na.action = getOption("na.action"), prior = NULL,
            control = list(), CV = FALSE, ...)
}
\arguments{
  \item{formula}{a formula \code{class ~ variables}, such as
    \code{Species ~ .}: the classes on the left, the variables on the right
    as \code{\link{lm}} takes them (transformations, \code{.} for all the
    other columns of \code{data}; factors become contrast columns, the
    intercept is left out).}
  \item{data}{a data frame (or list or environment) holding the variables of
    \code{formula}; by default the environment of the formula.}
  \item{subset}{an index vector of the rows of \code{data} to use, evaluated
    in \code{data}.}
  \item{na.action}{what to do with rows that have a missing value, among the
    variables or in the class: a function such as \code{\link{na.omit}},
    \code{\link{na.exclude}} (the same fit; \code{fitted} and
    \code{predict} without new data then keep a place, \code{NA}, for each
    row left out) or \code{\link{na.fail}}, or its name. The default is
    \code{getOption("na.action")}, \code{"na.omit"} in a standard R
    session. With \code{na.fail}, or when the option is unset, a missing
    value stops the call with the row and column where it is.}
  \item{prior}{the prior probabilities of the classes for the
    discriminant rule of \code{\link[=predict.pp_projection]{predict}}, one
    per class, in the order of the class levels or named after them,
    non-negative and summing to 1; by default (\code{NULL}) the class
    proportions of the rows. Kept in the fit as \code{prior}, the default
    of \code{predict}. It weighs the classes in the rule and in
    \code{svd}; the index rates the rows, so the search and its projection
    are the same for every prior.}
  \item{x}{a numeric matrix or a data frame of numeric columns, one row per
    observation; finite values, or \code{NA} for \code{na.action} to deal
    with; see \code{\link{pp_index}} for \code{integer64} columns and for
    the units the data are searched in.}
  \item{class}{the class of every row; see \code{\link{pp_index}}.}
  \item{index}{the index to maximise, one of \code{"lda"},
    \code{"lda_scaled"}, \code{"lr"}, \code{"pda"}, \code{"gini"},
    \code{"entropy"}; see \code{\link{pp_index}}.}
  \item{q}{the number of projection columns, a whole number from 1 to
    \code{ncol(x)}; for the LDA and scaled LDA indices at most the rank of
    the centred data, since otherwise every projection has a column without
    variance. The error names the constant or dependent columns. When missing and \code{start} is given, the number of columns
    of the start. The default is 1, not the \eqn{\min(p, g - 1)}{min(p, g - 1)}
    directions of a discriminant space: a searched index costs more and
    searches less surely with every column, and one direction is what the
    split and Lr indices rate most readily; ask for
    \code{q = min(ncol(x), nlevels(class) - 1)} for the whole discriminant
    space of the LDA index (as \code{CV = TRUE} and \code{predict()} then
    give the linear discriminant rule on all the variables).}
  \item{search}{the search. Without it: \code{"exact"} for the indices that
    have a closed form (\code{"lda"}, \code{"lda_scaled"}, \code{"pda"},
    \code{"lr"} with \code{r = 2}) and no \code{start}, \code{"annealing"}
    otherwise.
    \code{"exact"} computes the best projection (see Details).
    \code{"cooling"} perturbs the best projection so far with normal noise
    whose scale, starting at \code{temperature}, is multiplied by
    \code{decay} in every pass, and keeps strictly better candidates; it
    stops when the scale reaches 0.001 or after 1000 passes (about 690 passes
    with the defaults).
    \code{"annealing"} cools the same way but may take a worse candidate, with
    a probability that grows with \code{energy} and shrinks with the pass
    number; it stops once the scale is below 0.001 and the last change of the
    index is below \code{energy / 1e6}, after at most 500000 passes, and
    returns the projection taken last.
    \code{"halving"} tries four candidates per pass at two step sizes and
    halves the larger step eight times as failures accumulate; it ignores
    \code{temperature} and \code{decay}.}
  \item{temperature}{the initial scale of the candidate noise, a number in
    \eqn{(0.001, 10000]}. The searches stop cooling at 0.001, so the cooling
    search would make no pass from 0.001 or less. A step of 10000 times a
    unit projection already gives a random direction, so larger values only
    add passes of random candidates (about 1000 more per factor of 2.7 at
    the default decay of annealing), and from about 1e19 the steps overflow
    the single-precision sums of the orthonormalisation (from 1e300
    annealing ran its 500000 passes on such steps). The halving search does
    not read it.}
  \item{decay}{the factor by which the scale shrinks in every pass, a number
    in \eqn{(0, 1)}: a decay of 1 or more never cools (2 grew the
    temperature) and runs a search to its pass limit, 0 or less ends it after
    one pass. Passes until the scale reaches 0.001: about
    \code{log(0.001 / temperature) / log(decay)}, at most 1000 for the
    cooling search and 500000 for annealing. \code{NULL}, the default, takes
    0.999 for annealing (about 6900 passes from a \code{temperature} of 1)
    and 0.99 for the cooling search; the halving search does not read it.
    The annealing of the Gini and entropy indices on up to 1000 rows
    (\code{refine = TRUE}), which the polish by whole rows follows, takes
    0.995 (about 1400 passes).
    The polished annealing of the Lr index with \code{r} other than 2
    (\code{refine = TRUE}) takes 0.997 (about 2300 passes), with 16
    restarts.}
  \item{energy}{annealing only: the acceptance scale, finite and
    non-negative. 0 takes strictly better candidates only.}
  \item{r}{the power of the Lr index, a whole number from 1 to 100.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
  \item{restarts}{the number of independent searches, a whole number from 1
    to 1000; the one with the highest index value is kept. (More searches
    are better spent on a slower \code{decay}; a billion ran out of memory.)
    The exact search makes none. \code{NULL}, the default, takes 4, and 16
    for the polished annealing of the Lr index with \code{r} other than 2,
    whose many peaks shorter searches, each polished, meet more often; for
    the Gini and entropy indices it makes the restarts adaptive (see
    Details). A number given is the number run.}
  \item{scale}{the space the projection is orthonormal in. \code{TRUE} (the
    default): every variable is divided by its standard deviation (1 for a
    constant one), so the result does not depend on the units of the
    variables; \code{FALSE}: the variables as given; or a vector of
    \code{ncol(x)} positive divisors. See Details.}
  \item{refine}{whether the refinement stage runs (see Details): the polish
    of every restart's result (for the split indices by moving rows across
    the cut), and for the indices
    without a closed form more searches from informed starts: the exact
    projections of the LDA and Lr (\code{r = 2}) indices, and for the split
    indices up to three more (see Details: 4 random and 4 informed
    searches for Gini or entropy with \code{q} of 1 or 2 by default);
    ignored by the exact search.}
  \item{start}{\code{NULL} (random starts), or a start for the stochastic
    search: a \code{p x q} numeric matrix with linearly independent
    columns, taken as a projection of the variables searched (divided by
    their scale when \code{scale} is not \code{FALSE}; \code{coef()} of a
    fit with the same \code{scale} is such a matrix), or a previous
    \code{pp_projection} fit on the same variables, whose projection is
    carried over to this call's scaling through its coefficients for the
    variables as given. Every restart continues from it (orthonormalised),
    drawing no random start. With a start the default search is
    \code{"annealing"}; a \code{temperature} well below 1 keeps the search
    near the start.}
  \item{threads}{the number of threads a search rates its candidates on, a
    whole number from 1 to 256. A search runs on at most 8 threads: a larger
    count is taken as 8, with a message (more threads would mostly rate
    candidates the search then discards); on data of fewer than 1000
    numbers it runs on one. The default is the option
    \code{quorvik.threads}, and when that is unset (\code{NULL})
    \code{parallelly::availableCores()} where the search runs: it respects
    \code{options(mc.cores)}, the limits of the machine, the container and
    \code{R CMD check}, and it is 1 inside a future worker (at most 8
    here too, without a message), and no more than the cores that other
    work on the machine leaves free when each search starts (the cores the
    process may run on less the other threads ready to run), so that on a
    busy machine a default call runs on one thread. Restarts under a
    plan with more than one worker run one thread each, so that the workers
    do not oversubscribe the machine. The result is the same, bit for bit,
    on any number of threads: the random numbers are drawn in the same order
    on R's main thread and only the ratings run side by side (see Details).
    For the length of the call R's BLAS runs on one thread, where its count
    can be set (OpenBLAS, FlexiBLAS, MKL, BLIS), and gets its count back
    afterwards: the matrix products of the R-level stages then add no CPU
    beyond \code{threads} and round alike on every machine.}
  \item{cooling}{deprecated: the former name of \code{decay}, still taken
    with a warning.}
  \item{control}{the tuning arguments as a named list, as
    \code{\link{optim}} and \code{\link{glm}} take theirs: any of
    \code{search}, \code{temperature}, \code{decay}, \code{energy},
    \code{restarts} and \code{threads}, with the same meaning and checks as
    the arguments of those names, so that one list can be kept and passed to
    several calls; and \code{subsample}, which no argument takes: \code{TRUE}
    (the default) for the searches on a subsample of 10000 rows above that
    many, \code{FALSE} for searches on all rows, or a whole number of rows
    (at least 100) for that size (see Many rows). A name given both here and
    as an argument, or a name not in that list, is an error.}
  \item{CV}{\code{TRUE} for the leave-one-out classes and posteriors of an
    exact fit instead of the fit, as \code{MASS::lda(CV = TRUE)} gives them
    (see Leave-one-out below and Value); \code{FALSE}, the default, for the
    fit. A searched fit is an error that points to \code{\link{pp_cv}},
    which runs the search again in each fold.}
  \item{...}{for the formula method, the arguments of the default method
    (\code{index}, \code{q}, \code{search}, ...); for the default method
    nothing: an argument no formal takes is an error.}
}
\details{
  \code{index} and \code{search} may be abbreviated, as
  \code{\link{match.arg}} takes them (\code{"lda_s"}, \code{"anneal"}); an
  abbreviation of several names, such as \code{index = "l"}, is an error
  that lists the names it begins.

  The formula method builds the model frame as \code{\link{lm}} does
  (\code{subset}, \code{na.action}, unused factor levels dropped) and calls
  the default method on the model matrix without its intercept and on the
  response; from the same \code{set.seed()} it finds the same projection,
  bit for bit, as the default method on the same columns. It keeps the terms,
  so that \code{\link[=predict.pp_projection]{predict}} takes new data by
  variable names, with or without the response.

  \subsection{How the projection relates to the variables}{
    With \code{scale = TRUE} (the default) the search works on \eqn{Z},
    the columns of \code{x} divided by their standard deviations \eqn{s}
    (nothing is centred: no index depends on the location of a variable).
    The returned \code{projection} \eqn{A} has orthonormal columns
    \emph{for these standardised variables}, \eqn{A^T A = I}{A'A = I}; the
    projected data are \eqn{Z A = X (A / s)}{Z A = X (A / s)}, where
    \eqn{A / s}, the rows of \eqn{A} divided by \eqn{s}, are the
    coefficients for the variables as given
    (\code{coef(fit, original = TRUE)}), which are not orthonormal.
    \code{predict()} applies the same transformation to new data, and
    \code{print()} says which space the projection is orthonormal in. With
    \code{scale = FALSE} the projection is orthonormal for the variables as
    given, and the searches run on \code{x} as it is.

    The LDA and scaled LDA indices depend only on the space the projection
    spans, which standardising leaves as it is: their optimum does not
    depend on \code{scale}. The PDA, Lr and split indices depend on the
    basis, so their optimum is that of the space searched
    (\code{pp_optimum(..., scale = TRUE)} gives it for the PDA and Lr
    indices). Standardising was chosen over steps in a metric whitened by
    the within-class scatter after measurement: on the raw vehicle
    silhouettes of mlbench (18 variables of very different spread) a single
    annealing search for the LDA index ended at 0.85 of the optimum
    (\code{q = 2}), on the standardised variables at 0.99, and on the
    variables sphered by their total covariance at 1.00000; sphering,
    however, changes what the basis-dependent indices measure. So the
    searches of the LDA and scaled LDA indices, whose value sphering does
    not change, run on the standardised variables sphered by their total
    covariance, and the span found is returned as an orthonormal basis for
    the standardised variables; the other indices are searched on the
    standardised variables.
  }

  \subsection{The exact search}{
    The LDA, scaled LDA and PDA indices are largest on the span of the
    \eqn{q} leading generalised eigenvectors of their between- and
    within-class matrices \eqn{(B, W)}, and the Lr index with \code{r = 2}
    on the \eqn{q} leading eigenvectors of \eqn{B - \rho^* W}{B - rho* W} at
    the largest trace ratio \eqn{\rho^*}{rho*} (see
    \code{\link{pp_optimum}}). The exact search returns that projection in
    a canonical form: for the determinant indices the orthonormal basis that
    Gram-Schmidt makes of the eigenvectors in the order of their
    eigenvalues (the first column along the leading eigenvector), for the
    Lr index the eigenvectors themselves, and every column with its entry
    of largest magnitude positive. \code{index_value} is the library's
    rating of that projection, which agrees with the closed-form optimum to
    about 1e-12 relative, short of the library's rule that an index
    whose denominator falls below 1e-8 is 0.

    Constant columns, and columns that repeat an earlier column exactly,
    get weight 0: the exact search solves the other columns and returns
    their projection with zero rows for these (when \code{q} does not
    exceed the number of other columns), with one warning that names them;
    \code{zero_weight} in the result and \code{print()} say so, and the
    coefficients and \code{predict()} keep every column.

    When \eqn{W} is otherwise singular, which includes data with linearly
    dependent columns (as far as the library's determinants
    resolve them), the index has no finite best projection in closed form
    and \code{optimum} is \code{NA}: an explicit \code{search = "exact"} stops with an error,
    and a call without \code{search} warns and runs the annealing search.
    When \code{q} exceeds the number of directions that carry class
    information (the nonzero eigenvalues, at most \eqn{g - 1} for the LDA
    and PDA indices) the columns beyond them complete the basis with
    directions along which the class means do not differ; any other
    completion gives the same value, and \code{print()} says so.
    \code{exact} in the result holds the eigenvalues and that number.

    Where the classes separate perfectly, with \eqn{q} orthonormal
    directions along which every class is constant and the class means
    differ (for instance with more variables than rows), the Lr index (any
    \code{r}) has no maximum: it grows without bound towards them. Then no
    search runs, whatever \code{search} is: the result is such a
    projection (the null space of \eqn{W} turned to carry the most
    between-class spread first), with a warning, \code{search = "exact"},
    \code{optimum = Inf} and \code{separated} set; its
    \code{index_value} is the library's rating, which is 0 when the
    projected within-class part falls below 1e-8, as \code{print()} says.
    The LDA and scaled LDA indices reach their largest value, 1, once one
    direction is such: a default (exact) call on such data runs no search
    either and returns, with a warning, that direction followed by the
    directions of most within-class spread (\code{optimum = 1}).

    Wide data, with at least as many columns as rows, are worked in the span
    of their centred rows (a thin SVD of the centred data), with no
    \eqn{p \times p}{p x p} matrix: the exact PDA projection is the
    eigenproblem there (the penalty \eqn{n \lambda}{n lambda} on each of the
    other directions cancels in the ratio), and the perfect separation of
    the LDA, scaled LDA and Lr indices is found there.
  }

  \subsection{Leave-one-out}{
    With \code{CV = TRUE} the call returns, for each row, the class and the
    posterior probabilities that \code{predict} gives it from the exact fit
    of all the other rows, with the prior of the call (given, or the class
    proportions of all rows, as \code{MASS::lda} keeps them). For the LDA
    index with \code{q} at least \eqn{\min(p, g - 1)}{min(p, g - 1)} the
    projection spans the whole discriminant space, where the rule of
    \code{predict} is the linear discriminant rule of the variables
    themselves, so the posteriors have a closed form: leaving out row
    \eqn{i} of class \eqn{c} (of \eqn{n_c} rows) moves that class mean by
    \eqn{-e / (n_c - 1)}, with \eqn{e} the row's deviation from it, and takes
    \eqn{a e e^T}{a e e'}, \eqn{a = n_c / (n_c - 1)}, from the within-class
    scatter \eqn{W}; by the Sherman-Morrison formula the distances of the
    row from the class means of the other rows follow from those in the
    metric of \eqn{W} itself, \eqn{D_k + a t_k^2 / (1 - a D_c)}{D_k + a t_k^2 / (1 - a D_c)}
    for the other classes (\eqn{t_k} the product of the row's deviations
    from mean \eqn{k} and from its own mean in that metric) and
    \eqn{a^2 D_c / (1 - a D_c)} for its own, at the cost of one fit. These
    are the posteriors of \code{MASS::lda(CV = TRUE)} on the same data (to
    about 1e-13). Otherwise (other indices, fewer directions, a class of
    one row, constant columns) the exact fit is made once per row, a
    fraction of a second for some hundreds of rows; the warnings of those
    fits come once each, with the number of fits that gave them. Where the
    data have no closed form (a singular within-class scatter) the call is
    an error.
  }

  \subsection{The refinement stage}{
    With \code{refine = TRUE} every restart's result \eqn{A} of the
    determinant indices and the Lr index is polished by a local search over
    small rotations: the \eqn{q (p - q)} angles that turn its columns
    towards its orthogonal complement (plus the \eqn{q (q - 1) / 2} that turn
    them among themselves for the Lr index with \code{r} other than 2,
    which depends on the basis within the span), every candidate rated by
    the library's index, with a quasi-Newton search (BFGS, in the library;
    the gradient of the Lr index in closed form, that of the determinant
    indices by forward differences). The polished value is never
    below the search's own. The searches lose most where the within-class
    scatter is ill-conditioned, whose improving moves lie along a thin ridge
    that isotropic noise rarely hits; the quasi-Newton steps follow it.

    The split indices are piecewise constant in these angles and get a
    polish by whole rows instead, on data of up to 1000 rows (a row moved
    changes the impurity by about \eqn{1/n}, and the polish's cost grows
    with \eqn{n}). The worst column's best cut parts the
    rows in two; for the 20 rows whose move to the other side would lower
    that column's impurity most, the polish solves a small quadratic programme
    (\code{quadprog::solve.QP}) for the widest-margin hyperplane that makes
    the parting with that row moved and is orthogonal to the other columns,
    and takes its normal as the column's new direction when the library
    rates the projection higher; moves repeat while they gain (at most 100,
    and at most 1000 programmes). Each restart's result is polished; from
    a random restart's, a short annealing search continues (temperature at
    most 0.1, decay at most 0.99) and its result is polished too, the
    better of the two being the restart's. The value is never below the search's own. On the
    data measured this reached values above those that searches 100 times
    as long had found. For the indices without a
    closed form (Lr with \code{r} other than 2, Gini, entropy) and without
    \code{start}, the stage adds two searches after the random restarts
    from the exact projections of the LDA and the Lr (\code{r = 2})
    indices; for \code{q = 1}, where the two coincide, one from the LDA
    projection, and for the split indices with three or more classes a
    second from the best of 48 directions in the plane of the two leading
    LDA eigenvectors. The split indices with \code{q} of 1 to 3 get two
    more: for each set of classes (all sets with up to seven classes, else
    each class and each pair, up to 400 sets: beyond 27 classes each
    class and the pairs whose class means lie nearest, and from 400
    classes on the 400 largest classes alone; with two classes the one set, its class
    weighed 0.1 to 10 times the other), the coefficients of a logistic
    regression of membership on the variables (on at most 5000 evenly
    spaced rows) give a direction that parts those classes from the
    others (with three or more classes and up to 1000 rows the six the
    index rates best are first polished by whole rows, 20 short moves at
    most); the two the
    index rates best start searches (\code{q = 1}), or the two best pairs
    (\code{q = 2}) or triples (\code{q = 3}) of the six best, each turned
    orthogonal to those before it. With \code{q > 1} the split indices get
    four more on up to 1000 rows and one on more, each built column by
    column on its own random stream: each column the result of a
    \code{q = 1} search (at decay at most 0.995, polished by whole rows on
    up to 1000 rows) in the orthogonal complement of the columns before
    it. These indices depend on the basis within the
    span, and the exact projections come in the basis of their
    eigenproblem, so for \code{q > 1} each start is first turned within
    its span to the best of 12 angles from 0 to 90 degrees in each plane
    of two of its columns. For the Lr index that start is then polished
    (with three times the polish budget of a random restart), for the
    split indices the annealing search continues from it with the
    temperature at most 0.1 (and on up to 1000 rows the decay at most
    0.995, before the polish by whole rows). On the data measured they reached the best Lr
    values known where random restarts settled on lower peaks, and lifted
    the split indices. They count among \code{restart_values} (the last
    ones), each with its own random stream after those of the restarts.
  }

  \subsection{Adaptive restarts}{
    For the Gini and entropy indices without \code{restarts} given, a
    first round of 2 random restarts runs with the informed starts; then,
    while fewer than two searches have reached the best value so far
    (within a relative 0.1\%, and the best is not the index's ceiling),
    rounds of 2 more random restarts are added, up to 4 in all: a call
    costs at most what four fixed restarts cost. The
    decision depends on the values alone, never on time, and every
    restart's random stream is drawn from R's stream before the first
    round, so the result is the same under every plan and thread count.
    \code{fit$restarts} is the number of random restarts run.
  }

  \subsection{The ceiling of the split indices}{
    The Gini and entropy indices have a ceiling: one cut per column parts
    the classes at best into two pure groups, and no projection rates
    higher. Where an informed start already reaches it (rated on the data
    as given), it is the answer and no search runs; otherwise the searches
    from the informed starts run before the random restarts, and where one
    of them reaches the ceiling no random restart runs (with
    \code{restarts} given too). A search at the ceiling is not polished. The
    decision reads the values alone and every restart keeps the random
    stream drawn for it before any ran, so the result is the same under
    every plan and thread count. \code{print()} and \code{summary()} say
    so, and \code{ceiling_stop} in the result holds the number of searches
    that ran. On wide data, where the classes often separate perfectly, a
    default call of 100 rows and 1000 variables took 25 to 30 s before and
    now takes well under a second (\file{bench/README.md}).
  }

  \subsection{Doubt}{
    For the indices without a closed form, \code{doubt} in the result says
    how many independent searches reached the best value (within a
    relative 0.1\%, \code{agree} of \code{restarts}), how far the others
    stopped below it (\code{nearest}, \code{farthest}; \code{median_gap}
    and \code{worst_gap} of all), and how many random restarts the adaptive
    restarts added (\code{added}, \code{NA} for a number given).
    \code{print()} and \code{summary()} say it in words, and warn
    (\code{doubtful}) when fewer than half of the searches reached the best
    and, for the split indices, the best is more than 10\% below the index's
    ceiling with the classes' sizes (\code{ceiling_gap}, relative to it; one
    cut parting the classes into two pure groups): the searches then
    stopped on different peaks with room above them, and more restarts or
    a slower schedule (\code{decay} closer to 1) may find a higher one.
    A best at the ceiling, which no projection exceeds, is never in doubt.
    For the Lr index the random restarts are polished on a third of the
    budget of the searches from the informed starts, so that they stop
    below those as a rule: only the informed searches and the best random
    restart are compared there. The warning is a hint, not a proof: a
    call's own searches cannot tell a best that others missed from a lower
    peak that several of them met. On the held-out data sets measured
    (\file{bench/README.md}, 360 default calls of the split indices) about
    three in four of the calls warned were more than 1\% below the best
    value known, and four in five of the calls that far below were warned;
    no call was warned where all ten seeds of a call agreed within 0.1\%.
  }

  \subsection{Many rows}{
    Every candidate of a search projects every row (and for the split
    indices sorts them), so on many rows a search costs in proportion to
    them. Above 10000 rows (\code{control = list(subsample = )} sets the
    size, \code{FALSE} turns this off) the restarts and the informed
    starts work on a stratified subsample of about that many rows: each
    class keeps its share of the rows but at least 200 (or an equal part of
    a smaller size, never fewer than two; all rows of a smaller class), so
    that every class is seen with its spread; where that leaves as many
    rows as there are, the searches run on all of them. The rows are drawn with \code{sample()} from R's stream before any
    search, so \code{set.seed()} reproduces them under every plan and
    thread count. The result is then confirmed on all rows: every search's
    projection is rated on them (\code{restart_values}), the best is
    polished on them (the smooth indices: 500 ratings of the library's
    polish; the split indices: an annealing search from it at temperature
    0.1 and decay 0.999 on a second subsample of 100000 rows, or all rows
    where fewer), and
    \code{index_value} is the library's rating of the returned projection
    on all the rows given. \code{print()} and \code{summary()} say so; the
    result's \code{subsample} gives the rows searched. The split indices
    make their informed starts from the second subsample (made on the
    first, whose class floors weigh the small classes up, they led the
    searches to lower peaks); it is drawn before the searches. On 1e5 rows the Lr
    index came within 1e-8 of the search on all rows at a twelfth of its
    cost; the split indices within 0.4 \% on simulated data, and within
    0.5 \% of the search on all rows on each of five seeds on a real set of
    58000 rows, at a quarter to a ninth of the cost
    (\file{bench/DECISIONS.md}).
  }

  \subsection{Random numbers}{
  Every search starts from a random projection drawn from R's normal
  generator, so \code{set.seed()} before the call reproduces it bit for bit;
  annealing also seeds the package's own uniform generator from R's stream.

  On several threads a search draws the noise of its next few candidates in
  the order a single thread draws it, rates those candidates side by side
  on the assumption that the current projection stays (the searches take
  few of their candidates), and decides in order; after a candidate is
  taken the ones after it are built again around it from the same noise.
  Annealing may end after any pass once its scale is below 0.001; from
  there on it draws a few passes ahead from a saved copy of
  \code{.Random.seed} and sets the generator back where a single thread
  would have stopped, so that it leaves the same \code{.Random.seed}. (Under
  \code{RNGkind(normal.kind = "Box-Muller")} or a user-supplied generator,
  whose state is not all in \code{.Random.seed}, it rates those passes one
  at a time instead.) The gain is largest for the indices that cost most
  per rating (Gini, entropy, Lr) on larger data; on small data the threads
  cost more than they save. The polish of the smooth indices shares the
  rows of each rating (and of each Lr gradient) among the threads on large
  data. Threads that wait for work spin only as long as the gaps between
  the search's batches call for, and not at all when the machine has fewer
  free cores than the search has threads; a batch then goes only to as many
  threads as there are free cores, so that asking for more threads than a
  busy machine has to spare costs little. On large data a search uses no
  more threads than the scratch of its candidates allows within about the
  size of the data matrix (a Gini or entropy search on 200000 rows and 20
  variables uses three), so that a call's peak memory stays within about
  three times the data.

  With \code{restarts = 1}, \code{scale = FALSE} and \code{refine = FALSE}
  the call is one search on R's own stream, the same search, bit for bit, as
  one call of the native optimizer after the same \code{set.seed()} (for
  the split indices where no two projected values are equal: the native
  optimizers also rate cuts between equal values; see
  \sQuote{Cuts of the split indices} in \code{\link{pp_index}}).

  With more restarts the searches run through
  \code{future.apply::future_lapply(..., future.seed = TRUE)}, so
  \code{future::plan()} decides where they run: one after another in this R
  session by default (\code{plan(sequential)}), or in parallel, for instance
  with \code{plan(multisession, workers = 2)} or on a cluster. Each search
  draws from its own parallel-safe (L'Ecuyer-CMRG) stream derived from R's
  stream at the call; annealing seeds the package's own generator from that
  stream. \code{set.seed()} followed by the same call therefore gives the same
  searches and the same result under every plan and with any number of
  workers, and leaves R's stream in the same state.

  What a call draws from R's generator: with \code{restarts = 1}, the
  \eqn{p q}{p q} normal deviates of the random start and \eqn{p q}{p q} for
  every candidate, plus, for annealing, one uniform deviate first to seed the
  package's own generator. With more restarts, two uniform deviates, from
  which future.apply derives the searches' streams; the searches draw from
  their own streams only. The generator kind (\code{RNGkind()}) is left as
  it was, also when the call is the session's first use of random numbers:
  R's generator is then started first in its current kind, as any first draw
  starts it. Workers must be able to
  load quorvik from their library paths (multisession workers get the
  calling session's \code{.libPaths()}). Each future costs some tens of
  milliseconds on a worker, so parallel plans pay off when one search takes
  longer than that; the restarts themselves are independent of the plan.
  }

  \subsection{Interrupts, progress and warnings}{
    A search can be interrupted at any time (Ctrl-C, or SIGINT sent to the R
    process): the library looks for a user interrupt every few milliseconds
    of work, inside a long rating too, without drawing a random number; it
    ends the search, returns its memory and saves the state of R's generator
    as after a normal call (the deviates drawn so far are used up), and R
    then raises its ordinary interrupt condition, within a fraction of a
    second. \code{tryCatch(..., interrupt = function(cond) ...)} catches it
    as it catches any Ctrl-C, and the session goes on: the next call works
    and \code{set.seed()} reproduces it. Under a parallel plan such as
    \code{plan(multisession)} an interrupt also stops the searches running
    on the workers: the call leaves a stop file in the session's temporary
    directory, which the workers' searches look for about every half second,
    so the next call finds them free within a second or so. (Workers on
    other machines cannot see the file and finish their searches.) Should
    the calling R process end while its workers search (an interrupt under
    \command{Rscript}, which ends R at once, or a kill), the workers on its
    machine end their searches within a second or so: R removes the
    session's temporary directory, where a file marks the running call, and
    the workers watch the process too. An
    interrupt that comes while the restarts are still being sent to the
    workers of a cluster plan would leave a message half written on a
    connection, after which the next call would wait for ever; the call then
    sets the plan again on its way out, and the next call starts new workers
    (about a second).

    A time limit set with \code{setTimeLimit()} ends a search as the error
    R's own functions give (\dQuote{reached elapsed time limit}), which
    \code{tryCatch(..., error = )} catches; nothing is printed besides.

    Progress is reported through \pkg{progressr} in whole steps, which is
    what its handlers draw: 10000 steps per search, and as many for the
    making of the informed starts where there are any. While a search runs
    its steps come about every half second (the share of the cooling
    schedule done; for the halving search, the share of its eight
    halvings; for the polish, the share of its ratings spent); where that
    share stands still, and in the polish by whole rows and the making of
    the starts, the bar moves by a small part of what is left
    at least once a second. No call leaves a sink, a handler or an option
    changed. It works under every future plan and shows
    nothing unless progress is asked for, with
    \code{progressr::with_progress(pp_optimize(...))} or
    \code{progressr::handlers(global = TRUE)}:
    \preformatted{progressr::handlers(global = TRUE)
fit <- pp_optimize(x, class, q = 2)
}

    A rating whose denominator vanishes (below 1e-8: a singular total
    scatter of the projected data for the LDA, scaled LDA and PDA indices, a
    within-class part of nearly 0 for the Lr index) is rated 0. A call
    gives one warning for all such ratings of all its searches, with the
    index, how many of how many ratings hit it and what it means for the
    result; nothing is written to the console. (The native optimizers
    called directly through \code{.C} write the line \samp{ZERO VARIANCE}
    to R's console for each such rating instead.)
  }

  The searches rate the data in the units \code{\link{pp_index}} describes:
  for every index but PDA, data outside the range where the library's
  denominators and sums are safe are multiplied by a power of two first, so
  \code{pp_optimize(x / 1e4, class)} and \code{pp_optimize(x * 1e38, class)}
  find what \code{pp_optimize(x, class)} finds (bit for bit when the factor
  is a power of two), where the library alone would rate every candidate 0
  or \code{NaN}. The projected data and the optimum are in the units of
  \code{x}. A search whose index value cannot be computed ends with a
  warning; Lr data without any within-class spread are refused.

  Each column may be in units of its own, however far from the others: with
  \code{scale = TRUE} (or divisors), a column whose divisor lies outside
  \eqn{2^{-450}}{2^-450} to \eqn{2^{450}}{2^450} (a standard deviation of
  1e-300 or 1e300, or a subnormal one) is searched in exactly changed units,
  a power of two times its own, with its divisor alike, so that the
  standardised data, the search and its value are what they are in ordinary
  units, and \code{predict()} projects new rows the same way.
  (\code{coef(fit, original = TRUE)} divides by the divisors as given, which
  for a subnormal divisor may overflow.) With \code{scale = FALSE} the
  projection is orthonormal for the variables as given: columns whose half
  ranges lie more than \eqn{2^{900}}{2^900} apart cannot both be weighed by
  one such projection in doubles, and the call stops naming the largest and
  the smallest of them.

  The best value of the LDA, scaled LDA and PDA indices and of the Lr index
  with \code{r = 2} over all \eqn{p \times q}{p x q} orthonormal projections
  (in the space searched) has a closed form (see \code{\link{pp_optimum}});
  it is stored as \code{optimum}, and \code{print} shows the relative gap
  \eqn{(optimum - value) / optimum}.

  \subsection{How close a default call comes, and what it costs}{
    Measured on five data sets in their own units (\code{MASS::crabs},
    \code{MASS::fgl}, \code{MASS::Pima.tr}, and the vehicle silhouettes
    and vowels of the mlbench package; 4 to 18 variables, 2 to 11 classes;
    \code{bench/quality.R}): the exact search returns the optimum of the
    LDA, scaled LDA, PDA and Lr (\code{r = 2}) indices in 0.9 to 1.35 times
    the time of \code{pp_optimum()}; \code{search = "annealing"} for the
    LDA index reached the optimum (to six digits) from every one of 5 seeds
    with \code{q} = 1, 2 and 3, where the bare search on the raw variables
    ended at 0.85 of it on the vehicle data; the Lr index with \code{r = 1}
    (16 polished restarts) came within 0.01\% of the best value known on
    every data set and \code{q} from each of 10 seeds; the split indices
    ended 0 to 5.3\% short of the best values known (within 0.5\% on 6 of
    20 cases), with the restarts disagreeing in most calls. A call for the
    split indices costs 1.5 to 1.8 times what the bare annealing search
    with four restarts costs, one for the Lr index 1.4 to 1.9 times.
  }

  \subsection{The tuning of the searches}{
    The annealing search's tuning values and the number of restarts were
    chosen by measuring the bare search (what is now \code{scale = FALSE,
    refine = FALSE}) for the LDA index against its optimum on iris
    (150 rows, 4 variables, 3 classes) and on the crab measurements of MASS
    (\code{MASS::crabs}, variables FL, RW, CL, CW and BD, 200 rows, 4 classes
    \code{interaction(sp, sex)}), with the forensic glass data
    (\code{MASS::fgl}, 214 rows, 9 variables, 6 classes) as a harder case.
    Found / optimum over the seeds 1 to 5 (\code{bench/restarts.R}):
    \tabular{llllll}{
      data \tab q \tab search \tab worst \tab median \tab seconds\cr
      iris \tab 1 \tab defaults \tab 1.00000 \tab 1.00000 \tab 0.09\cr
      iris \tab 2 \tab defaults \tab 1.00000 \tab 1.00000 \tab 0.08\cr
      crabs \tab 1 \tab defaults \tab 1.00000 \tab 1.00000 \tab 0.09\cr
      crabs \tab 2 \tab defaults \tab 0.99997 \tab 1.00000 \tab 0.13\cr
      fgl \tab 1 \tab defaults \tab 0.99956 \tab 0.99978 \tab 0.13\cr
      fgl \tab 2 \tab defaults \tab 0.99646 \tab 0.99736 \tab 0.19\cr
      crabs \tab 1 \tab cooling, 1 start \tab 0.99754 \tab 0.99947 \tab 0.002\cr
      crabs \tab 2 \tab cooling, 1 start \tab 0.92951 \tab 0.99404 \tab 0.003\cr
      crabs \tab 2 \tab cooling, 4 restarts \tab 0.99761 \tab 0.99858 \tab 0.02\cr
      crabs \tab 2 \tab halving, 4 restarts \tab 0.99582 \tab 0.99665 \tab 0.02\cr
      fgl \tab 2 \tab annealing, 1 start \tab 0.99502 \tab 0.99644 \tab 0.04
    }
    The cooling search stops after at most 1000 passes and often ends short
    of the optimum on crabs; annealing with the slower cooling 0.999 and the
    energy 0.001 came within 0.06\% of it in every one of 200 single searches
    on crabs with \code{q = 2}, and four restarts guard against the odd start
    that settles on a lower peak, as happens on fgl. With its nine variables
    fgl needs more: for \code{q = 2} the defaults stay up to 0.35\% short,
    while \code{decay = 0.9995} (twice the passes) with four restarts came
    within 0.2\% in each of 15 calls (seeds 1 to 15, worst 0.9983), at some
    0.3 s a call.

    With \code{search = "annealing"} and the other defaults (the default
    search of the indices without a closed form) a call makes four annealing
    searches of some 6900 passes each, and every pass projects the \eqn{n \times p}{n x p} data on
    \eqn{q} columns and rates the result, so the cost grows with
    \eqn{n p q}{n p q} plus the cost of the index. Under
    \code{plan(sequential)} on one core of the machine measured a call took
    about 0.09 s on iris, 0.09 to 0.13 s on crabs and 0.13 to 0.19 s on fgl
    (\code{q = 1} and 2), some 0.02 s of it the handling of the futures.
    \code{restarts = 1} costs a quarter of the searching, and the cooling and
    halving searches some 0.002 to 0.005 s each on these data.
  }
}
\value{
  With \code{CV = TRUE}, a list as \code{MASS::lda(CV = TRUE)} returns:
  \code{class}, the leave-one-out class of every row used (after
  \code{na.action}), a factor with the class levels; \code{posterior}, their
  posterior probabilities, one row per row used and one column per class;
  and \code{call}; for the formula method also \code{terms} and
  \code{xlevels} (and \code{contrasts} and \code{na.action} where there are
  any). It is not a fit, whose \code{class} holds the classes of the rows:
  make the fit without \code{CV} for the projection.

  Otherwise an object of class \code{pp_projection}, a list with
  \item{projection}{the \eqn{p \times q}{p x q} projection, rows named after
    the variables, columns \code{PP1}, \dots, \code{PPq}, with orthonormal
    columns for the variables divided by \code{scale} (as given when
    \code{scale} is \code{NULL}).}
  \item{index_value}{the library's index value of the projected data
    \code{predict(fit)}, the highest of the restart values: the value
    \code{\link{pp_index}} gives them (for the split indices over the cuts
    between distinct projected values, as every rating of the searches and
    the polish; see \sQuote{Cuts of the split indices} there).}
  \item{index, search, q}{the index, the search and \code{q} used.}
  \item{levels}{the class levels.}
  \item{projected, class}{the projected data and the classes, for
    \code{plot}.}
  \item{restarts}{the number of random restarts (1 for the exact search);
    the \code{informed} searches come on top of them. 0 where the searches
    stopped at the ceiling before any random restart ran.}
  \item{restart_values}{the index value each search ended on (polished),
    in the order of the searches, the \code{informed} ones last, rated as
    \code{index_value} (on a subsample, before the polish on all rows); for
    the exact search its value.}
  \item{kept}{the position of the kept search among them (the first of the
    highest).}
  \item{optimum}{the best value the index can reach over all orthonormal
    projections with \code{q} columns, as \code{\link{pp_optimum}} gives it;
    \code{NA} where there is no closed form, \code{Inf} where the classes
    separate perfectly.}
  \item{scale}{the divisors of the variables (named), or \code{NULL} for
    \code{scale = FALSE}.}
  \item{refine}{whether the refinement stage ran.}
  \item{informed}{the number of searches from informed starts (the exact
    LDA and Lr projections, and for the split indices the plane and
    class-parting directions; 0 or more), the last ones of
    \code{restart_values}.}
  \item{ceiling_stop}{for a split index whose searches stopped at its
    ceiling (see The ceiling of the split indices), a list:
    \code{searches}, the number of searches that ran (0 where an informed
    start reached it, whose value is then \code{restart_values}), and for
    0 \code{from}, where that start came from; \code{NULL} otherwise.}
  \item{zero_weight}{for an exact search with constant or repeated
    columns, the sentence that names them; \code{NULL} otherwise.}
  \item{separated}{for classes that separate perfectly (see The exact
    search), whether the library's rating vanished; \code{NULL} otherwise.}
  \item{exact}{for the exact search, a list with \code{eigenvalues} and
    \code{informative}, the number of directions that carry class
    information; \code{NULL} otherwise.}
  \item{doubt}{for the indices without a closed form and several searches,
    a list: \code{agree} (searches within 0.1\% of the best),
    \code{restarts} (searches), \code{median_gap} and \code{worst_gap}
    (relative shortfalls), \code{at_ceiling} (the best is the index's
    ceiling), \code{ceiling_gap} (how far the best is below the ceiling,
    relative to it; \code{NA} without one), \code{angles} (the largest
    principal angle, in degrees, between each search's span and the
    best's), \code{compared} and \code{compared_agree} (the searches
    compared, and those of them that reached the best: for the Lr index the
    informed ones and the best, otherwise all), \code{reached_once} (the
    best reached by one search only, not at the ceiling: what the adaptive
    restarts add rounds on) and \code{doubtful} (the warning, see Doubt);
    \code{NULL} otherwise.}
  \item{subsample}{for searches on a subsample of the rows (see Many
    rows), a list: \code{rows} searched, \code{of} the rows given, and
    \code{polished}, the kept search's rating on all rows before its polish
    there (\code{NULL} when the polish did not raise it); \code{NULL}
    otherwise.}
  \item{tuning}{the tuning values used, \code{decay} as resolved.}
  \item{na.action}{what \code{na.action} recorded of the rows it left out
    (\code{NULL} when it left none out).}
  \item{call}{the call.}
  \item{terms, xlevels, contrasts}{formula method only: the model terms, the
    levels of factor variables and their contrasts, for \code{predict},
    \code{model.frame} and \code{model.matrix}.}
  \item{loadings}{the loadings on the standardised variables, one row per
    variable and one column per direction: each variable's coefficient for
    the variables as given (\code{scaling}) times its standard deviation
    over the rows used, the weight it would have on the variable divided
    by its standard deviation. A rise of one standard deviation in a
    variable moves a projected row by its loadings, so they compare the
    variables' parts in each direction whatever their units. With
    \code{scale = TRUE} they are the projection itself; a constant
    variable has loadings 0. \code{stats::loadings(fit)} returns them,
    \code{\link[=summary.pp_projection]{summary}} lists them longest
    first, and \code{\link[=plot.pp_projection]{plot}(fit, arrows = TRUE)}
    draws them as arrows over the rows of \code{q = 2} directions.}
  The fit holds as well what a linear discriminant fit (\code{MASS::lda})
  holds under the same names, with the same meaning:
  \item{prior}{the prior of the rule of \code{predict}, named after the
    classes.}
  \item{counts}{the number of rows of each class, a named integer vector.}
  \item{means}{the class means of the variables as given (for the formula
    method the columns of its model matrix), one row per class.}
  \item{scaling}{the coefficients of the projection for the variables as
    given, \code{coef(fit, original = TRUE)}: \code{x \%*\% scaling} are
    the projected data. Unlike the scaling of \code{MASS::lda}, whose
    columns make the within-class covariance the identity, the projection's
    columns are orthonormal (for the variables divided by \code{scale}).}
  \item{svd}{the ratios of between- to within-class standard deviation
    along the canonical directions of the projected space, largest first,
    at most \eqn{g - 1} of them (\code{NULL} when the projected rows have
    no spread within the classes along some direction). Their squares are
    the F statistics of those directions, and
    \code{svd^2 / sum(svd^2)} the share of the separation each carries.
    They are computed in the projected space as linear discriminant
    analysis computes them in the space of the data, with the class means
    weighted by \code{prior}; so for the exact LDA index they are the
    leading singular values of \code{MASS::lda}. For any other fit they
    measure the separation within its projected space, whose canonical
    directions need not be the columns \code{PP1}, \dots.}
  \item{N}{the number of rows the search used.}
  \item{lev}{the class levels, as \code{levels}.}
  See \code{\link{pp_projection}} for its methods.
}
\seealso{\code{\link{pp_cv}} for cross-validated accuracy,
  \code{\link{pp_index}}, \code{\link{pp_optimum}},
  \code{\link{pp_projection}} (print, coef, nobs, fitted, model.frame,
  model.matrix),
  \code{\link{predict.pp_projection}}, \code{\link{summary.pp_projection}},
  \code{\link{plot.pp_projection}}, \code{\link[future]{plan}}}
\examples{
# The exact best projection of the LDA index, by the formula method
fit <- pp_optimize(Species ~ ., data = iris, q = 2)
fit
coef(fit, original = TRUE)  # the coefficients for the variables as measured
plot(fit)
predict(fit, iris[c(1, 51, 101), ])$class

# The default method on the same columns: the same projection.
identical(coef(pp_optimize(iris[, 1:4], iris$Species, q = 2)), coef(fit))

# Leave-one-out classes and posteriors of the exact fit
loo <- pp_optimize(Species ~ ., data = iris, q = 2, CV = TRUE)
table(iris$Species, loo$class)

# Rows with missing values are left out by na.action.
with_na <- iris
with_na[3, 1] <- NA
set.seed(1)
nobs(pp_optimize(Species ~ ., with_na, search = "annealing", restarts = 1))

set.seed(1)
pp_optimize(iris[, 1:4], iris$Species, index = "pda", search = "halving",
            lambda = 0.2, restarts = 1)

# A search, with the agreement of its restarts, continued from its result
set.seed(1)
g <- pp_optimize(iris[, 1:4], iris$Species, index = "gini", q = 2)
g
more <- pp_optimize(iris[, 1:4], iris$Species, index = "gini", start = g,
                    temperature = 0.1, restarts = 1)

# Eight restarts of the Lr index (no closed form for r = 1) on two
# background R sessions; the same seed gives the same result as under the
# default sequential plan.
\donttest{
old <- future::plan(future::multisession, workers = 2)
set.seed(1)
crabs <- MASS::crabs
fit <- pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")],
                   interaction(crabs$sp, crabs$sex), index = "lr", q = 2,
                   restarts = 8)
fit$restart_values  # 8 restarts, then the 2 searches from exact projections
future::plan(old)
}
}
\keyword{multivariate}
