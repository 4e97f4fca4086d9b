# Regulations as a manager states them (size limits in cm, a bag, licences, stocking in fish per ha):
# named regulations against a status quo, a sweep of one regulation field over any values and a grid
# of two, each a 150-year simulation, with the reference indicators B/B0 and E/E0.

#' The fields of a regulation: name, unit, meaning, what an empty field means and the accepted range.
fennow_regulation_fields <- function() {
  as.data.frame(.Call(fennow_r_regulation_fields), stringsAsFactors = FALSE)
}

# The regulations of a data frame as the names and one double vector per field (NA: empty).
regulation_columns <- function(regulations, call) {
  fields <- fennow_regulation_fields()$name
  accepted <- paste0("a data frame with a column `name` and any of ", paste(fields, collapse = ", "),
                     " (NA: empty)")
  if (!is.data.frame(regulations) || !"name" %in% names(regulations) || nrow(regulations) == 0L) {
    fennow_abort("regulations", regulations, accepted, call = call)
  }
  unknown <- setdiff(names(regulations), c("name", fields))
  if (length(unknown) > 0L) {
    fennow_abort("regulations", unknown, accepted, problem = paste0("unknown column ", quoted_list(unknown)),
                 call = call)
  }
  columns <- lapply(fields, function(field) {
    value <- regulations[[field]]
    if (is.null(value)) return(rep(NA_real_, nrow(regulations)))
    if (!is.numeric(value) && !all(is.na(value))) {
      fennow_abort(paste0("regulations$", field), value, "numbers, NA for empty", call = call)
    }
    as.double(value)
  })
  list(names = as.character(regulations$name), fields = columns)
}

# A progress callback(done, total) that draws a bar named `what`, which ends with the frame envir.
count_bar <- function(what, envir) {
  id <- NULL
  function(done, total) {
    if (is.null(id)) id <<- cli::cli_progress_bar(what, total = total, .envir = envir)
    cli::cli_progress_update(id = id, set = done, .envir = envir)
    if (done >= total) cli::cli_progress_done(id = id, .envir = envir)
    invisible(NULL)
  }
}

# Runs one evaluation and turns its table into a fennow_evaluation.
run_evaluation <- function(settings, names, fields, status_quo, levers, kind, progress, call) {
  bar <- if (progress) count_bar("regulations", environment()) else NULL
  raw <- .Call(fennow_r_evaluate, settings$engine, names, fields, as.integer(status_quo), levers, bar,
               environment())
  if (raw$code != 0L) {
    stop(fennow_error(paste0("the regulations did not run: ", raw$message), call = call,
                      class = "fennow_run_error"))
  }
  values <- table_matrix(raw$table)
  results <- data.frame(name = raw$names, status_quo = seq_along(raw$names) == raw$status_quo + 1L,
                        stringsAsFactors = FALSE)
  results <- cbind(results, as.data.frame(values, stringsAsFactors = FALSE, optional = TRUE))
  trajectories <- NULL
  if (!is.null(raw$trajectories)) {
    trajectories <- do.call(rbind, lapply(seq_along(raw$trajectories), function(i) {
      cbind(data.frame(name = raw$names[i], stringsAsFactors = FALSE),
            as.data.frame(table_matrix(raw$trajectories[[i]]), optional = TRUE))
    }))
  }
  structure(
    list(settings = settings$chosen, kind = kind, levers = vapply(levers, function(l) l[[1L]], ""),
         status_quo = if (raw$status_quo >= 0L) raw$names[raw$status_quo + 1L] else NULL,
         results = results, trajectories = trajectories),
    class = "fennow_evaluation"
  )
}

evaluation_settings <- function(args, call) {
  args$scenario_type <- 0
  args$where <- NULL
  args$call <- call
  # Quoted: the call is kept as it is, not run again when an error names it.
  do.call(sweep_settings, args, quote = TRUE)
}

#' Named regulations against a status quo: year 150 of every output variable with B/B0 and E/E0.
fennow_evaluate <- function(regulations, status_quo = NULL, species = "pike", licences = 5, stocking_interval = 1,
                            habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
                            angler_class = "generic", class_mix = NULL, threads = 0, trajectories = FALSE,
                            progress = interactive(), profile = NULL) {
  call <- sys.call()
  settings <- evaluation_settings(list(
    species = species, licences = licences, stocking_interval = stocking_interval,
    habitat_productivity = habitat_productivity, habitat_capacity = habitat_capacity, growth = growth,
    survival = survival, angler_class = angler_class, class_mix = class_mix, threads = threads,
    trajectories = trajectories
  ), call)
  settings <- with_profile(settings, profile, call)
  columns <- regulation_columns(regulations, call)
  index <- 0L
  if (!is.null(status_quo)) {
    index <- match(status_quo, columns$names)
    if (!is_string(status_quo) || is.na(index)) {
      fennow_abort("status_quo", status_quo, paste0("the name of one of the regulations: ", quoted_list(columns$names)),
                   call = call)
    }
    index <- index - 1L
  }
  if (!is_flag(progress)) fennow_abort("progress", progress, "TRUE or FALSE", call = call)
  run_evaluation(settings, columns$names, columns$fields, index, NULL, "regulations", progress, call)
}

