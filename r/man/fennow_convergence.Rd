\name{fennow_convergence}
\alias{fennow_convergence}
\alias{plot.fennow_convergence}
\alias{autoplot.fennow_convergence}
\title{The Summary of an Ensemble as its Draws Accumulate}
\description{
\code{fennow_convergence()} gives, for one row of an ensemble (a regulation, lever value or sweep
level) and each variable, the mean and the 10, 50 and 90 \% quantiles over its first n draws that
count, for n = 1 to all of them: when they no longer move as n grows, the draws are enough. The
library computes them from the ensemble's draws, as the command line's \code{fennow ensemble
--convergence} shows them.
}
\usage{
fennow_convergence(ensemble, name = NULL, variables = c("Harvest_D", "WTP", "B_B0"))
\method{plot}{fennow_convergence}(x, ...)
\method{autoplot}{fennow_convergence}(object, ...)
}
\arguments{
  \item{ensemble}{a \code{fennow_ensemble}.}
  \item{name}{the row's name in \code{ensemble$central$name}: \code{NULL} for the status quo (or the
    first row).}
  \item{variables}{the columns; a per-class variable (\code{"WTP"}) stands for its first class.}
  \item{x, object}{a \code{fennow_convergence}.}
  \item{...}{unused.}
}
\value{
A data frame (class \code{fennow_convergence}) with \code{name}, \code{variable}, \code{n},
\code{mean}, \code{q10}, \code{q50} and \code{q90}.
}
\examples{
ensemble <- fennow_ensemble(data.frame(name = "today", min_size_cm = 45), draws = 5, progress = FALSE,
  uncertainty = '{"recruitment": {"sd": 0.3, "autocorrelation": 0.5}}')
fennow_convergence(ensemble, variables = "B_B0")
}
