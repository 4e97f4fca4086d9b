# Many sweeps, one per row of a grid of settings, in chunks of rows, one future each on the user's
# future::plan(); each chunk runs its rows through one engine batch. Each sweep runs in its own engine,
# so a batch gives exactly what running the rows one by one gives, whatever the plan and the chunks.

fennow_batch <- function(grid, ..., threads = NULL, output_dir = NULL, trajectories = FALSE,
                         chunk_size = NULL, progress = interactive()) {
  call <- sys.call()
  accepted_columns <- paste0("columns named like the settings of fennow_sweep(): ",
                             paste(sweep_setting_names, collapse = ", "))
  if (!is.data.frame(grid) || nrow(grid) == 0L || ncol(grid) == 0L) {
    fennow_abort("grid", if (is.data.frame(grid)) paste0("a data frame of ", nrow(grid), " x ", ncol(grid)) else grid,
                 paste0("a data frame with one row per sweep and ", accepted_columns), call = call)
  }
  unknown <- setdiff(names(grid), sweep_setting_names)
  if (length(unknown)) {
    fennow_abort("grid", unknown, accepted_columns, problem = "unknown column", call = call)
  }
  fixed <- list(...)
  if (length(fixed) && (is.null(names(fixed)) || any(!nzchar(names(fixed))))) {
    fennow_abort("...", fixed, "named settings of fennow_sweep() shared by every row", call = call)
  }
  unknown <- setdiff(names(fixed), sweep_setting_names)
  if (length(unknown)) {
    fennow_abort(unknown[1L], fixed[[unknown[1L]]], paste("settings of fennow_sweep():",
                 paste(sweep_setting_names, collapse = ", ")), problem = "not a setting", call = call)
  }
  both <- intersect(names(fixed), names(grid))
  if (length(both)) {
    fennow_abort(both[1L], fixed[[both[1L]]], "a setting given either as a grid column or in ..., not both",
                 call = call)
  }
  workers <- future::nbrOfWorkers()
  if (is.null(threads)) {
    # Several chunks at a time share the cores; one at a time uses them all.
    threads <- if (workers > 1) 1L else 0L
  }
  check_output_dir(output_dir, call = call)
  if (!is.null(chunk_size) && !(is_whole(chunk_size) && chunk_size >= 1)) {
    fennow_abort("chunk_size", chunk_size, "NULL (chosen from the plan's workers) or a whole number of rows, 1 or more",
                 call = call)
  }
  if (!is_flag(progress)) fennow_abort("progress", progress, "TRUE or FALSE", call = call)

  settings <- lapply(seq_len(nrow(grid)), function(i) {
    row <- lapply(names(grid), function(column) grid_value(grid[[column]], i))
    names(row) <- names(grid)
    args <- c(row, fixed, list(threads = threads, trajectories = trajectories))
    do.call(sweep_settings, c(args, list(where = paste("grid row", i), call = call)), quote = TRUE)
  })

  dirs <- vector("list", nrow(grid))
  if (!is.null(output_dir)) {
    root <- prepare_output_dir(output_dir, call = call)
    width <- nchar(nrow(grid))
    for (i in seq_len(nrow(grid))) {
      dirs[[i]] <- prepare_output_dir(file.path(root, sprintf("sweep%0*d", width, i)), call = call)
    }
  }

  levels <- vapply(settings, function(s) fennow_plan(s$chosen$scenario_type)$level_simulations[1L], 1L)
  chunks <- batch_chunks(levels, workers, chunk_size)
  run <- function() {
    p <- if (progress) progressr::progressor(steps = sum(levels)) else NULL
    # One future per chunk, each waited for, so that no chunk still runs (or writes) when this returns,
    # also when another one failed.
    futures <- lapply(chunks, function(rows) {
      job <- batch_chunk
      future::future(
        job(settings[rows], dirs[rows], threads, p),
        globals = list(job = job, settings = settings, dirs = dirs, rows = rows, threads = threads, p = p),
        packages = "fennow", seed = FALSE
      )
    })
    lapply(futures, function(f) tryCatch(future::value(f), error = function(e) e))
  }
  outcomes <- if (progress && !isTRUE(progressr::handlers(global = NA))) progressr::with_progress(run()) else run()

  sweeps <- vector("list", nrow(grid))
  failed <- vector("list", nrow(grid))
  for (k in seq_along(chunks)) {
    rows <- chunks[[k]]
    outcome <- outcomes[[k]]
    for (j in seq_along(rows)) {
      member <- if (inherits(outcome, "condition")) outcome else outcome[[j]]
      if (inherits(member, "fennow_sweep")) {
        sweeps[[rows[j]]] <- member
      } else {
        failed[[rows[j]]] <- conditionMessage(member)
      }
    }
  }
  batch <- structure(list(grid = grid, fixed = fixed, sweeps = sweeps, output_dir = output_dir),
                     class = "fennow_batch")
  if (any(!vapply(failed, is.null, TRUE))) stop(batch_failure(batch, failed, call))
  batch
}

