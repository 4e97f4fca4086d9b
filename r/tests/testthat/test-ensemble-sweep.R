no_spread <- '{"biology.growthIncrement": {"dist": "lognormal", "cv": 0}, "recruitment": {"sd": 0}}'
spread <- paste0('{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1}, ',
                 '"recruitment": {"sd": 0.3, "autocorrelation": 0.5}}')

test_that("a one-draw sweep ensemble without spread is the sweep, bit for bit, also of a profile", {
  profile <- fennow_profile("zander")
  sweep <- fennow_sweep(scenario_type = 1, profile = profile, progress = FALSE)
  ensemble <- fennow_ensemble(scenario_type = 1, profile = profile, uncertainty = no_spread, draws = 1,
                              progress = FALSE)
  expect_identical(ensemble$kind, "sweep")
  expect_identical(nrow(ensemble$central), fennow_plan(1)$level_simulations[1L])
  medians <- ensemble$summary[ensemble$summary$statistic == "q50", ]
  for (v in c("BiomassD", "Harvest_D", "Effort", "Nd_lake")) {
    r <- sweep$results[sweep$results$variable == v, ]
    key <- paste(r$scenario, r$repetition, r$level)
    expected <- r$value[match(paste(ensemble$central$scenario, ensemble$central$repetition, ensemble$central$level), key)]
    expect_identical(ensemble$central[[v]], expected, label = v)
    expect_identical(medians[[v]], expected, label = v)
    expect_identical(ensemble$draws[[v]], expected, label = v)
  }
})

test_that("a sweep's ensemble keeps a level's trajectory, converges to its summary and draws bands", {
  e <- fennow_ensemble(scenario_type = 0, uncertainty = spread, draws = 6, seed = 2, trajectory = c(1, 1, 5),
                       targets = "B_B0 >= 0.4", progress = FALSE)
  t <- e$trajectory
  expect_identical(nrow(t), 150L * 9L)
  expect_identical(unique(t$name), "scenario 0, repetition 0, level 5")
  low <- t$BiomassD[t$statistic == "q05"]
  high <- t$BiomassD[t$statistic == "q95"]
  expect_true(all(low <= high) && any(low < high))
  # The last row of the convergence view is the summary of all the draws.
  c <- fennow_convergence(e, name = "scenario 0, repetition 0, level 5", variables = c("B_B0", "WTP"))
  expect_identical(sort(unique(c$variable)), c("B_B0", "WTPGeneric"))
  expect_identical(max(c$n), 6)
  last <- c[c$n == 6 & c$variable == "B_B0", ]
  s <- e$summary[e$summary$name == "scenario 0, repetition 0, level 5", ]
  expect_identical(last$q50, s$B_B0[s$statistic == "q50"])
  expect_identical(last$mean, s$B_B0[s$statistic == "mean"])
  # A probability per level, the share of the draws meeting the target.
  p <- e$probabilities
  expect_identical(nrow(p), nrow(e$central))
  d <- e$draws[e$draws$counts & e$draws$name == p$name[30], ]
  expect_identical(p$probability[30], mean(d$B_B0 >= 0.4))
  for (plot in list(autoplot(e), autoplot(e, view = "trajectory"), autoplot(c))) expect_s3_class(plot, "ggplot")
})

test_that("a sweep's ensemble refuses regulations beside it and a level outside the sweep", {
  expect_error(fennow_ensemble(data.frame(name = "a", bag = 2), scenario_type = 0, progress = FALSE),
               "scenario_type", class = "fennow_error")
  expect_error(fennow_ensemble(scenario_type = 0, trajectory = c(7, 1, 0), progress = FALSE), "trajectory",
               class = "fennow_error")
  expect_error(fennow_ensemble(scenario_type = 9, progress = FALSE), "scenario_type", class = "fennow_error")
})
