\name{fennow-package}
\alias{fennow-package}
\alias{fennow}
\docType{package}
\title{Management Sweeps of a Recreational Lake Fishery}
\description{
FennowModel simulates a recreational fishery in one lake: one fish species, wild and stocked fish by
age and length, and up to three groups of anglers. A sweep moves one management lever (minimum or
upper size limit, bag limit, stocking of fry, fingerlings or adults) through eleven levels, each a
150-year simulation, and reports density, biomass, catch, harvest, angler welfare, willingness to
pay, stocking cost and net benefit per level.

\itemize{
  \item \code{\link{fennow_species}}, \code{\link{fennow_variables}}, \code{\link{fennow_plan}},
    \code{\link{fennow_levers}}: what the library knows, as data frames.
  \item \code{\link{fennow_sweep}}: one sweep, returned as tidy data frames
    (\code{\link[=as.data.frame.fennow_sweep]{as.data.frame}}) with
    \code{\link[=plot.fennow_sweep]{plot}} and \code{summary} methods.
  \item \code{\link{fennow_batch}}: a grid of sweeps on any \pkg{future} backend.
}

The package compiles the library's C++ sources itself, without fast math and without contraction
of floating-point operations into fused multiply-adds, so its numbers equal those of the C++
library bit for bit. Invalid arguments stop with a condition of class \code{"fennow_error"}
before anything runs.
}
\keyword{package}
