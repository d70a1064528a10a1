\name{plot.pp_projection}
\alias{plot.pp_projection}
\alias{autoplot.pp_projection}
\title{Plot a projection found by pp_optimize}
\description{
  The projected training rows by class, and new rows on top: for
  \code{q = 1} one density per class with a rug of the rows, for
  \code{q = 2} a scatter plot on equal scales, for larger \code{q} a pairs
  plot. \code{autoplot} draws the same with ggplot2.
}
\usage{
\method{plot}{pp_projection}(x, newdata = NULL, newclass = NULL, legend = TRUE,
     arrows = FALSE, ...)
\method{autoplot}{pp_projection}(object, newdata = NULL, newclass = NULL, legend = TRUE,
         arrows = FALSE, ...)
}
\arguments{
  \item{x, object}{a \code{pp_projection} object from \code{\link{pp_optimize}}.}
  \item{newdata}{rows to draw on the projection as well, as
    \code{\link[=predict.pp_projection]{predict}} takes them; rows with
    missing values are left out.}
  \item{newclass}{the classes of the rows of \code{newdata}, training
    classes. By default the response of a formula fit when \code{newdata}
    has it, else the class \code{predict} gives (the legend then says
    so).}
  \item{legend}{where the legend goes: \code{TRUE} (the default) across
    the top of the plot when it fits there, else in the right margin;
    \code{"right"} in the right margin; one of \code{"topleft"},
    \code{"top"}, \code{"topright"}, \code{"left"}, \code{"center"},
    \code{"bottomleft"}, \code{"bottom"}, \code{"bottomright"} inside the
    plot, on a white ground (for the pairs plot, over the whole figure);
    \code{FALSE} or \code{"none"} for no legend. \code{autoplot} takes the
    same: \code{TRUE} puts it on the right, or, for a pairs layout of few
    classes, into its empty upper right cell.}
  \item{arrows}{for \code{q = 2}, the variables drawn as arrows over the
    rows (a biplot): \code{FALSE} (the default) for none, \code{TRUE} for
    the 10 with the longest loadings, a whole number for that many
    (\code{Inf} for all). See Details.}
  \item{...}{for \code{plot}, arguments of the plotting function
    (\code{\link{plot.default}} for \code{q} of 1 or 2,
    \code{\link{pairs}} for more), which take the place of the defaults:
    \code{main}, \code{xlab}, \code{ylab}, \code{xlim}, \code{ylim},
    \code{asp}, \code{cex} and the rest. \code{col} and \code{pch} with one
    value or one per class set the colours and symbols of the classes (and
    of the legend); other lengths are taken one per training row (recycled
    as the graphics functions recycle them), and the legend then shows what
    the rows show (see Details). For
    \code{q = 1}, \code{lwd} and \code{lty} set the density lines. For
    \code{autoplot}, nothing (an unknown argument is an error).}
}
\details{
  A projection has orthonormal columns and keeps distances, so the scatter
  and pairs plots use equal scales on both axes (\code{asp = 1});
  \code{asp = NA} turns that off. The projected data are not centred, so
  in the pairs plot every column gets limits of the same width around its
  own rows (\code{xlim} or \code{ylim} set one range for all panels
  instead).

  By default the legend goes across the top of the plot, with head room
  made for it, when it takes at most 30\% of the plot height there, and
  otherwise (many classes or long class names) into the right margin,
  widened by the legend's own width and no more; its text gets smaller
  (down to 0.7 of its size) before it takes more than 30\% of the device's
  width. In the pairs plot it is in the right outer margin. With more than
  eight classes its text is smaller.

  Colours or symbols given per row: where the rows of every class share
  one colour and symbol, those become the class's own, and the legend keys
  the classes in them (\code{plot(fit, col = as.integer(fit$class))} keys
  each class in the colour of its rows). Where they do not, the legend has
  one key per colour and symbol in use, labelled with the classes whose
  rows have it; with more than twelve of those, no legend is drawn and a
  message says so. For \code{q = 1} the densities are drawn in the class
  colours, and colours per row colour the rug.

  Up to eight classes get one colour each of a qualitative palette. Beyond
  eight, the eight colours repeat and each round takes the next symbol
  (filled circle, triangle, square, diamond), so that no two of the first
  32 classes look alike, new rows take the open symbol of their class, and
  the class names are written at the class means (at the peaks of the
  densities for \code{q = 1}). \code{autoplot} does the same, with the
  class's colour and shape in one legend and new rows ringed.

  For the split indices (\code{"gini"}, \code{"entropy"}) a subtitle says
  how high the index can go with the class sizes of the fit: each column is
  rated by one cut into two sides, and a cut is best when it splits no
  class, so with four classes of equal size the best is two pure groups of
  two classes each, and both indices are at most 0.5. A fit that reaches
  its ceiling may still leave some classes together (a projection that
  separates all four crab classes of \code{MASS::crabs} rates lower, since
  every column's cut leaves classes mixed).

  With \code{arrows}, each variable is an arrow from the centre of the
  training rows (their mean, the average row) along its loadings on the
  standardised variables (\code{fit$loadings}, see
  \code{\link{pp_optimize}}): the way a row moves when that variable rises
  by one standard deviation, the other variables held. Every arrow is drawn
  the same number of times longer than that move, so their lengths and
  angles compare: as long as keeps every tip inside the range of the rows,
  and the longest at least half the larger half range of the rows (the
  limits widen to the tips then). Only the variables of the longest
  arrows are drawn, the 10 longest by default, and none shorter than 5\%
  of the longest; a note under the plot says how many of how many
  variables are shown. A label that would cover another moves further out
  along its arrow or beside it. The arrows say which variables carry the
  separation the plot shows: a long arrow is a variable whose rise of one
  standard deviation moves the rows far, in its direction. Arrows need
  \code{q = 2}; for other \code{q} the call stops.

  From 2000 rows on the points become transparent, the more so the more
  rows, so that dense regions show as dense. With \code{newdata} the
  training rows are drawn faint and the new rows as open circles in their
  class colours; for \code{q = 1} the new rows are a strip of circles per
  class below the densities.

  \code{autoplot} is registered for \code{ggplot2::autoplot} when ggplot2 is
  installed; it returns a ggplot object: densities for \code{q = 1}, a
  scatter plot for \code{q = 2}, for larger \code{q} the lower triangle of
  a pairs layout (one column of facets per variable across, one row per
  variable up, so that facets in a row or column share their axis), with
  equal scales (square facets whose ranges have the same width, each
  around its own variable). The legend of the rows (training or new) is
  there only with \code{newdata}; legend keys are opaque however
  transparent the points.
}
\value{
  \code{plot} returns \code{x} invisibly; \code{autoplot} a ggplot object.
}
\seealso{\code{\link{pp_optimize}}, \code{\link{predict.pp_projection}}}
\examples{
set.seed(2)
train <- unlist(lapply(split(1:150, iris$Species), sample, 35))
set.seed(2)
fit <- pp_optimize(Species ~ ., data = iris[train, ], q = 2)
plot(fit)
plot(fit, newdata = iris[-train, ], main = "Held-out irises")
plot(fit, col = c("black", "orange", "purple"), pch = 1:3, xlim = c(-4, 4))
plot(fit, col = as.integer(fit$class), legend = "topleft")
plot(fit, arrows = TRUE)     # the variables as arrows, a biplot

set.seed(2)
plot(pp_optimize(Species ~ ., data = iris, q = 1, restarts = 1))

if (requireNamespace("ggplot2", quietly = TRUE))
  print(ggplot2::autoplot(fit, newdata = iris[-train, ]))
}
\keyword{hplot}