# Chunks of rows, one future each. One worker: every row in one chunk, which the engine spreads over
# the cores. Otherwise chunks of about kChunkLevels level simulations (seconds of work for one core,
# so that a job on a scheduler is not one short sweep), but not larger than an equal share per worker.
kChunkLevels <- 2000L
batch_chunks <- function(levels, workers, chunk_size) {
  n <- length(levels)
  if (is.null(chunk_size)) {
    if (workers <= 1) return(list(seq_len(n)))
    chunk_size <- max(1L, ceiling(kChunkLevels / mean(levels)))
    if (is.finite(workers)) chunk_size <- min(chunk_size, ceiling(n / workers))
  }
  unname(split(seq_len(n), ceiling(seq_len(n) / chunk_size)))
}

# One chunk of a batch, on whichever R process the future backend chose: its rows through one engine
# batch. Returns a fennow_sweep per row, or a condition for a row that failed.
batch_chunk <- function(settings, dirs, threads, p) {
  done_before <- 0L
  progress <- if (is.null(p)) NULL else function(done, total) {
    if (done > done_before) p(amount = done - done_before)
    done_before <<- done
  }
  engines <- lapply(settings, function(s) s$engine)
  raw <- .Call(fennow_r_batch, engines, dirs, as.integer(threads), progress, environment())
  lapply(seq_along(settings), function(i) {
    member <- raw$members[[i]]
    if (member$code == 0L) return(new_sweep(member, settings[[i]], dirs[[i]]))
    message <- if (nzchar(member$message)) member$message else raw$message
    fennow_error(paste0("the sweep did not run: ", message), class = "fennow_run_error")
  })
}

# The error of a batch some rows of which failed: each named by its grid row and settings, with the
# batch (the others' sweeps, NULL for the failed rows) in the condition.
batch_failure <- function(batch, failed, call) {
  rows <- which(!vapply(failed, is.null, TRUE))
  grid <- grid_columns(batch$grid, character())
  describe <- function(i) {
    paste(names(grid), vapply(grid, function(column) show_value(column[[i]]), ""), sep = " = ", collapse = ", ")
  }
  lines <- vapply(rows, function(i) paste0("grid row ", i, " (", describe(i), "): ", failed[[i]]), "")
  message <- paste0(
    length(rows), " of ", length(failed), " sweeps of the batch failed:\n",
    paste0("  ", lines, collapse = "\n"),
    "\nThe other sweeps' results are in the condition's `batch` (its failed rows are NULL)."
  )
  structure(
    class = c("fennow_batch_error", "fennow_error", "error", "condition"),
    list(message = message, call = call, batch = batch,
         failed = data.frame(row = rows, message = unlist(failed[rows]), stringsAsFactors = FALSE))
  )
}

grid_value <- function(column, i) {
  value <- column[[i]]
  if (is.factor(value)) value <- as.character(value)
  value
}

