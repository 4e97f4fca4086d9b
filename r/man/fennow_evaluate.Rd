\name{fennow_evaluate}
\alias{fennow_evaluate}
\alias{fennow_grid}
\alias{fennow_regulation_fields}
\alias{print.fennow_evaluation}
\alias{as.data.frame.fennow_evaluation}
\alias{plot.fennow_evaluation}
\alias{autoplot.fennow_evaluation}
\title{Evaluate Regulations, Lever Values and Grids}
\description{
A regulation is the management in force from the first angling year on, as a manager states it:
minimum and maximum size (a slot), bag limit, licences, fry, fingerling and adult stocking and the
stocking interval. \code{fennow_evaluate()} simulates each of a list of named regulations for 150
years, sharing one burn-in, and measures willingness to pay and welfare against the status quo (which
compared with itself changes nothing). \code{fennow_grid()} runs every combination of the values of
two regulation fields, each cell one simulation; \code{\link{fennow_sweep}(lever =, values =)}
sweeps one field. \code{fennow_regulation_fields()} lists the fields with their units, meanings,
what an empty field means and the accepted values, as the library states them.
}
\usage{
fennow_evaluate(regulations, status_quo = NULL, species = "pike", licences = 5,
                stocking_interval = 1, habitat_productivity = 1, habitat_capacity = 1,
                growth = 1, survival = 1, angler_class = "generic", class_mix = NULL,
                threads = 0, trajectories = FALSE, progress = interactive(), profile = NULL)
fennow_grid(levers, species = "pike", licences = 5, stocking_interval = 1,
            habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
            angler_class = "generic", class_mix = NULL, threads = 0, progress = interactive(),
            profile = NULL)
fennow_regulation_fields()
\method{print}{fennow_evaluation}(x, ...)
\method{as.data.frame}{fennow_evaluation}(x, ...)
\method{plot}{fennow_evaluation}(x, ...)
\method{autoplot}{fennow_evaluation}(object, variables = c("Harvest_D", "Effort", "Welfare", "E_E0"), ...)
}
\arguments{
  \item{regulations}{a data frame with a column \code{name} and any of the regulation fields
    (\code{min_size_cm}, \code{max_size_cm}, \code{bag}, \code{licence_density}, \code{fry},
    \code{fingerlings}, \code{adults}, \code{stocking_interval_years}); \code{NA} leaves a field
    empty.}
  \item{status_quo}{the name of the regulation the others are measured against; \code{NULL} for
    the first.}
  \item{levers}{a named list of two regulation fields with their values, e.g.
    \code{list(min_size_cm = seq(30, 70, 10), bag = 0:5)}; the first field's values are the outer
    loop.}
  \item{species, licences, stocking_interval, habitat_productivity, habitat_capacity, growth,
    survival, angler_class, class_mix, threads, trajectories, progress, profile}{as in
    \code{\link{fennow_sweep}()}.}
  \item{x, object}{a \code{fennow_evaluation}.}
  \item{variables}{the columns drawn: against B/B0 for regulations, against the lever's values for
    a lever sweep; for a grid one column drawn as a heat map (\code{"B_B0"} unless one is given).}
  \item{...}{unused.}
}
\value{
A \code{fennow_evaluation}: a list with \code{results}, a data frame with one row per regulation:
its \code{name}, whether it is the \code{status_quo}, the regulation fields as given, the settings
columns of the final output tables for the management in force, the year-150 value of every output
variable (the per-class ones with the class name appended, e.g. \code{WTPGeneric}) and the reference
indicators \code{B0}, \code{E0} (biomass and egg production of the same lake without anglers),
\code{B}, \code{E} (the same in year 150), \code{B_B0} and \code{E_E0}; with \code{trajectories}
also \code{trajectories}, one row per regulation and year.
}
\examples{
regulations <- data.frame(
  name = c("today", "slot", "stocked"),
  min_size_cm = c(45, 50, 60),
  max_size_cm = c(NA, 80, NA),
  bag = c(3, 3, NA),
  fingerlings = c(NA, NA, 200)
)
evaluation <- fennow_evaluate(regulations, status_quo = "today", progress = FALSE)
evaluation$results[c("name", "Harvest_D", "WTPGeneric", "B_B0", "E_E0")]
sizes <- fennow_sweep(lever = "min_size_cm", values = seq(30, 70, 5), progress = FALSE)
grid <- fennow_grid(list(min_size_cm = c(40, 60), bag = c(1, 3)), progress = FALSE)
}
