# Many sweeps, one per row of a grid of settings, run with future.apply on the user's future::plan().
# Each sweep runs in its own engine, so a batch gives exactly what running the rows one by one gives.

fennow_batch <- function(grid, ..., threads = NULL, output_dir = NULL, trajectories = FALSE,
                         progress = interactive()) {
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
  if (is.null(threads)) {
    # Several sweeps at a time share the cores; one sweep at a time uses them all.
    threads <- if (future::nbrOfWorkers() > 1) 1L else 0L
  }
  check_output_dir(output_dir, call = call)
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
  run <- function() {
    p <- if (progress) progressr::progressor(steps = sum(levels)) else NULL
    future.apply::future_lapply(
      seq_along(settings), batch_job, settings = settings, dirs = dirs, p = p,
      future.packages = "fennow", future.seed = NULL
    )
  }
  sweeps <- if (progress && !isTRUE(progressr::handlers(global = NA))) progressr::with_progress(run()) else run()

  structure(list(grid = grid, fixed = fixed, sweeps = sweeps, output_dir = output_dir), class = "fennow_batch")
}

grid_value <- function(column, i) {
  value <- column[[i]]
  if (is.factor(value)) value <- as.character(value)
  value
}

# One sweep of a batch, on whichever R process the future backend chose.
batch_job <- function(i, settings, dirs, p) {
  done_before <- 0L
  progress <- if (is.null(p)) NULL else function(done, total) {
    if (done > done_before) p(amount = done - done_before)
    done_before <<- done
  }
  run_sweep(settings[[i]], dirs[[i]], progress)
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
  results <- x$sweeps[[1L]]$results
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
