\name{fennow_ensemble}
\alias{fennow_ensemble}
\alias{print.fennow_ensemble}
\alias{as.data.frame.fennow_ensemble}
\alias{plot.fennow_ensemble}
\alias{autoplot.fennow_ensemble}
\title{Regulations under Uncertainty: Ensembles with Medians, Bands and Targets}
\description{
\code{fennow_ensemble()} runs named regulations (or one or two levers' values) once without
uncertainty and then for \code{draws} parameter sets drawn with \code{seed} from an uncertainty
description: for a profile field a uniform distribution between two bounds, or a normal or lognormal
one by mean and coefficient of variation truncated to the field's accepted range, and a recruitment
process error (a lognormal year-to-year deviation with a standard deviation and a lag-1
autocorrelation). Draw i is the same parameter set and the same deviations for every regulation, and
the same seed gives the same numbers at any thread count and on the command line.

The draws spread over the workers of the \code{future::plan()} in force: with more than one worker
(\code{multisession}, \code{future.batchtools::batchtools_slurm}, ...), blocks of consecutive draws run
as futures, one job each, and are joined into the ensemble of all the draws. Every number of draw i
comes from the seed and i alone, so the result is identical, bit for bit, to the one a single run
gives, whatever the plan, the blocks and the order in which they finish. Progress (by draws) is then
reported through \pkg{progressr}.
}
\usage{
fennow_ensemble(regulations = NULL, status_quo = NULL, profile = NULL, uncertainty = NULL,
                draws = 48, seed = 1, targets = character(), levers = NULL, species = "pike",
                licences = 5, stocking_interval = 1, habitat_productivity = 1,
                habitat_capacity = 1, growth = 1, survival = 1, angler_class = "generic",
                class_mix = NULL, threads = NULL, chunk_size = NULL, progress = interactive())
\method{print}{fennow_ensemble}(x, ...)
\method{as.data.frame}{fennow_ensemble}(x, ...)
\method{plot}{fennow_ensemble}(x, ...)
\method{autoplot}{fennow_ensemble}(object, variables = c("Harvest_D", "Effort", "Welfare", "E_E0"), ...)
}
\arguments{
  \item{regulations, status_quo}{as in \code{\link{fennow_evaluate}()}; with \code{levers}, at most
    one regulation, the one the values change.}
  \item{profile}{a \code{fennow_profile} in place of the species, as in \code{\link{fennow_sweep}()}.}
  \item{uncertainty}{the description as JSON text, e.g.
    \code{'{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1}, "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}'},
    or the path of a file holding it (or a profile CSV with \code{lower,upper} columns);
    \code{NULL} for none.}
  \item{draws, seed}{the number of parameter sets (1 to 10000) and the seed of the draws.}
  \item{targets}{targets whose probability is computed, e.g. \code{"B_B0 >= 0.4"}.}
  \item{levers}{a named list of one or two regulation fields with their values instead of named
    regulations.}
  \item{species, licences, stocking_interval, habitat_productivity, habitat_capacity, growth,
    survival, angler_class, class_mix, progress}{as in \code{\link{fennow_sweep}()}.}
  \item{threads}{threads of each run: \code{NULL} for every core under a plan of one worker and one
    thread per block with several workers (give the cores each job has, e.g. a template's
    \code{cpus.per.task}), 0 for every core.}
  \item{chunk_size}{draws per block (per future): \code{NULL} chooses about 2000 simulations of 150
    years per block (seconds on one core), at most an equal share per worker when their number is
    finite, and no blocks at all under a plan of one worker.}
  \item{x, object}{a \code{fennow_ensemble}.}
  \item{variables}{the columns drawn against B/B0 (or the lever).}
  \item{...}{unused.}
}
\value{
A \code{fennow_ensemble}: a list with \code{draws} (a row per draw and regulation: \code{name},
\code{draw}, whether it \code{counts} in the summaries, the drawn field values, the year-150
values), \code{central} (the run without uncertainty), \code{summary} (a row per regulation and
statistic: mean, q05, q10, q25, q50, q75, q90, q95), \code{probabilities} (name, target,
probability) and \code{problems} (the sentence of each draw left out).
}
\examples{
regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50),
                          max_size_cm = c(NA, 80), bag = c(3, 3))
ensemble <- fennow_ensemble(regulations, draws = 4, targets = "B_B0 >= 0.4", progress = FALSE,
  uncertainty = '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1}}')
ensemble$probabilities
}
