\docType{import}
\name{reexports}
\alias{reexports}
\alias{autoplot}
\title{Objects Exported from Other Packages}
\description{
These objects are imported from other packages. Follow the links to their documentation.
\describe{
  \item{ggplot2}{\code{\link[ggplot2]{autoplot}}}
}
}
\keyword{internal}
