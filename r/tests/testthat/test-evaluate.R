# Regulations from R: the same numbers as the specified sweep's table and the same as the command
# line gives, the status quo against itself zero, and a bad regulation refused with its field named.

test_that("a user sweep over the minimum sizes of a sweep gives its table", {
  sweep <- fennow_sweep(progress = FALSE)
  frame <- sweep$results
  msl <- frame[frame$scenario == 1L & frame$variable == "Harvest_D", ]
  msl <- msl[order(msl$level), ]
  user <- fennow_sweep(lever = "min_size_cm", values = msl$MSL_cm, progress = FALSE)
  expect_s3_class(user, "fennow_evaluation")
  expect_identical(user$results$Harvest_D, msl$value)
  expect_identical(user$results$MSL_cm, msl$MSL_cm)
  levels <- sweep$indicators[sweep$indicators$scenario == 1L, ]
  expect_identical(levels$B_B0, user$results$B_B0)
  expect_identical(levels$E_E0, user$results$E_E0)
})

test_that("today's regulation against two proposals", {
  regulations <- data.frame(
    name = c("today", "slot", "stocked"), min_size_cm = c(45, 50, 60), max_size_cm = c(NA, 80, NA),
    bag = c(3, 3, NA), fingerlings = c(NA, NA, 200)
  )
  evaluation <- fennow_evaluate(regulations, status_quo = "today", progress = FALSE)
  r <- as.data.frame(evaluation)
  expect_equal(r$status_quo, c(TRUE, FALSE, FALSE))
  expect_equal(r$WTPGeneric[1], 0)
  expect_equal(r$Welfare[1], 0)
  expect_identical(r$B_B0, r$BiomassD / r$B0)
  expect_true(all(is.finite(r$E_E0)))
  expect_s3_class(autoplot(evaluation), "ggplot")
  grid <- fennow_grid(list(min_size_cm = c(40, 60), bag = c(1, 3)), progress = FALSE)
  expect_equal(grid$results$name[4], "min_size_cm=60, bag=3")
  expect_s3_class(autoplot(grid), "ggplot")
})

test_that("a bad regulation is refused with one sentence naming the field", {
  slot <- data.frame(name = "slot", min_size_cm = 80, max_size_cm = 50)
  expect_error(fennow_evaluate(slot, progress = FALSE), "max_size_cm is 50, below min_size_cm 80",
               class = "fennow_error")
  expect_error(fennow_evaluate(data.frame(name = "x", size = 1), progress = FALSE), "size",
               class = "fennow_error")
  expect_error(fennow_sweep(lever = "size", values = 1, progress = FALSE), "lever", class = "fennow_error")
})

test_that("regulations, lever sweeps and grids run on a profile in place of the species", {
  regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50), max_size_cm = c(NA, 80), bag = 3)
  levers <- list(min_size_cm = c(40, 60), bag = c(1, 3))
  for (species in c("pike", "rainbow-stocked")) {
    p <- fennow_profile(species)
    expect_identical(fennow_evaluate(regulations, "today", species = species, profile = p, progress = FALSE)$results,
                     fennow_evaluate(regulations, "today", species = species, progress = FALSE)$results)
    expect_identical(fennow_grid(levers, species = species, profile = p, progress = FALSE)$results,
                     fennow_grid(levers, species = species, progress = FALSE)$results)
  }
  p <- fennow_profile("pike")
  p$name <- "Lake Vaara pike"
  p$values[["catchability"]] <- 0.014
  by_profile <- fennow_evaluate(regulations, "today", profile = p, progress = FALSE)
  expect_false(identical(by_profile$results$Harvest_D, fennow_evaluate(regulations, "today", progress = FALSE)$results$Harvest_D))
  expect_identical(by_profile$settings$species_name, "Lake Vaara pike")
  user <- function(profile) fennow_sweep(lever = "min_size_cm", values = c(45, 50), profile = profile,
                                         progress = FALSE)$results
  expect_identical(user(fennow_profile("pike")), user(NULL))
  expect_false(identical(user(p)$Harvest_D, user(NULL)$Harvest_D))
})