# A sweep (one lever) or grid (two) of regulation fields, measured against the unregulated lake.
evaluate_levers <- function(levers, settings, progress, call) {
  fields <- fennow_regulation_fields()$name
  if (!is.list(levers) || is.null(names(levers)) || !all(names(levers) %in% fields) ||
      anyDuplicated(names(levers)) || !all(vapply(levers, function(v) is.numeric(v) && length(v) > 0L, TRUE))) {
    fennow_abort("lever", names(levers), paste0("one or two different fields of ", paste(fields, collapse = ", "),
                                               ", each with numeric values"), call = call)
  }
  if (!is_flag(progress)) fennow_abort("progress", progress, "TRUE or FALSE", call = call)
  lever_values <- lapply(names(levers), function(field) list(field, as.double(levers[[field]])))
  empty <- lapply(fields, function(f) double())
  run_evaluation(settings, character(), empty, -1L, lever_values, if (length(levers) == 1L) "lever" else "grid",
                 progress, call)
}

#' A grid of two regulation fields over all combinations of their values, each cell one simulation.
fennow_grid <- function(levers, species = "pike", licences = 5, stocking_interval = 1, habitat_productivity = 1,
                        habitat_capacity = 1, growth = 1, survival = 1, angler_class = "generic",
                        class_mix = NULL, threads = 0, progress = interactive(), profile = NULL) {
  call <- sys.call()
  settings <- evaluation_settings(list(
    species = species, licences = licences, stocking_interval = stocking_interval,
    habitat_productivity = habitat_productivity, habitat_capacity = habitat_capacity, growth = growth,
    survival = survival, angler_class = angler_class, class_mix = class_mix, threads = threads
  ), call)
  settings <- with_profile(settings, profile, call)
  if (!is.list(levers) || length(levers) != 2L) {
    fennow_abort("levers", levers, "a named list of two regulation fields and their values, e.g. list(min_size_cm = seq(30, 70, 10), bag = 0:5)",
                 call = call)
  }
  evaluate_levers(levers, settings, progress, call)
}

as.data.frame.fennow_evaluation <- function(x, ...) x$results

print.fennow_evaluation <- function(x, ...) {
  s <- x$settings
  what <- switch(x$kind,
    regulations = paste0(nrow(x$results), " regulations against the status quo '", x$status_quo, "'"),
    lever = paste0(x$levers, " over ", nrow(x$results), " values, against the unregulated lake"),
    grid = paste0(paste(x$levers, collapse = " x "), ", ", nrow(x$results), " cells, against the unregulated lake")
  )
  cat("<fennow_evaluation> ", s$species_name, ": ", what, ", year 150\n", sep = "")
  shown <- intersect(c("name", x$levers, "Harvest_D", "Effort", "Welfare", "B_B0", "E_E0"), names(x$results))
  print(utils::head(x$results[shown], 20L), row.names = FALSE)
  if (nrow(x$results) > 20L) cat("  ... ", nrow(x$results) - 20L, " more rows\n", sep = "")
  invisible(x)
}

# "B_B0 (share)" and the like, from the library's catalogue of variables and indicators.
evaluation_axis <- function(label) {
  indicators <- as.data.frame(.Call(fennow_r_variables, FALSE), stringsAsFactors = FALSE)
  fields <- fennow_regulation_fields()
  unit <- fields$unit[match(label, fields$name)]
  if (is.na(unit)) unit <- indicators$unit[match(sub("(Generic|Class[0-9])$", "", label), indicators$label)]
  if (label %in% c("B_B0", "E_E0")) unit <- "share"
  if (is.na(unit) || !nzchar(unit)) label else paste0(label, " (", unit, ")")
}

autoplot.fennow_evaluation <- function(object, variables = c("Harvest_D", "Effort", "Welfare", "E_E0"), ...) {
  r <- object$results
  if (object$kind == "grid") {
    variable <- if (length(variables) == 1L) variables else "B_B0"
    check_variable("variables", variable, names(r))
    frame <- data.frame(x = factor(r[[object$levers[2L]]]), y = factor(r[[object$levers[1L]]]), value = r[[variable]])
    return(ggplot2::ggplot(frame, ggplot2::aes(.data$x, .data$y, fill = .data$value)) +
      ggplot2::geom_tile(colour = "white") +
      ggplot2::geom_text(ggplot2::aes(label = signif(.data$value, 3)), size = 3) +
      ggplot2::scale_fill_viridis_c(name = evaluation_axis(variable)) +
      ggplot2::labs(x = evaluation_axis(object$levers[2L]), y = evaluation_axis(object$levers[1L]),
                    title = paste0(object$settings$species_name, ": ", variable), subtitle = chart_subtitle(object$settings)))
  }
  for (v in variables) check_variable("variables", v, names(r))
  x <- if (object$kind == "lever") object$levers[1L] else "B_B0"
  long <- do.call(rbind, lapply(setdiff(variables, x), function(v) {
    data.frame(name = r$name, status_quo = r$status_quo, x = r[[x]], variable = v, value = r[[v]],
               stringsAsFactors = FALSE)
  }))
  plot <- ggplot2::ggplot(long, ggplot2::aes(.data$x, .data$value)) +
    ggplot2::facet_wrap(ggplot2::vars(.data$variable), scales = "free_y") +
    ggplot2::labs(x = evaluation_axis(x), y = NULL, subtitle = chart_subtitle(object$settings),
                  title = paste0(object$settings$species_name, ": ",
                                 if (object$kind == "lever") paste0(x, " sweep") else
                                   paste0("regulations against the status quo '", object$status_quo, "'")))
  if (object$kind == "lever") {
    return(plot + ggplot2::geom_line() + ggplot2::geom_point())
  }
  plot + ggplot2::geom_point(ggplot2::aes(shape = .data$status_quo), size = 2.5) +
    ggplot2::geom_text(ggplot2::aes(label = .data$name), vjust = -0.8, size = 3) +
    ggplot2::scale_shape_manual(values = c(`FALSE` = 16, `TRUE` = 1), name = "status quo")
}

plot.fennow_evaluation <- function(x, ...) print(autoplot(x, ...))
