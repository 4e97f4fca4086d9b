test_that("a built-in species run as its profile gives the results of its species code", {
  for (species in c("perch", "rainbow-stocked")) {
    by_code <- fennow_sweep(species, scenario_type = 3, progress = FALSE)
    by_profile <- fennow_sweep(scenario_type = 3, progress = FALSE, profile = fennow_profile(species))
    expect_identical(by_profile$results, by_code$results)
  }
})

test_that("profiles written and read back are the same, JSON and CSV, and name the result files", {
  p <- fennow_profile("pike")
  p$name <- "Lake Vaara pike"
  p$values[["growthIncrement"]] <- 21.5
  p$values[["matSlope"]] <- 0
  p$values[["matIntercept"]] <- 42
  p$values[["catchability"]] <- 0.014
  p$values[["costCoef"]] <- 0.012
  for (format in c("json", "csv")) {
    path <- tempfile(fileext = paste0(".", format))
    fennow_profile_write(p, path, format)
    expect_identical(fennow_profile_read(path), p)
  }
  dir <- tempfile()
  changed <- fennow_sweep(progress = FALSE, profile = p, output_dir = dir)
  expect_true(file.exists(file.path(dir, "Lake_Vaara_pike_final_output_Harvest_D_Harv_regsvar0lic5.txt")))
  expect_false(identical(changed$results, fennow_sweep(progress = FALSE)$results))
  expect_output(print(p), "growthIncrement +21.5 +cm per year")
})

test_that("a broken profile is refused with a sentence naming the field", {
  path <- tempfile(fileext = ".json")
  writeLines('{"format": "fennow-profile/1", "based_on": "Pike", "biology": {"maxAge": 25}}', path)
  expect_error(fennow_profile_read(path), "biology.maxAge is 25, accepted a whole number 1 to 20")
  p <- fennow_profile("pike")
  p$values[["maxAge"]] <- 2.5
  expect_error(fennow_profile_write(p, tempfile()), "biology.maxAge is 2.5")
})
