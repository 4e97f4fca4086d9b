test_that("the sweep panels, the trade-off and a batch chart build", {
  x <- pike_sweep()
  charts <- list(
    autoplot(x, variable = "Harvest_D"),
    autoplot(x, variable = "WTP", angler_class = "generic"),
    autoplot(x, type = "tradeoff", variable = "Harvest_D", y = "WTP")
  )
  for (chart in charts) {
    expect_s3_class(chart, "ggplot")
    built <- ggplot2::ggplot_build(chart)
    # One panel per scenario of the sweep, every level drawn.
    expect_equal(nrow(built$layout$layout), if (is.null(chart$facet$params$facets)) 1L else nrow(x$plan))
    expect_gt(nrow(built$data[[1L]]), 0L)
  }
})

test_that("the trajectory chart draws every level of every scenario", {
  x <- pike_trajectory_sweep()
  skip_if(is.null(x$trajectories), "this build of the library keeps no trajectories")
  built <- ggplot2::ggplot_build(autoplot(x, type = "trajectory", variable = "Nd_lake"))
  expect_equal(nrow(built$layout$layout), nrow(x$plan))
  expect_equal(nrow(unique(built$data[[1L]][, c("PANEL", "group")])), nrow(x$plan) * 11L)
})

test_that("charts speak the catalogue's words and name repetitions by the repeated setting's values", {
  x <- pike_sweep()
  chart <- autoplot(x, variable = "WTP")
  expect_equal(chart$labels$y, "willingness to pay (100 money units per angler)")
  expect_equal(chart$facet$params$free, list(x = TRUE, y = TRUE))
  trade <- autoplot(x, type = "tradeoff", variable = "Harvest_D", y = "Nd_lake")
  expect_equal(nrow(ggplot2::ggplot_build(trade)$layout$layout), nrow(x$plan))
  expect_match(trade$labels$x, "^harvest \\(fish per ha\\)$")

  y <- fennow_sweep("pike", scenario_type = 4, progress = FALSE)
  chart <- autoplot(y, variable = "Nd_lake")
  expect_equal(chart$labels$colour, "minimum size limit (cm)")
  built <- ggplot2::ggplot_build(chart)
  expect_setequal(levels(built$plot$data$repeated), as.character(signif(unique(y$axes$axis_value), 4)))
})
