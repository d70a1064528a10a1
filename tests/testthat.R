library(testthat)
library(quorvik)

test_check("quorvik")
