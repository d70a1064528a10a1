\name{pp_optimize}
\alias{pp_optimize}
\title{Projection pursuit for supervised classification}
\description{
  Searches for the projection with orthonormal columns whose projected data
  separate the classes best by a chosen index, from one or several random
  starts, and reports how close it came to the best value where that is known.
}
\usage{
pp_optimize(x, class, index = "lda", q = 1,
            search = c("annealing", "cooling", "halving"),
            temperature = 1, decay = NULL, energy = 0.001,
            r = 1, lambda = 0.1, restarts = 4,
            threads = getOption("quorvik.threads"), cooling)
}
\arguments{
  \item{x}{a numeric matrix or a data frame of numeric columns with finite
    values, one row per observation; see \code{\link{pp_index}} for
    \code{integer64} columns and for the units the data are searched in.}
  \item{class}{the class of every row; see \code{\link{pp_index}}.}
  \item{index}{the index to maximise, one of \code{"lda"},
    \code{"lda_scaled"}, \code{"lr"}, \code{"pda"}, \code{"gini"},
    \code{"entropy"}; see \code{\link{pp_index}}.}
  \item{q}{the number of projection columns, a whole number from 1 to
    \code{ncol(x)}; for the LDA and scaled LDA indices at most the rank of
    the centred data, since otherwise every projection has a column without
    variance. The error names the constant or dependent columns.}
  \item{search}{the search, by default \code{"annealing"}:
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
    and 0.99 for the cooling search; the halving search does not read it.}
  \item{energy}{annealing only: the acceptance scale, finite and
    non-negative. 0 takes strictly better candidates only.}
  \item{r}{the power of the Lr index, a whole number from 1 to 100.}
  \item{lambda}{the penalty of the PDA index, in \eqn{[0, 1)}.}
  \item{restarts}{the number of independent searches, a whole number from 1
    to 1000; the one with the highest index value is kept. (More searches
    are better spent on a slower \code{decay}; a billion ran out of memory.)}
  \item{threads}{the number of threads a search rates its candidates on, a
    whole number from 1 to 256 (the library uses at most 8, and one for data
    of fewer than 1000 numbers). The default is the option
    \code{quorvik.threads}, and when that is unset (\code{NULL})
    \code{parallelly::availableCores()} where the search runs: it respects
    \code{options(mc.cores)}, the limits of the machine, the container and
    \code{R CMD check}, and it is 1 inside a future worker. Restarts under a
    plan with more than one worker run one thread each, so that the workers
    do not oversubscribe the machine. The result is the same, bit for bit,
    on any number of threads: the random numbers are drawn in the same order
    on R's main thread and only the ratings run side by side (see Details).}
  \item{cooling}{deprecated: the former name of \code{decay}, still taken
    with a warning.}
}
\details{
  Every search starts from a random projection drawn from R's normal
  generator, so \code{set.seed()} before the call reproduces it bit for bit;
  annealing also seeds the package's own uniform generator from R's stream.

  On several threads a search draws the noise of its next few candidates in
  the order a single thread draws it, rates those candidates side by side
  on the assumption that the current projection stays (the searches take
  few of their candidates), and decides in order; after a candidate is
  taken the ones after it are built again around it from the same noise.
  It draws nothing ahead that a single thread might not draw: annealing,
  which may end after any pass once its scale is below 0.001, rates its
  candidates one at a time from there on. The gain is largest for the
  indices that cost most per rating (Gini, entropy, Lr) on larger data;
  on small data the threads cost more than they save.

  With \code{restarts = 1} the call is one search on R's own stream, the same
  search, bit for bit, as one call of the native optimizer after the same
  \code{set.seed()}.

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
    other machines cannot see the file and finish their searches.)

    Progress is reported through \pkg{progressr}: one step per restart,
    and while a search runs, parts of its step about every half second (the
    share of the cooling schedule done; for the halving search, the share
    of its eight halvings). It works under every future plan and shows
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
    result; nothing is written to standard output. (The native optimizers
    called directly through \code{.C} write the line \samp{ZERO VARIANCE}
    for each such rating instead.)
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

  The best value of the LDA, scaled LDA and PDA indices over all
  \eqn{p \times q}{p x q} orthonormal projections has a closed form (see
  \code{\link{pp_optimum}}); it is stored as \code{optimum}, and
  \code{print} shows the relative gap \eqn{(optimum - value) / optimum}.

  \subsection{Defaults and what they cost}{
    The default search, its tuning values and the number of restarts were
    chosen by measuring the LDA index found against its optimum on iris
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

    With the defaults a call makes four annealing searches of some 6900
    passes each, and every pass projects the \eqn{n \times p}{n x p} data on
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
  An object of class \code{pp_projection}, a list with
  \item{projection}{the \eqn{p \times q}{p x q} projection, rows named after
    the variables, columns \code{PP1}, \dots, \code{PPq}.}
  \item{index_value}{the index value of the projection, the highest of the
    restart values.}
  \item{index, search, q}{the index, the search and \code{q} used.}
  \item{levels}{the class levels.}
  \item{projected, class}{the projected data and the classes, for
    \code{plot}.}
  \item{restarts}{the number of searches.}
  \item{restart_values}{the index value each search ended on, in the order
    of the searches.}
  \item{kept}{the position of the kept search among them (the first of the
    highest).}
  \item{optimum}{the best value the index can reach over all orthonormal
    projections with \code{q} columns, as \code{\link{pp_optimum}} gives it;
    \code{NA} where there is no closed form.}
  \item{tuning}{the tuning values used, \code{decay} as resolved.}
  \item{call}{the call.}
  See \code{\link{pp_projection}} for its methods.
}
\seealso{\code{\link{pp_index}}, \code{\link{pp_optimum}},
  \code{\link{pp_projection}}, \code{\link[future]{plan}}}
\examples{
set.seed(1)
fit <- pp_optimize(iris[, 1:4], iris$Species, q = 2)
fit
plot(fit)
head(predict(fit, iris[, 1:4]))

set.seed(1)
pp_optimize(iris[, 1:4], iris$Species, index = "pda", search = "halving",
            lambda = 0.2, restarts = 1)

# Eight restarts on two background R sessions; the same seed gives the same
# result as under the default sequential plan.
\donttest{
old <- future::plan(future::multisession, workers = 2)
set.seed(1)
crabs <- MASS::crabs
fit <- pp_optimize(crabs[, c("FL", "RW", "CL", "CW", "BD")],
                   interaction(crabs$sp, crabs$sex), q = 2, restarts = 8)
fit$restart_values
future::plan(old)
}
}
\keyword{multivariate}
