test_that("the catalogue lists 12 species and 8 scenario types from the library", {
  species <- fennow_species()
  expect_equal(nrow(species), 12L)
  expect_equal(species$key[1L], "pike")
  expect_equal(anyDuplicated(species$key), 0L)
  expect_setequal(species$code, c(1:9, 11:13))
  expect_equal(species$natural_reproduction, species$code < 10L)

  plan <- fennow_plan()
  expect_equal(sort(unique(plan$scenario_type)), 0:7)
  # A type's rows are its scenarios, and every scenario runs 11 levels per repetition.
  per_type <- split(plan, plan$scenario_type)
  for (type in per_type) {
    expect_equal(type$level_simulations[1L], nrow(type) * type$repetitions[1L] * 11L)
  }
  expect_equal(fennow_plan(0)$lever, fennow_levers()$name)
  expect_true(all(fennow_plan(0)$x_column %in% fennow_levers()$column_label))

  variables <- fennow_variables()
  expect_equal(anyDuplicated(variables$label), 0L)
  expect_true(all(c("Nd_lake", "Harvest_D", "WTP", "Net_Benefit") %in% variables$label))
  expect_true(variables$per_angler_class[variables$label == "WTP"])
  expect_false(variables$per_angler_class[variables$label == "Nd_lake"])
})

test_that("fennow_plan rejects scenario types the library does not have", {
  expect_error(fennow_plan(8), class = "fennow_error")
  expect_error(fennow_plan("zero"), class = "fennow_error")
})

test_that("every value the library lists for an index setting selects its own index", {
  arguments <- c(habitat_productivity = "habitat_dd_index", habitat_capacity = "habitat_slope_index",
                 growth = "growth_index", survival = "survival_index",
                 stocking_interval = "stocking_interval_index")
  for (argument in names(arguments)) {
    field <- arguments[[argument]]
    values <- setting_values(field)
    expect_gt(length(values), 1L)
    for (i in seq_along(values)) {
      s <- do.call(sweep_settings, stats::setNames(list(values[i]), argument))
      expect_identical(s$engine[[field]], i - 1L, info = paste(argument, values[i]))
      expect_equal(s$chosen[[argument]], values[i], info = argument)
    }
  }
  expect_length(setting_values("licence_density"), 0L)
})
