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
                class_mix = NULL, threads = NULL, chunk_size = NULL, progress = interactive(),
                scenario_type = NULL, trajectory = NULL)
\method{print}{fennow_ensemble}(x, ...)
\method{as.data.frame}{fennow_ensemble}(x, ...)
\method{plot}{fennow_ensemble}(x, ...)
\method{autoplot}{fennow_ensemble}(object, variables = c("Harvest_D", "Effort", "Welfare", "E_E0"),
         view = c("summary", "trajectory"), ...)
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
  \item{scenario_type}{instead of regulations or levers, a scenario type 0 to 7: the ensemble of that
    sweep, every scenario, repetition and level with the same draws (baselines included). A
    one-draw ensemble without spread gives \code{\link{fennow_sweep}()}'s values bit for bit.}
  \item{trajectory}{with \code{scenario_type}, the level whose yearly trajectory every draw keeps:
    \code{c(scenario, repetition, level)} (scenarios and repetitions from 1, levels from 0), or a level
    of the first scenario; its statistics per year are in \code{trajectory}.}
  \item{x, object}{a \code{fennow_ensemble}.}
  \item{variables}{the columns drawn against B/B0 (or the lever); for a sweep the rows of panels over
    each scenario's lever [Harvest_D, WTP, B_B0]; for the trajectory view its variables [BiomassD].}
  \item{view}{\code{"summary"}, or \code{"trajectory"}: the kept trajectory's median with 50 \% and
    90 \% ribbons per year and the run without uncertainty dashed.}
  \item{...}{unused.}
}
\value{
A \code{fennow_ensemble}: a list with \code{draws} (a row per draw and regulation: \code{name},
\code{draw}, whether it \code{counts} in the summaries, the drawn field values, the year-150
values), \code{central} (the run without uncertainty), \code{summary} (a row per regulation and
statistic: mean, q05, q10, q25, q50, q75, q90, q95), \code{probabilities} (name, target,
probability) and \code{problems} (the sentence of each draw left out).
A sweep's ensemble (\code{kind} \code{"sweep"}) has a row per level simulation instead, with its
\code{scenario}, \code{repetition} and \code{level} (and in \code{central} the settings columns of
the level and the repetition's \code{axis} value), and \code{trajectory} (year by year: the run without
uncertainty as \code{statistic} \code{"central"}, then each statistic) when one was kept. The summary
of any ensemble as its draws accumulate: \code{\link{fennow_convergence}()}.
}
\examples{
regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50),
                          max_size_cm = c(NA, 80), bag = c(3, 3))
ensemble <- fennow_ensemble(regulations, draws = 4, targets = "B_B0 >= 0.4", progress = FALSE,
  uncertainty = '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1}}')
ensemble$probabilities
sweep <- fennow_ensemble(scenario_type = 0, draws = 3, progress = FALSE,
  uncertainty = '{"recruitment": {"sd": 0.3, "autocorrelation": 0.5}}')
head(sweep$summary[sweep$summary$statistic == "q50", c("scenario", "level", "B_B0")])
}
