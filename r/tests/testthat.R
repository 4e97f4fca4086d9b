library(testthat)
library(fennow)

test_check("fennow")
