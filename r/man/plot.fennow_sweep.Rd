\name{plot.fennow_sweep}
\alias{plot.fennow_sweep}
\alias{autoplot.fennow_sweep}
\title{Charts of a Sweep}
\description{
Draws a sweep with \pkg{ggplot2}: the sweep panels of one variable (one panel per scenario, the
lever's value on the x axis, one line per repetition and angler class), a trade-off of two
variables across the levels (one panel per scenario, each marker labelled with its level), or the
yearly trajectories of the level simulations. Titles, axes and legends use the catalogue's words
and units; repetitions are named by the value of the setting they repeat.
\code{autoplot()} returns the chart; \code{plot()} also draws it.
}
\usage{
\method{autoplot}{fennow_sweep}(object, type = c("sweep", "tradeoff", "trajectory"),
  variable = "Nd_lake", y = NULL, angler_class = NULL, scales = "free", ...)
\method{plot}{fennow_sweep}(x, ...)
}
\arguments{
  \item{object, x}{a sweep from \code{\link{fennow_sweep}}.}
  \item{type}{\code{"sweep"}, \code{"tradeoff"} or \code{"trajectory"} (needs a sweep run with
    \code{trajectories = TRUE}).}
  \item{variable}{the variable to draw (\code{\link{fennow_variables}()}); the x variable of a
    trade-off.}
  \item{y}{the y variable of a trade-off.}
  \item{angler_class}{\code{NULL} for every angler group of the sweep, or some of their classes.}
  \item{scales}{the panels' scales, as in \code{ggplot2::facet_wrap()}: \code{"free"} (each panel
    its own axes, so that a small change is seen beside a large one), \code{"free_x"} (one y axis
    for all), \code{"free_y"} or \code{"fixed"}.}
  \item{...}{passed from \code{plot()} to \code{autoplot()}.}
}
\value{
A \code{ggplot} object (invisibly from \code{plot()}).
}
\examples{
\donttest{
x <- fennow_sweep(progress = FALSE)
plot(x, variable = "Harvest_D")
autoplot(x, type = "tradeoff", variable = "Harvest_D", y = "WTP")
}
}
