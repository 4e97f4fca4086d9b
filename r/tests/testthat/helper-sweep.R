# The Pike type-0 sweep several test files use, run once per test run, writing its result files.
pike_sweep <- local({
  sweep <- NULL
  function() {
    if (is.null(sweep)) {
      dir <- file.path(tempdir(), "pike-type0")
      sweep <<- fennow_sweep("pike", scenario_type = 0, licences = 5, output_dir = dir, progress = FALSE)
    }
    sweep
  }
})

# A result file as a list of rows, each a character vector of its fields (the trailing comma of a row
# gives no field); the header row is dropped.
read_result_rows <- function(path) {
  lines <- readLines(path)
  lapply(strsplit(lines[-1L], ",", fixed = TRUE), function(fields) fields)
}

# The text the library writes for a number: printf's %g (six significant digits); R's own spelling of
# non-finite values differs, so those are spelled as the C library does, and NA (a stand-in of the
# files) as `missing`.
as_written <- function(x, missing = "NA") {
  out <- sprintf("%g", x)
  out[is.na(x) & !is.nan(x)] <- missing
  out[is.nan(x)] <- "nan"
  out[!is.nan(x) & x == Inf] <- "inf"
  out[!is.nan(x) & x == -Inf] <- "-inf"
  out
}

# The same sweep with its yearly trajectories kept (NULL trajectories when the library keeps none).
pike_trajectory_sweep <- local({
  sweep <- NULL
  function() {
    if (is.null(sweep)) {
      sweep <<- withCallingHandlers(
        fennow_sweep("pike", scenario_type = 0, trajectories = TRUE, progress = FALSE),
        fennow_warning = function(w) invokeRestart("muffleWarning")
      )
    }
    sweep
  }
})
