\name{as.data.frame.fennow_sweep}
\alias{as.data.frame.fennow_sweep}
\alias{print.fennow_sweep}
\alias{summary.fennow_sweep}
\alias{print.summary.fennow_sweep}
\title{Data Frames, Printing and Summaries of a Sweep}
\description{
\code{as.data.frame()} gives the tidy data frames of a sweep; \code{summary()} gives, per variable,
angler class, scenario and repetition, the range over the 11 levels and the levels where the variable
is lowest and highest. It names no "best" level: for some variables more is better (fish, welfare),
for others less (costs).
}
\usage{
\method{as.data.frame}{fennow_sweep}(x, row.names = NULL, optional = FALSE,
  what = c("results", "trajectories", "axes"), ...)
\method{print}{fennow_sweep}(x, ...)
\method{summary}{fennow_sweep}(object, variables = NULL, ...)
\method{print}{summary.fennow_sweep}(x, n = 24L, ...)
}
\arguments{
  \item{x, object}{a sweep from \code{\link{fennow_sweep}} (or its summary).}
  \item{row.names}{\code{NULL} or row names for the result.}
  \item{optional}{ignored.}
  \item{what}{\code{"results"} (the final output tables), \code{"trajectories"} (the yearly
    values, when the sweep kept them) or \code{"axes"} (the repeated setting per scenario and
    repetition).}
  \item{variables}{\code{NULL} for all variables, or some of their labels.}
  \item{n}{how many rows of the summary to print.}
  \item{...}{ignored.}
}
\value{
\code{as.data.frame()}: a data frame (see \code{\link{fennow_sweep}} for its columns).
\code{summary()}: a data frame of class \code{"summary.fennow_sweep"} with \code{variable},
\code{angler_class}, \code{scenario}, \code{lever}, \code{repetition}, \code{axis_value},
\code{min}, \code{level_of_min}, \code{lever_value_of_min}, \code{max}, \code{level_of_max} and
\code{lever_value_of_max} (the lowest and highest value over the levels, each with its level and the
lever's value there).

Missing values are \code{NA}: where nothing is stocked, the variables of stocked fish (their number,
biomass, mean length and cost), which the result files write as -1; and an upper size limit of twice
the species' maximum length (\code{USL_cm}, 240 cm for pike), which the result files write for
"no upper limit".
}
\examples{
x <- fennow_sweep(progress = FALSE)
summary(x, variables = c("Nd_lake", "Harvest_D"))
str(as.data.frame(x, what = "axes"))
}
