# Ensembles from R: one draw without spread gives the evaluation's numbers, the same seed the same
# bits on one thread and four, the probabilities the share of the draws, a broken description refused.

regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50), max_size_cm = c(NA, 80), bag = c(3, 3))
uncertainty <- paste0('{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},',
                      ' "angling.catchability": {"dist": "lognormal", "cv": 0.2},',
                      ' "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}')

test_that("one draw without spread is the evaluation", {
  zero <- '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0}, "recruitment": {"sd": 0}}'
  ensemble <- fennow_ensemble(regulations, uncertainty = zero, draws = 1, progress = FALSE)
  evaluation <- fennow_evaluate(regulations, progress = FALSE)$results
  medians <- ensemble$summary[ensemble$summary$statistic == "q50", ]
  for (v in c("Harvest_D", "Effort", "Welfare", "B_B0", "E_E0")) {
    expect_identical(medians[[v]], evaluation[[v]])
    expect_identical(ensemble$central[[v]], evaluation[[v]])
  }
})

test_that("the same seed gives the same bits at any thread count, the probabilities the draws' share", {
  one <- fennow_ensemble(regulations, uncertainty = uncertainty, draws = 12, seed = 3, threads = 1,
                         targets = "B_B0 >= 0.3", progress = FALSE)
  four <- fennow_ensemble(regulations, uncertainty = uncertainty, draws = 12, seed = 3, threads = 4,
                          targets = "B_B0 >= 0.3", progress = FALSE)
  expect_identical(one$draws, four$draws)
  expect_identical(one$summary, four$summary)
  d <- one$draws[one$draws$counts, ]
  share <- vapply(regulations$name, function(n) mean(d$B_B0[d$name == n] >= 0.3), 0)
  expect_identical(one$probabilities$probability, unname(share))
  # Common random numbers: draw i has the same drawn growth for every regulation.
  g <- one$draws[["biology.growthIncrement"]]
  expect_identical(g[one$draws$name == "today"], g[one$draws$name == "slot"])
  expect_gt(length(unique(g)), 1L)
  expect_s3_class(autoplot(one), "ggplot")
})

test_that("a broken description or target is refused naming the field", {
  expect_error(fennow_ensemble(regulations, uncertainty = '{"biology.growthIncrement": {"dist": "lognormal", "cv": -1}}',
                               progress = FALSE), "growthIncrement", class = "fennow_error")
  expect_error(fennow_ensemble(regulations, uncertainty = uncertainty, draws = 2, targets = "Nothing >= 1",
                               progress = FALSE), "Nothing", class = "fennow_error")
})
