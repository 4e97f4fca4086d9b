test_that("invalid arguments stop with a fennow_error naming the argument and what it accepts", {
  blocked <- file.path(tempfile("file"), "below")
  cases <- list(
    list(list(species = "trout"), "species", "species is 'trout', accepted 1..9 or 11..13 (or pike,"),
    list(list(species = 10), "species", "species is 10, accepted 1..9 or 11..13"),
    list(list(scenario_type = 8), "scenario_type", "scenario_type is 8, accepted 0..7"),
    list(list(scenario_type = 1.5), "scenario_type", "scenario_type is 1.5, accepted 0..7"),
    list(list(licences = -1), "licences", "licences is -1, accepted 0, or 1e-09 to 1000"),
    list(list(licences = Inf), "licences", "licences is inf, accepted 0, or 1e-09 to 1000"),
    list(list(licences = 1e300), "licences", "licences is 1e+300, accepted 0, or 1e-09 to 1000"),
    list(list(licences = 5e-324), "licences", "licences is 5e-324, accepted 0, or 1e-09 to 1000"),
    list(list(stocking_interval = 6), "stocking_interval", "stocking_interval is 6, accepted 1, 2, 3, 4 or 5"),
    list(list(habitat_productivity = 3), "habitat_productivity", "accepted 0.5, 0.75, 1 or 2"),
    list(list(habitat_productivity = 2, habitat_capacity = 0.5), "habitat_capacity",
         "habitat_capacity = 0.5: habitat_slope_index is 0, accepted 2 (no change) while habitat_dd_index is not 2 (one habitat change at a time)"),
    list(list(growth = 0.7), "growth", "growth is 0.7, accepted 0.6, 0.8, 1 or 1.2"),
    list(list(survival = 0.8), "survival", "accepted 0.5, 0.75, 0.9 or 1"),
    list(list(angler_class = "class4"), "angler_class", "(or generic, class1, class2 or class3)"),
    list(list(class_mix = c(50, 50)), "class_mix", "class_mix is '50,50', accepted"),
    list(list(class_mix = c(50, 30, 120)), "class_mix", "three whole numbers, each 0..100"),
    list(list(class_mix = c(class1 = 50, class2 = 30, classx = 20)), "class_mix", "three whole numbers"),
    list(list(threads = -1), "threads", "threads is -1, accepted 0 (all cores) or more"),
    list(list(trajectories = NA), "trajectories", "trajectories is 'NA', accepted 0 or 1"),
    list(list(progress = "yes"), "progress", "TRUE or FALSE"),
    list(list(output_dir = 3), "output_dir", "directory"),
    # A directory below a file cannot be made.
    list(list(output_dir = blocked), "output_dir",
         paste0("invalid `output_dir` = \"", blocked, "\" (the directory cannot be created)"),
         prepare = function() file.create(dirname(blocked)))
  )
  for (case in cases) {
    dir <- tempfile("never")
    args <- case[[1L]]
    if (is.null(args$output_dir)) args$output_dir <- dir
    if (!is.null(case$prepare)) case$prepare()
    err <- expect_error(do.call(fennow_sweep, args), class = "fennow_error")
    expect_identical(err$argument, case[[2L]])
    expect_match(conditionMessage(err), case[[3L]], fixed = TRUE)
    # Nothing ran: not even the output directory was made.
    expect_false(dir.exists(dir))
  }
})

test_that("regulations, grids and ensembles name the argument of a setting they refuse", {
  cases <- list(
    quote(fennow_evaluate(data.frame(name = "a", bag = 2), licences = 1e300, progress = FALSE)),
    quote(fennow_grid(list(bag = 1:2), licences = 1e300, progress = FALSE)),
    quote(fennow_sweep(lever = "bag", values = 1:2, licences = 1e300, progress = FALSE))
  )
  for (case in cases) {
    err <- expect_error(eval(case), class = "fennow_error")
    expect_identical(err$argument, "licences")
    expect_match(conditionMessage(err), "licences is 1e+300, accepted", fixed = TRUE)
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
      # The library's sentence, naming the argument given for its setting.
      message <- conditionMessage(err)
      expect_true(startsWith(message, err$argument), info = paste(fields[1L], message))
      expect_true(endsWith(message, sub("^[^ ]+", "", fields[2L])), info = paste(fields[1L], message))
    }
  }
  expect_gte(tried, 15L)
})
