test_that("invalid arguments stop with a fennow_error naming the argument and what it accepts", {
  cases <- list(
    list(list(species = "trout"), "species", "\"pike\""),
    list(list(species = 10), "species", "species code"),
    list(list(scenario_type = 8), "scenario_type", "0 to 7"),
    list(list(scenario_type = 1.5), "scenario_type", "0 to 7"),
    list(list(licences = -1), "licences", "0 or more"),
    list(list(licences = Inf), "licences", "finite"),
    list(list(licences = "5"), "licences", "finite"),
    list(list(stocking_interval = 6), "stocking_interval", "1 to 5"),
    list(list(habitat_productivity = 3), "habitat_productivity", "0.5, 0.75, 1, 2"),
    list(list(habitat_productivity = 2, habitat_capacity = 0.5), "habitat_capacity", "one habitat change"),
    list(list(growth = 0.7), "growth", "0.6, 0.8, 1, 1.2"),
    list(list(survival = 0.8), "survival", "0.5, 0.75, 0.9, 1"),
    list(list(angler_class = "class4"), "angler_class", "\"class3\""),
    list(list(class_mix = c(50, 50)), "class_mix", "a percentage 0 to 100 for each of"),
    list(list(class_mix = c(50, 30, 120)), "class_mix", "0 to 100"),
    list(list(class_mix = c(class1 = 50, class2 = 30, classx = 20)), "class_mix", "Class1"),
    list(list(threads = -1), "threads", "0 (all cores)"),
    list(list(trajectories = NA), "trajectories", "TRUE or FALSE"),
    list(list(progress = "yes"), "progress", "TRUE or FALSE"),
    list(list(output_dir = 3), "output_dir", "directory")
  )
  for (case in cases) {
    dir <- tempfile("never")
    args <- case[[1L]]
    if (is.null(args$output_dir)) args$output_dir <- dir
    err <- expect_error(do.call(fennow_sweep, args), class = "fennow_error")
    expect_identical(err$argument, case[[2L]])
    expect_match(conditionMessage(err), paste0("`", case[[2L]], "`"), fixed = TRUE)
    expect_match(conditionMessage(err), case[[3L]], fixed = TRUE)
    # Nothing ran: not even the output directory was made.
    expect_false(dir.exists(dir))
  }
})

test_that("a batch checks its grid and every row before any sweep runs", {
  dir <- tempfile("never")
  cases <- list(
    list(quote(fennow_batch(data.frame(specie = "pike"), output_dir = dir)), "unknown column"),
    list(quote(fennow_batch(data.frame(species = c("pike", "trout")), output_dir = dir)), "grid row 2"),
    list(quote(fennow_batch(data.frame(species = "pike"), species = "perch", output_dir = dir)), "not both"),
    list(quote(fennow_batch(data.frame(species = "pike"), licence = 2, output_dir = dir)), "not a setting"),
    list(quote(fennow_batch(data.frame(), output_dir = dir)), "one row per sweep")
  )
  for (case in cases) {
    expect_error(eval(case[[1L]]), case[[2L]], class = "fennow_error")
  }
  expect_false(dir.exists(dir))
})

test_that("charts reject variables and types the sweep does not have", {
  x <- pike_sweep()
  expect_error(autoplot(x, variable = "Nd_lakes"), class = "fennow_error")
  expect_error(autoplot(x, type = "pie"), class = "fennow_error")
  expect_error(autoplot(x, type = "tradeoff", variable = "Nd_lake"), class = "fennow_error")
  expect_error(as.data.frame(x, what = "trajectories"), class = "fennow_error")
})