# The grid's columns for binding: list columns (class_mix) as text, names clashing with a result
# column suffixed with "_setting".
grid_columns <- function(grid, taken) {
  out <- lapply(grid, function(column) {
    if (is.list(column)) {
      vapply(column, function(v) if (is.null(v)) NA_character_ else paste(v, collapse = ","), "")
    } else if (is.factor(column)) {
      as.character(column)
    } else {
      column
    }
  })
  clash <- names(out) %in% taken
  names(out)[clash] <- paste0(names(out)[clash], "_setting")
  as.data.frame(out, stringsAsFactors = FALSE, optional = TRUE)
}

as.data.frame.fennow_batch <- function(x, row.names = NULL, optional = FALSE,
                                       what = c("results", "trajectories", "axes"), ...) {
  what <- match.arg(what)
  parts <- lapply(seq_along(x$sweeps), function(i) {
    if (is.null(x$sweeps[[i]])) return(NULL)  # a row that failed
    frame <- as.data.frame(x$sweeps[[i]], what = what)
    columns <- grid_columns(x$grid[i, , drop = FALSE], names(frame))
    cbind(sweep = i, columns[rep(1L, nrow(frame)), , drop = FALSE], frame)
  })
  out <- do.call(rbind, parts)
  rownames(out) <- row.names
  out
}

print.fennow_batch <- function(x, ...) {
  n <- length(x$sweeps)
  cat("<fennow_batch> ", n, if (n == 1L) " sweep" else " sweeps", ", one per row of the grid:\n", sep = "")
  print(grid_columns(x$grid, character()))
  if (length(x$fixed)) {
    cat("shared settings: ",
        paste(names(x$fixed), vapply(x$fixed, show_value, ""), sep = " = ", collapse = ", "), "\n", sep = "")
  }
  results <- Filter(Negate(is.null), x$sweeps)[[1L]]$results
  lake <- unique(results$variable[is.na(results$angler_class)])
  shown <- if ("Nd_lake" %in% lake) "Nd_lake" else lake[1L]
  cat("Use as.data.frame(x), x$sweeps[[i]] and plot(x, variable = \"", shown, "\").\n", sep = "")
  invisible(x)
}

# Sweep panels of one variable with one line per sweep of the batch.
autoplot.fennow_batch <- function(object, variable = "Nd_lake", angler_class = NULL, scales = "free_x", ...) {
  check_scales(scales)
  frame <- as.data.frame(object)
  variable <- check_variable("variable", variable, unique(frame$variable))
  classes <- check_classes(angler_class, unique(stats::na.omit(frame$angler_class)))
  frame <- keep_classes(frame[frame$variable == variable, , drop = FALSE], classes)
  grid <- grid_columns(object$grid, character())
  label <- do.call(paste, c(lapply(names(grid), function(n) paste0(n, " = ", grid[[n]])), sep = ", "))
  frame$run <- factor(label[frame$sweep], levels = unique(label))
  levers <- fennow_levers()
  at <- match(frame$lever, levers$name)
  frame$panel <- factor(paste0(frame$scenario, " ", levers$words[at], " (", levers$unit[at], ")"))
  frame$group <- group_key(frame$sweep, frame$repetition, frame$angler_class)
  chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$lever_value, y = .data$value, colour = .data$run,
                                               group = .data$group))
  if (length(unique(frame$repetition)) > 1L) chart <- chart + ggplot2::aes(linetype = factor(.data$repetition))
  chart +
    ggplot2::geom_line() +
    ggplot2::geom_point(size = 1) +
    ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales) +
    ggplot2::labs(x = "lever value at the level", y = variable_axis(variable), colour = "sweep",
                  linetype = "repetition", title = variable_title(variable)) +
    ggplot2::guides(colour = ggplot2::guide_legend(ncol = 3L)) +
    ggplot2::theme_bw() +
    ggplot2::theme(legend.position = "bottom")
}

plot.fennow_batch <- function(x, ...) {
  chart <- autoplot.fennow_batch(x, ...)
  print(chart)
  invisible(chart)
}
