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
\method{plot}{pp_projection}(x, newdata = NULL, newclass = NULL, legend = TRUE, ...)
\method{autoplot}{pp_projection}(object, newdata = NULL, newclass = NULL, ...)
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
  \item{legend}{whether to draw the legend, \code{TRUE} or \code{FALSE}.}
  \item{...}{for \code{plot}, arguments of the plotting function
    (\code{\link{plot.default}} for \code{q} of 1 or 2,
    \code{\link{pairs}} for more), which take the place of the defaults:
    \code{main}, \code{xlab}, \code{ylab}, \code{xlim}, \code{ylim},
    \code{asp}, \code{cex} and the rest. \code{col} and \code{pch} with one
    value or one per class set the colours and symbols of the classes (and
    of the legend); other lengths go to the points as they are. For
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

  The legend goes across the top of the plot, with head room made for it,
  when it takes at most 30\% of the plot height there, and otherwise (many
  classes or long class names) into a widened right margin; in the pairs
  plot it is in the right outer margin. With more than eight classes its
  text is smaller.

  From 2000 rows on the points become transparent, the more so the more
  rows, so that dense regions show as dense. With \code{newdata} the
  training rows are drawn faint and the new rows as open circles in their
  class colours; for \code{q = 1} the new rows are a strip of circles per
  class below the densities.

  \code{autoplot} is registered for \code{ggplot2::autoplot} when ggplot2 is
  installed; it returns a ggplot object: densities for \code{q = 1}, a
  scatter plot for \code{q = 2}, one facet per pair of columns for larger
  \code{q}, with equal scales (square facets whose ranges have the same
  width, each around its own pair of columns).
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

set.seed(2)
plot(pp_optimize(Species ~ ., data = iris, q = 1, restarts = 1))

if (requireNamespace("ggplot2", quietly = TRUE))
  print(ggplot2::autoplot(fit, newdata = iris[-train, ]))
}
\keyword{hplot}
