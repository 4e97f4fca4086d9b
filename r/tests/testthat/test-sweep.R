test_that("a Pike type-0 sweep's data frame equals the result files the engine wrote, value for value", {
  x <- pike_sweep()
  results <- as.data.frame(x)
  settings_labels <- fennow:::settings_columns()$label
  expect_true(all(settings_labels %in% names(results)))

  table_label <- paste0(results$variable, ifelse(is.na(results$angler_class), "", results$angler_class))
  expect_setequal(names(x$files), unique(table_label))
  for (label in names(x$files)) {
    rows <- read_result_rows(x$files[[label]])
    expect_length(rows, nrow(x$plan) * 11L)
    mine <- results[table_label == label, , drop = FALSE]
    line <- (mine$scenario - 1L) * 11L + mine$level + 1L
    field <- function(column) {
      text <- vapply(seq_along(line), function(i) rows[[line[i]]][column[i]], "")
      sub("^-nan$", "nan", text)
    }
    # Fields 1-10 are the settings columns, 11 the repetition cell, then one value per repetition.
    # A missing value of the frame is the file's stand-in: -1 for stocked fish where nothing is
    # stocked, twice the maximum length (240 cm) for no upper size limit.
    expect_identical(as_written(mine$value, missing = "-1"), field(11L + mine$repetition), label = label)
    for (j in seq_along(settings_labels)) {
      expect_identical(as_written(mine[[settings_labels[j]]], missing = "240"), field(rep(j, nrow(mine))),
                       label = paste(label, settings_labels[j]))
    }
  }
})

test_that("the result files equal the C++ library's golden files byte for byte", {
  golden <- test_path("golden", "pike_type0.tar.gz")
  skip_if_not(file.exists(golden), "the golden result files were not copied into the package")
  dir <- tempfile("golden")
  utils::untar(golden, exdir = dir)
  expected <- list.files(file.path(dir, "pike_type0"), full.names = TRUE)
  x <- pike_sweep()
  expect_true(all(basename(expected) %in% list.files(x$output_dir)))
  for (path in expected) {
    written <- file.path(x$output_dir, basename(path))
    if (!file.exists(written)) next
    expect_identical(readBin(written, "raw", file.size(written)), readBin(path, "raw", file.size(path)),
                     label = basename(path))
  }
})

test_that("the data frame has one row per scenario, repetition, level, variable and angler class", {
  x <- fennow_sweep("perch", scenario_type = 1, class_mix = c(class3 = 20, class1 = 50, class2 = 30),
                    progress = FALSE)
  results <- as.data.frame(x)
  plan <- fennow_plan(1)
  variables <- fennow_variables()
  per_class <- sum(variables$per_angler_class)
  lake <- nrow(variables) - per_class
  expect_equal(nrow(results), nrow(plan) * plan$repetitions[1L] * 11L * (lake + 3L * per_class))
  expect_setequal(unique(stats::na.omit(results$angler_class)), c("Class1", "Class2", "Class3"))
  expect_true(all(is.na(results$angler_class[results$variable == "Nd_lake"])))
  expect_equal(x$engine_settings$class_percent, c(50L, 30L, 20L))
  # The repetitions vary the scenario's axis; the levels vary its lever.
  axes <- unique(results[, c("scenario", "axis")])
  expect_equal(axes$axis[order(axes$scenario)], plan$axis)
  one <- results[results$variable == "Nd_lake" & results$scenario == 1L, ]
  expect_equal(length(unique(one$axis_value)), plan$repetitions[1L])
  expect_equal(one$lever_value, one[[plan$x_column[1L]]])
  expect_equal(sort(unique(one$level)), 0:10)
})

test_that("progress runs from 0 to all levels, and an error in it stops the sweep cleanly", {
  seen <- integer()
  settings <- fennow:::sweep_settings(scenario_type = 0)
  fennow:::run_sweep(settings, NULL, function(done, total) seen <<- c(seen, done, total))
  pairs <- matrix(seen, ncol = 2L, byrow = TRUE)
  total <- fennow_plan(0)$level_simulations[1L]
  expect_equal(pairs[1L, ], c(0L, total))
  expect_equal(pairs[nrow(pairs), ], c(total, total))
  expect_false(is.unsorted(pairs[, 1L]))

  # The error reaches the caller as it was raised, the run stops at once, and the next run is whole.
  last <- 0L
  expect_error(
    fennow:::run_sweep(settings, NULL, function(done, total) {
      last <<- done
      if (done >= 2L) stop("stop here")
    }),
    "stop here"
  )
  expect_equal(last, 2L)
  expect_identical(fennow:::run_sweep(settings, NULL)$results, pike_sweep()$results)
})

test_that("the detail frames hold each repetition's detail file row for row", {
  dir <- file.path(tempdir(), "pike-type1")
  x <- fennow_sweep("pike", scenario_type = 1, output_dir = dir, progress = FALSE)
  expect_length(x$details, 4L)
  for (kind in names(x$details)) {
    frame <- x$details[[kind]]
    expect_identical(sort(unique(frame$repetition)), 1:3, label = kind)
    for (r in 1:3) {
      path <- list.files(dir, paste0("_", kind, "_.*_line", r - 1L, "[.]txt$"), full.names = TRUE)
      expect_length(path, 1L)
      header <- strsplit(readLines(path, n = 1L), ",", fixed = TRUE)[[1L]]
      rows <- read_result_rows(path)
      mine <- frame[frame$repetition == r, , drop = FALSE]
      expect_identical(nrow(mine), length(rows), label = paste(kind, r))
      # The file spells the species and the stock as words; every other column is a number of the frame.
      for (column in setdiff(intersect(header, names(mine)), c("species", "stock_ID"))) {
        at <- match(column, header)
        written <- sub("^-nan$", "nan", vapply(rows, function(fields) fields[at], ""))
        expect_identical(as_written(mine[[column]]), written, label = paste(kind, r, column))
      }
    }
  }
})

test_that("trajectories end in the final tables' values", {
  x <- pike_trajectory_sweep()
  skip_if(is.null(x$trajectories), "this build of the library keeps no trajectories")
  traj <- as.data.frame(x, what = "trajectories")
  expect_equal(sort(unique(traj$year)), 1:150)
  last <- traj[traj$year == 150, ]
  key <- c("scenario", "repetition", "level", "variable", "angler_class")
  both <- merge(last, as.data.frame(x), by = key, suffixes = c("_year150", "_table"))
  expect_gt(nrow(both), 0L)
  expect_identical(both$value_year150, both$value_table)
})

test_that("the result files' stand-ins are missing values in the frame, and stay in the files", {
  x <- pike_sweep()
  r <- as.data.frame(x)
  nothing <- r$YOY_stock_density_Nha == 0 & r$NonYOY_stock_density_Nha == 0
  stocked <- r$variable %in% c("Density_stocked", "Bd_stocked", "aveL_stk")
  missing <- is.na(r$value) & !is.nan(r$value)
  expect_gt(sum(missing & stocked), 0L)
  expect_true(all(nothing[missing & stocked]))
  expect_false(any(r$value == -1, na.rm = TRUE))
  expect_true(all(is.na(r$USL_cm[r$lever != "USL"])))
  expect_false(anyNA(r$USL_cm[r$lever == "USL"]))
  rows <- read_result_rows(x$files[["Density_stocked"]])
  expect_true(any(vapply(rows, function(f) "-1" %in% f[-(1:11)], NA)))
})
