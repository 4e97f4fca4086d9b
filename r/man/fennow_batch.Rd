\name{fennow_batch}
\alias{fennow_batch}
\alias{as.data.frame.fennow_batch}
\alias{print.fennow_batch}
\alias{plot.fennow_batch}
\alias{autoplot.fennow_batch}
\title{Run a Grid of Sweeps on Any Future Backend}
\description{
Runs one sweep per row of a data frame of settings on whatever \code{future::plan()} is in force:
sequentially (all rows in one engine batch over every core), on local cores (\code{multisession},
\code{multicore}), or on a cluster scheduler through \pkg{future.batchtools}. The rows go in chunks,
one future (one job on a scheduler) each. Each sweep runs in its own engine, so the results are
identical to running the rows one by one with \code{\link{fennow_sweep}}, whatever the plan, the
chunks and the order in which they finish.
}
\usage{
fennow_batch(grid, ..., threads = NULL, output_dir = NULL, trajectories = FALSE,
             chunk_size = NULL, progress = interactive())
\method{as.data.frame}{fennow_batch}(x, row.names = NULL, optional = FALSE,
  what = c("results", "trajectories", "axes"), ...)
\method{print}{fennow_batch}(x, ...)
\method{autoplot}{fennow_batch}(object, variable = "Nd_lake", angler_class = NULL,
  scales = "free_x", ...)
\method{plot}{fennow_batch}(x, ...)
}
\arguments{
  \item{grid}{a data frame with one row per sweep whose columns are settings of
    \code{\link{fennow_sweep}}: \code{species}, \code{scenario_type}, \code{licences},
    \code{stocking_interval}, \code{habitat_productivity}, \code{habitat_capacity}, \code{growth},
    \code{survival}, \code{angler_class}, \code{class_mix} (a list column).}
  \item{...}{settings shared by every row, by name (e.g. \code{scenario_type = 4}); for the
    methods, ignored or passed on.}
  \item{threads}{threads of each chunk's engine batch; \code{NULL}: 1 when the plan has several
    workers, otherwise all cores. On a scheduler, the cores each job was given.}
  \item{output_dir}{\code{NULL}, or a directory in which sweep \emph{i} writes its result files
    into the subdirectory \code{sweep<i>}.}
  \item{trajectories}{keep the yearly trajectories of every sweep.}
  \item{chunk_size}{rows per future; \code{NULL}: all rows in one chunk when the plan has one worker,
    otherwise chunks of about 2000 level simulations (seconds of work on one core; a type-0 sweep
    has 66), but no larger than an equal share of the rows per worker.}
  \item{progress}{report progress with \pkg{progressr}; in interactive sessions a bar is shown
    unless global progress handlers are set.}
  \item{x, object}{a batch.}
  \item{row.names, optional}{as for \code{as.data.frame}.}
  \item{what}{which data frame of each sweep to bind (see
    \code{\link{as.data.frame.fennow_sweep}}).}
  \item{variable, angler_class, scales}{the variable to draw, the angler classes to keep and the
    panels' scales (see \code{\link{plot.fennow_sweep}}).}
}
\details{
All rows are checked before any sweep runs; an invalid value stops with a \code{"fennow_error"}
that names the grid row, the setting and its accepted values.

A sweep that fails while it runs (say its result files cannot be written), or a chunk whose job
fails, does not stop the others: once every chunk has ended, the call stops with a
\code{"fennow_batch_error"} naming each failed grid row with its settings and reason. The condition
holds the batch with the other rows' sweeps (\code{conditionCall}, \code{$batch}, its failed rows
\code{NULL}) and a data frame \code{$failed} of the rows and their messages. No chunk runs or
writes after the call has returned.

Progress is reported through \pkg{progressr} in level simulations over the whole batch.
}
\value{
An object of class \code{"fennow_batch"}: a list with the \code{grid}, the shared settings
(\code{fixed}) and the \code{sweeps}, one \code{"fennow_sweep"} per row. \code{as.data.frame()}
binds the sweeps' data frames with a \code{sweep} column (the grid row) and the grid's columns
(\code{class_mix} as text; a grid column whose name is also a result column, such as
\code{angler_class}, gets the suffix \code{"_setting"}).
}
\examples{
\donttest{
grid <- expand.grid(species = c("pike", "perch"), licences = c(2, 5), stringsAsFactors = FALSE)
future::plan("sequential")
batch <- fennow_batch(grid, progress = FALSE)
batch
head(as.data.frame(batch))
plot(batch, variable = "Harvest_D")
}
}
