\name{fennow_species}
\alias{fennow_species}
\alias{fennow_variables}
\alias{fennow_plan}
\alias{fennow_levers}
\title{The Library's Catalogue: Species, Output Variables, Sweep Plans and Levers}
\description{
What the compiled library knows, as data frames, so that scripts never keep a copy of it.
}
\usage{
fennow_species()
fennow_variables(trajectory = FALSE)
fennow_plan(scenario_type = NULL)
fennow_levers()
}
\arguments{
  \item{trajectory}{\code{FALSE}: the variables of the final output tables; \code{TRUE}: the
    variables of the yearly trajectories.}
  \item{scenario_type}{\code{NULL} for every scenario type, or some of the scenario types 0 to 7.}
}
\value{
\code{fennow_species()}: one row per species in the order users see them (Pike first), with
\code{key} (the word \code{\link{fennow_sweep}} accepts), \code{name} (the name that starts the
result file names), \code{code}, \code{words}, \code{natural_reproduction} (\code{FALSE} for the
lakes kept up by stocking alone), the maximum, fry and fingerling lengths in cm, the age at
maturation and the maximum stocking densities of fry, fingerlings and adults per ha.

\code{fennow_variables()}: one row per variable with its \code{label} (as in the \code{variable}
column of a sweep's data frame), \code{words}, \code{unit}, \code{per_angler_class} (one table per
angler group in use) and \code{output_variable} (the number the desktop call reads back, 0 for
none).

\code{fennow_plan()}: one row per scenario of each scenario type: \code{scenario_type},
\code{scenario} (from 1), the \code{lever} it sweeps over the 11 levels with its words and the
result-table column that shows it (\code{x_column}), the lever its repetitions vary (\code{axis},
\code{NA} for none) with \code{axis_words}, the \code{repetitions}, the scenario type's
\code{level_simulations} and \code{words}, and \code{repetition_levels}, the repeated setting as a
fraction of its range per repetition (a list column).

\code{fennow_levers()}: the six levers with their \code{name}, \code{words}, \code{unit} and the
result-table column that shows the lever's level (\code{column_label}, \code{column} counted from 1).
}
\examples{
fennow_species()[, c("key", "name", "code")]
fennow_variables()
unique(fennow_plan()[, c("scenario_type", "words")])
fennow_plan(4)
}
