test_that("a batch on two workers equals the sequential batch and the rows run one by one", {
  grid <- data.frame(species = c("pike", "perch"), licences = c(5, 2.5), stringsAsFactors = FALSE)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  sequential <- fennow_batch(grid, progress = FALSE)

  one_by_one <- list(pike_sweep(), fennow_sweep("perch", licences = 2.5, progress = FALSE))
  for (i in seq_along(one_by_one)) {
    expect_identical(sequential$sweeps[[i]]$results, one_by_one[[i]]$results)
  }

  future::plan(future::multisession, workers = 2)
  parallel <- fennow_batch(grid, progress = FALSE)
  expect_identical(as.data.frame(parallel), as.data.frame(sequential))

  # The bound data frame carries the grid's columns next to each sweep's rows.
  frame <- as.data.frame(sequential)
  expect_identical(names(frame)[1:3], c("sweep", "species", "licences"))
  expect_identical(frame[frame$sweep == 2L, -(1:3)], one_by_one[[2L]]$results, ignore_attr = TRUE)
  expect_true(all(frame$species[frame$sweep == 2L] == "perch"))
})
