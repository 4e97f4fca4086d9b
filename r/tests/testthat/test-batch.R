test_that("a batch equals the rows run one by one whatever the plan and the chunks", {
  grid <- data.frame(species = c("pike", "perch", "carp"), licences = c(5, 2.5, 7), stringsAsFactors = FALSE)
  old <- future::plan(future::sequential)
  on.exit(future::plan(old), add = TRUE)
  sequential <- fennow_batch(grid, progress = FALSE)

  one_by_one <- list(pike_sweep(), fennow_sweep("perch", licences = 2.5, progress = FALSE),
                     fennow_sweep("carp", licences = 7, progress = FALSE))
  for (i in seq_along(one_by_one)) {
    expect_identical(sequential$sweeps[[i]]$results, one_by_one[[i]]$results)
    expect_identical(sequential$sweeps[[i]]$details, one_by_one[[i]]$details)
  }

  future::plan(future::multisession, workers = 2)
  for (chunk_size in list(NULL, 1, 2, 5)) {
    parallel <- fennow_batch(grid, chunk_size = chunk_size, progress = FALSE)
    expect_identical(as.data.frame(parallel), as.data.frame(sequential), label = paste("chunk_size", chunk_size))
  }

  # The bound data frame carries the grid's columns next to each sweep's rows.
  frame <- as.data.frame(sequential)
  expect_identical(names(frame)[1:3], c("sweep", "species", "licences"))
  expect_identical(frame[frame$sweep == 2L, -(1:3)], one_by_one[[2L]]$results, ignore_attr = TRUE)
  expect_true(all(frame$species[frame$sweep == 2L] == "perch"))
})

test_that("chunks carry seconds of work but no more than a share per worker", {
  type0 <- rep(66L, 100L)
  expect_identical(batch_chunks(type0, 1, NULL), list(seq_len(100L)))
  expect_identical(lengths(batch_chunks(type0, Inf, NULL)), c(rep(31L, 3L), 7L))
  expect_identical(lengths(batch_chunks(type0, 8, NULL)), c(rep(13L, 7L), 9L))
  expect_identical(lengths(batch_chunks(type0[1:3], 8, NULL)), c(1L, 1L, 1L))
  expect_identical(lengths(batch_chunks(type0, Inf, 40)), c(40L, 40L, 20L))
  expect_error(fennow_batch(data.frame(licences = 5), chunk_size = 0), class = "fennow_error")
})

test_that("a failing row is named with its settings, the others' results are kept and written", {
  out <- withr::local_tempdir()
  grid <- data.frame(species = c("pike", "perch", "pike"), licences = c(5, 2.5, 3), stringsAsFactors = FALSE)
  # A directory in the place of one of row 2's result files: its set cannot be put in place.
  alone <- fennow_sweep("perch", licences = 2.5, output_dir = file.path(out, "alone"), progress = FALSE)
  dir.create(file.path(out, "batch", "sweep2", basename(alone$files[["Nd_lake"]]), "in-the-way"), recursive = TRUE)

  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old), add = TRUE)
  error <- tryCatch(fennow_batch(grid, output_dir = file.path(out, "batch"), chunk_size = 1, progress = FALSE),
                    fennow_batch_error = function(e) e)
  expect_s3_class(error, "fennow_batch_error")
  expect_match(conditionMessage(error), "grid row 2 (species = \"perch\", licences = 2.5): the sweep did not run",
               fixed = TRUE)
  expect_identical(error$failed$row, 2L)
  expect_null(error$batch$sweeps[[2L]])
  expect_identical(error$batch$sweeps[[1L]]$results, pike_sweep()$results)
  # Every file of the other rows is in place once the call has returned.
  for (row in c(1L, 3L)) {
    sweep <- error$batch$sweeps[[row]]
    expect_true(all(file.exists(sweep$files)))
  }
  expect_identical(sort(unique(as.data.frame(error$batch)$sweep)), c(1L, 3L))
})

test_that("progress counts every level simulation of the batch once, under any plan", {
  steps <- numeric()
  # A handler as progressr's handlers() keeps them: a factory of handlers, here one that notes each step.
  counting <- function(...) {
    progressr::make_progression_handler("count", reporter = list(
      update = function(config, state, progression, ...) steps <<- c(steps, state$step)
    ), ...)
  }
  class(counting) <- c("progression_handler_factory", class(counting))
  withr::local_options(progressr.enable = TRUE, progressr.handlers = list(counting))
  old_plan <- future::plan(future::sequential)
  on.exit(future::plan(old_plan), add = TRUE)
  grid <- data.frame(species = c("pike", "perch"), scenario_type = c(0, 1), stringsAsFactors = FALSE)
  levels <- fennow_plan(0)$level_simulations[1L] + fennow_plan(1)$level_simulations[1L]
  for (workers in c(1, 2)) {
    if (workers > 1) future::plan(future::multisession, workers = workers)
    steps <- numeric()
    fennow_batch(grid, chunk_size = 1, progress = TRUE)
    expect_equal(max(steps), levels, label = paste(workers, "workers"))
    expect_true(all(diff(steps) >= 0))
  }
})

test_that("a batch row says what it cleared up in its directory", {
  old_plan <- future::plan(future::sequential)
  on.exit(future::plan(old_plan), add = TRUE)
  out <- tempfile("batch")
  dir.create(file.path(out, "sweep1"), recursive = TRUE)
  stale <- file.path(out, "sweep1", ".fennow-0123456789abcdef-1.tmp")
  file.create(stale)
  said <- capture.output(fennow_batch(data.frame(licences = 5), output_dir = out, progress = FALSE), type = "message")
  expect_match(said, "^fennow: member 0: removed 1 temporary file", all = FALSE)
  expect_false(file.exists(stale))
})
