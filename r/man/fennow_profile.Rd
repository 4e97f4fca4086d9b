\name{fennow_profile}
\alias{fennow_profile}
\alias{fennow_profile_read}
\alias{fennow_profile_write}
\alias{print.fennow_profile}
\title{Species Profiles}
\description{
A species profile holds every number the model reads about a species and its fishery: the
biology, the stocking record, the angling constants, the anglers' preference coefficients, whether
the species reproduces in the lake and whether mature fish leave it, and a natural-mortality
multiplier. \code{fennow_profile()} gives a built-in species as a profile; change its
\code{values} and run it with \code{fennow_sweep(profile = p)}. A built-in species run as its
profile gives the results of the species code bit for bit.
}
\usage{
fennow_profile(species = "pike")
fennow_profile_read(path)
fennow_profile_write(profile, path, format = c("json", "csv"))
\method{print}{fennow_profile}(x, ...)
}
\arguments{
  \item{species}{a species key (\code{"pike"}, \code{"eel-stocked"}, ...) or code.}
  \item{path}{a profile file, JSON or CSV.}
  \item{profile, x}{a \code{fennow_profile}.}
  \item{format}{\code{"json"} (the canonical form) or \code{"csv"} (rows of
    section, field, value, unit and meaning that a spreadsheet opens).}
  \item{...}{not used.}
}
\value{
\code{fennow_profile()} and \code{fennow_profile_read()}: a list of class \code{fennow_profile}
with \code{name} (it names the result files), \code{based_on}, \code{preference} (the anglers'
preference record, \code{""} for rows of its own) and \code{values}, a named vector of every
field. \code{fennow_profile_write()}: \code{path}, invisibly. A file that cannot be read as a
profile, or a value outside its accepted range, gives an error naming the field.
}
\examples{
p <- fennow_profile("pike")
p$name <- "Lake Vaara pike"
p$values[["growthIncrement"]] <- 21.5
p$values[["catchability"]] <- 0.014
path <- tempfile(fileext = ".json")
fennow_profile_write(p, path)
identical(fennow_profile_read(path)$values, p$values)
}
