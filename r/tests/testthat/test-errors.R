test_that("invalid arguments stop with a fennow_error naming the argument and what it accepts", {
  cases <- list(
    list(list(species = "trout"), "species", "species is 'trout', accepted 1..9 or 11..13 (or pike,"),
    list(list(species = 10), "species", "species is 10, accepted 1..9 or 11..13"),
    list(list(scenario_type = 8), "scenario_type", "scenario_type is 8, accepted 0..7"),
    list(list(scenario_type = 1.5), "scenario_type", "scenario_type is 1.5, accepted 0..7"),
    list(list(licences = -1), "licences", "licence_density is -1, accepted 0, or 1e-09 to 1000"),
    list(list(licences = Inf), "licences", "licence_density is inf, accepted 0, or 1e-09 to 1000"),
    list(list(stocking_interval = 6), "stocking_interval", "stocking_interval is 6, accepted 1, 2, 3, 4 or 5"),
    list(list(habitat_productivity = 3), "habitat_productivity", "accepted 0.5, 0.75, 1 or 2"),
    list(list(habitat_productivity = 2, habitat_capacity = 0.5), "habitat_capacity", "one habitat change"),
    list(list(growth = 0.7), "growth", "growth is 0.7, accepted 0.6, 0.8, 1 or 1.2"),
    list(list(survival = 0.8), "survival", "accepted 0.5, 0.75, 0.9 or 1"),
    list(list(angler_class = "class4"), "angler_class", "(or generic, class1, class2 or class3)"),
    list(list(class_mix = c(50, 50)), "class_mix", "class_mix is '50,50', accepted"),
    list(list(class_mix = c(50, 30, 120)), "class_mix", "three whole numbers, each 0..100"),
    list(list(class_mix = c(class1 = 50, class2 = 30, classx = 20)), "class_mix", "three whole numbers"),
    list(list(threads = -1), "threads", "threads is -1, accepted 0 (all cores) or more"),
    list(list(trajectories = NA), "trajectories", "trajectories is 'NA', accepted 0 or 1"),
    list(list(progress = "yes"), "progress", "TRUE or FALSE"),
    list(list(output_dir = 3), "output_dir", "directory")
  )
  for (case in cases) {
    dir <- tempfile("never")
    args <- case[[1L]]
    if (is.null(args$output_dir)) args$output_dir <- dir
    err <- expect_error(do.call(fennow_sweep, args), class = "fennow_error")
    expect_identical(err$argument, case[[2L]])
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

test_that("the settings of the verdict table that are arguments get the library's verdict and sentence", {
  table <- test_path("setting_verdicts.tsv")
  skip_if_not(file.exists(table), "the verdict table is copied in by tools/dev.sh r-build")
  lines <- readLines(table)
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
  arguments <- setdiff(names(formals(sweep_settings)), c("where", "call"))
  tried <- 0L
  for (line in lines) {
    fields <- strsplit(line, "\t", fixed = TRUE)[[1L]]
    pairs <- strsplit(strsplit(fields[1L], " & ", fixed = TRUE)[[1L]], "=", fixed = TRUE)
    names <- vapply(pairs, `[[`, "", 1L)
    if (!all(names %in% arguments)) next
    # A value as R code gives it: numbers (several for a class mix) or else the text.
    values <- lapply(pairs, function(pair) {
      numbers <- suppressWarnings(as.numeric(strsplit(pair[[2L]], ",", fixed = TRUE)[[1L]]))
      if (anyNA(numbers)) pair[[2L]] else numbers
    })
    names(values) <- names
    tried <- tried + 1L
    if (fields[2L] == "accepted") {
      expect_no_error(do.call(sweep_settings, values))
    } else {
      err <- expect_error(do.call(sweep_settings, values), class = "fennow_error")
      expect_identical(conditionMessage(err), fields[2L], info = fields[1L])
    }
  }
  expect_gte(tried, 15L)
})
