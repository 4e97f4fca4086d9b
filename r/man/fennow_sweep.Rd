\name{fennow_sweep}
\alias{fennow_sweep}
\alias{fennow_error}
\title{Run One Sweep}
\description{
Runs one sweep of the lake fishery model in its own engine: every scenario of the scenario type
moves its lever through 11 levels, each level a 150-year simulation, repeated over the
repetitions of the type. The results come back as tidy data frames; with \code{output_dir} the
engine also writes the result files of the desktop library, byte for byte.
}
\usage{
fennow_sweep(species = "pike", scenario_type = 0, licences = 5, stocking_interval = 1,
             habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
             angler_class = "generic", class_mix = NULL, threads = 0, output_dir = NULL,
             trajectories = FALSE, progress = interactive(), verbose = FALSE,
             lever = NULL, values = NULL, profile = NULL)
}
\arguments{
  \item{species}{the fish species by its key, e.g. \code{"pike"}, \code{"zander"},
    \code{"eel-stocked"} (a lake without natural reproduction, kept up by stocking), or its code;
    \code{\link{fennow_species}()} lists them.}
  \item{scenario_type}{which sweeps run, 0 to 7 (\code{\link{fennow_plan}()}): 0 one sweep of each
    lever; 1 to 3 size or bag limit sweeps repeated with stocking; 4 to 6 stocking sweeps repeated
    over size or bag limits; 7 size limit sweeps repeated over bag limits.}
  \item{licences}{angling licences issued per hectare, a finite number, 0 or more.}
  \item{stocking_interval}{years between two stocking events, 1 to 5.}
  \item{habitat_productivity}{habitat change that multiplies the recruits per spawner by this
    factor: 0.5, 0.75, 1 (no change) or 2.}
  \item{habitat_capacity}{habitat change that divides the density dependence of recruitment by this
    factor, so the lake holds that many times as many young fish: 0.5, 0.75, 1 (no change) or 2.
    Only one habitat change at a time.}
  \item{growth}{growth relative to the species' usual growth: 0.6, 0.8, 1 or 1.2.}
  \item{survival}{survival of stocked fish relative to wild fish: 0.5, 0.75, 0.9 or 1.}
  \item{angler_class}{the class of the single angler group: \code{"generic"}, \code{"class1"},
    \code{"class2"} or \code{"class3"} (or 0 to 3).}
  \item{class_mix}{\code{NULL} for one group of \code{angler_class}, or three percentages 0 to 100
    for groups of Class1, Class2 and Class3 anglers, e.g. \code{c(50, 30, 20)} (names
    \code{class1}, \code{class2}, \code{class3} in any order are accepted).}
  \item{threads}{worker threads for the level simulations; 0 uses all cores. The results do not
    depend on it.}
  \item{output_dir}{\code{NULL} (no files) or a directory, created when missing, for the result
    files.}
  \item{trajectories}{\code{TRUE} keeps one row per year of every level simulation.}
  \item{progress}{show a progress bar (\pkg{cli}); on by default in interactive sessions.}
  \item{verbose}{print the library's console lines (\code{"Sim # ..."}).}
  \item{lever, values}{instead of a scenario type's sweep, a sweep of one regulation field
    (\code{\link{fennow_regulation_fields}()}, e.g. \code{"min_size_cm"}) over any values, e.g.
    \code{seq(30, 70, 5)}, measured against the unregulated lake; returns a
    \code{fennow_evaluation} as \code{\link{fennow_evaluate}()} does.}
  \item{profile}{\code{NULL}, or a species profile (\code{\link{fennow_profile}()},
    \code{\link{fennow_profile_read}()}) that takes the place of \code{species}; the result files
    are named from its name.}
}
\value{
An object of class \code{"fennow_sweep"}, a list with
\item{results}{the final output tables as one data frame, one row per scenario, repetition, level,
  variable and angler class: \code{scenario} and \code{repetition} (counted from 1), \code{level}
  (0 to 10, the lever's level), \code{variable} (the table label, e.g. \code{"Nd_lake"}; see
  \code{\link{fennow_variables}()}), \code{angler_class} (\code{"Generic"}, \code{"Class1"}, ...;
  \code{NA} for lake-level variables), \code{value}; then the level's management settings as in the
  result files (\code{Lic_Nha}, \code{Lic_cost}, \code{Bag_Limit}, \code{Prop_MSL}, \code{MSL_cm},
  \code{USL_cm}, \code{YOY_stock_density_Nha}, \code{NonYOY_stock_density_Nha},
  \code{Habitat_type}, \code{Exclude_stk}), the scenario's \code{lever} and its value at the level
  (\code{lever_value}), and the repeated setting (\code{axis}) with its value in the repetition
  (\code{axis_value}), \code{NA} without repetitions. \code{as.data.frame(x)} returns it.}
\item{trajectories}{with \code{trajectories = TRUE}: \code{scenario}, \code{repetition},
  \code{level}, \code{year} (1 to 150), \code{variable}, \code{angler_class}, \code{value};
  otherwise \code{NULL}.}
\item{indicators}{the reference indicators of each level: \code{scenario}, \code{repetition},
  \code{level}, \code{B0} and \code{E0} (biomass and egg production of the lake without anglers:
  the end of the burn-in, or for a lake without natural reproduction the same stocking without
  anglers), \code{B} and \code{E} in year 150, \code{B_B0} and \code{E_E0}.}
\item{axes}{the repeated setting of each scenario and repetition.}
\item{details}{the detail tables of each repetition (the lake's fish by age and length at the end
  of the last level simulation), one data frame per kind.}
\item{settings, engine_settings, plan, output_dir, files}{the sweep's settings as given and as sent
  to the engine, its plan, and the result files written (named by table label).}
}
\section{Errors}{
Every argument is checked before anything runs. An invalid one stops with a condition of class
\code{c("fennow_error", "error", "condition")} whose message names the argument and the values it
accepts; its fields \code{argument}, \code{value} and \code{accepted} say the same for programs. A
run that fails inside the library (a result file that cannot be written) stops with class
\code{"fennow_run_error"}, also a \code{"fennow_error"}. An interrupt (Ctrl-C) or an error in the
progress bar cancels the sweep before its next level simulation.
}
\seealso{
\code{\link{as.data.frame.fennow_sweep}}, \code{\link{plot.fennow_sweep}},
\code{\link{fennow_batch}}.
}
\examples{
x <- fennow_sweep("pike", scenario_type = 0, licences = 5, progress = FALSE)
x
results <- as.data.frame(x)
head(results[results$variable == "Nd_lake", c("lever", "lever_value", "value")])

# Errors name the argument and what it accepts.
tryCatch(fennow_sweep(species = "trout"), fennow_error = conditionMessage)
}
