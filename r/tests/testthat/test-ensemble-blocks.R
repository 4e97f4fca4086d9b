# Catchability barely fits its truncation, so some draws are left out; recruitment deviations make
# every draw differ.
blocks_uncertainty <- paste0(
  '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},',
  ' "angling.catchability": {"dist": "normal", "cv": 0.2, "lower": 0.02, "upper": 0.02001},',
  ' "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}'
)
blocks_regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50), max_size_cm = c(NA, 80),
                                 bag = c(3, 3))

test_that("draws spread over a future plan in blocks give the ensemble of one run", {
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  run <- function(...) {
    fennow_ensemble(blocks_regulations, uncertainty = blocks_uncertainty, draws = 10, seed = 3,
                    targets = "B_B0 >= 0.4", progress = FALSE, ...)
  }
  one <- run()
  expect_gt(length(one$problems), 0L)
  levers <- function(...) run(levers = list(min_size_cm = c(40, 60)), ...)
  one_lever <- levers()

  expect_identical(run(chunk_size = 4), one)
  future::plan(future::multisession, workers = 2)
  for (chunk_size in list(NULL, 1, 3)) {
    expect_identical(run(chunk_size = chunk_size), one, label = paste("chunk_size", chunk_size))
  }
  expect_identical(levers(), one_lever)

  # A description the library refuses is refused as one run refuses it, not once per block.
  bad <- '{"biology.growthIncrement": {"dist": "lognormal"}}'
  error <- tryCatch(fennow_ensemble(blocks_regulations, uncertainty = bad, draws = 4, progress = FALSE),
                    fennow_run_error = function(e) e)
  expect_match(conditionMessage(error), "^the ensemble did not run: uncertainty.biology.growthIncrement needs cv")
})

test_that("blocks carry seconds of work but no more than a share per worker", {
  expect_identical(ensemble_blocks(48, 3, 2, NULL)$draws, c(24L, 24L))
  expect_identical(ensemble_blocks(2000, 4, Inf, NULL)$draws, c(500L, 500L, 500L, 500L))
  expect_identical(ensemble_blocks(10, 3, Inf, 4), data.frame(first = c(1L, 5L, 9L), draws = c(4L, 4L, 2L)))
  expect_identical(ensemble_blocks(3, 3, 8, NULL)$draws, c(1L, 1L, 1L))
  expect_error(fennow_ensemble(blocks_regulations, chunk_size = 0), class = "fennow_error")
})
