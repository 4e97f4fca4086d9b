# One sweep: its arguments checked, run in its own engine, and its tables turned into tidy data frames.

fennow_sweep <- function(species = "pike", scenario_type = 0, licences = 5, stocking_interval = 1,
                         habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
                         angler_class = "generic", class_mix = NULL, threads = 0, output_dir = NULL,
                         trajectories = FALSE, progress = interactive(), verbose = FALSE,
                         lever = NULL, values = NULL, profile = NULL) {
  call <- sys.call()
  if (!is.null(lever) || !is.null(values)) {
    # A sweep of one regulation field over the user's values instead of a scenario type's levels.
    settings <- evaluation_settings(list(
      species = species, licences = licences, stocking_interval = stocking_interval,
      habitat_productivity = habitat_productivity, habitat_capacity = habitat_capacity, growth = growth,
      survival = survival, angler_class = angler_class, class_mix = class_mix, threads = threads,
      trajectories = trajectories
    ), call)
    settings <- with_profile(settings, profile, call)
    if (!is_string(lever)) {
      fennow_abort("lever", lever, paste0("one of ", quoted_list(fennow_regulation_fields()$name)), call = call)
    }
    return(evaluate_levers(stats::setNames(list(values), lever), settings, progress, call))
  }
  settings <- sweep_settings(
    species = species, scenario_type = scenario_type, licences = licences,
    stocking_interval = stocking_interval, habitat_productivity = habitat_productivity,
    habitat_capacity = habitat_capacity, growth = growth, survival = survival,
    angler_class = angler_class, class_mix = class_mix, threads = threads,
    trajectories = trajectories, call = call
  )
  settings <- with_profile(settings, profile, call)
  check_output_dir(output_dir, call = call)
  if (!is_flag(progress)) fennow_abort("progress", progress, "TRUE or FALSE", call = call)
  if (!is_flag(verbose)) fennow_abort("verbose", verbose, "TRUE or FALSE", call = call)

  dir <- prepare_output_dir(output_dir, call = call)
  bar <- if (progress) progress_bar(settings, environment()) else NULL
  run_sweep(settings, dir, bar, verbose, call = call)
}

# The settings with a profile (NULL: none) in place of the species; result files are named from its name.
with_profile <- function(settings, profile, call) {
  if (is.null(profile)) return(settings)
  settings$engine$profile <- profile_text(profile, call = call)
  settings$chosen$species_name <- profile$name
  settings$chosen$max_length <- unname(profile$values[["lengthMax"]])
  settings
}

# A progress callback drawing a cli progress bar that ends with the frame `envir`.
progress_bar <- function(settings, envir) {
  id <- NULL
  label <- paste0(settings$chosen$species_name, " sweep, scenario type ", settings$chosen$scenario_type)
  function(done, total) {
    if (is.null(id)) {
      id <<- cli::cli_progress_bar(label, total = total, .envir = envir)
    }
    cli::cli_progress_update(id = id, set = done, .envir = envir)
    if (done >= total) cli::cli_progress_done(id = id, .envir = envir)
    invisible(NULL)
  }
}

# Runs one checked sweep; progress is NULL or function(levels_done, levels_total).
run_sweep <- function(settings, output_dir, progress = NULL, verbose = FALSE, call = NULL) {
  raw <- .Call(fennow_r_run, settings$engine, output_dir, progress, verbose, environment())
  if (raw$code != 0L) {
    stop(fennow_error(paste0("the sweep did not run: ", raw$message), call = call, class = "fennow_run_error"))
  }
  new_sweep(raw, settings, output_dir)
}

class_label <- function(angler_class) {
  ifelse(angler_class < 0L, NA_character_, angler_class_names()[angler_class + 1L])
}

table_matrix <- function(table) {
  matrix(table$values, nrow = table$rows, ncol = table$columns, byrow = TRUE,
         dimnames = list(NULL, table$column_labels))
}

# The final output tables as one long data frame: one row per scenario, repetition, level, variable
# and angler class, with the level's settings columns and what the scenario sweeps and repeats.
results_frame <- function(tables, axes, plan) {
  levers <- fennow_levers()
  lever_column <- as.integer(levers$column[match(plan$lever, levers$name)])
  .Call(fennow_r_results_frame, tables, axes, as.character(plan$lever), lever_column,
        nrow(settings_columns()), angler_class_names(), level_count())
}

axes_frame <- function(axes) {
  parts <- lapply(seq_along(axes), function(s) {
    a <- axes[[s]]
    n <- max(1L, a$repetitions)
    data.frame(
      scenario = s,
      repetition = seq_len(n),
      axis = if (nzchar(a$name)) a$name else NA_character_,
      axis_value = if (nzchar(a$name)) a$values[seq_len(n)] else NA_real_,
      stringsAsFactors = FALSE
    )
  })
  do.call(rbind, parts)
}

details_frames <- function(details) {
  frames <- lapply(details, function(per_repetition) .Call(fennow_r_details_frame, per_repetition))
  names(frames) <- detail_names()[seq_along(frames)]
  frames
}

# The yearly trajectories as one long data frame (scenario, repetition, level, year, variable,
# angler_class, value); the list holds one table per level simulation in plan order.
trajectories_frame <- function(trajectories, scenarios, repetitions) {
  variables <- fennow_variables(trajectory = TRUE)
  classes <- angler_class_names()
  lake <- variables$label[!variables$per_angler_class]
  per_class <- variables$label[variables$per_angler_class]
  keys <- c(lake, as.vector(outer(per_class, classes, paste0)))
  variable <- c(lake, rep(per_class, times = length(classes)))
  angler_class <- c(rep(NA_character_, length(lake)), rep(classes, each = length(per_class)))
  .Call(fennow_r_trajectories_frame, trajectories, as.integer(repetitions), keys, variable, angler_class,
        level_count())
}

# The result files' stand-ins made missing: -1 for what describes stocked fish where nothing is
# stocked (the catalogue's words name stocked fish), and an upper size limit of twice the species'
# maximum length, which no fish reaches, for "no upper limit".
missing_stand_ins <- function(results, species, max_length = NULL) {
  variables <- fennow_variables()
  stocked <- variables$label[grepl("stocked", variables$words, fixed = TRUE)]
  nothing <- results$YOY_stock_density_Nha == 0 & results$NonYOY_stock_density_Nha == 0
  results$value[results$variable %in% stocked & nothing & results$value == -1] <- NA_real_
  if (is.null(max_length)) {
    catalogue <- fennow_species()
    max_length <- catalogue$max_length_cm[match(species, catalogue$key)]
  }
  if (length(max_length) == 1L && !is.na(max_length) && "USL_cm" %in% names(results)) {
    no_limit <- results$USL_cm >= 2 * max_length
    results$USL_cm[no_limit] <- NA_real_
    results$lever_value[no_limit & results$lever == "USL"] <- NA_real_
  }
  results
}

new_sweep <- function(raw, settings, output_dir) {
  plan <- fennow_plan(settings$chosen$scenario_type)
  results <- missing_stand_ins(results_frame(raw$tables, raw$axes, plan), settings$chosen$species,
                               settings$chosen$max_length)
  trajectories <- NULL
  if (settings$engine$trajectories != 0L) {
    if (is.null(raw$trajectories)) {
      warning(structure(
        class = c("fennow_warning", "warning", "condition"),
        list(message = "this build of the library keeps no trajectories; the sweep has none", call = NULL)
      ))
    } else {
      trajectories <- trajectories_frame(raw$trajectories, nrow(plan), max(results$repetition))
    }
  }
  # The reference indicators of each level, one row per scenario, repetition and level.
  indicators <- NULL
  if (!is.null(raw$indicators)) {
    m <- matrix(raw$indicators, ncol = 6L, byrow = TRUE, dimnames = list(NULL, attr(raw$indicators, "labels")))
    repetitions <- length(raw$indicators) %/% (6L * nrow(plan) * level_count())
    place <- expand.grid(level = level_numbers(), repetition = seq_len(repetitions), scenario = seq_len(nrow(plan)))
    indicators <- cbind(place[c("scenario", "repetition", "level")], as.data.frame(m))
  }
  files <- NULL
  if (!is.null(output_dir)) {
    labels <- vapply(raw$tables, function(t) t$label, "")
    names <- vapply(labels, function(label) {
      .Call(fennow_r_result_file_name, settings$engine, label, -1L)
    }, "")
    files <- file.path(output_dir, names)
    names(files) <- labels
  }
  structure(
    list(
      settings = settings$chosen,
      engine_settings = settings$engine,
      plan = plan,
      results = results,
      axes = axes_frame(raw$axes),
      trajectories = trajectories,
      indicators = indicators,
      details = details_frames(raw$details),
      output_dir = output_dir,
      files = files
    ),
    class = "fennow_sweep"
  )
}

# ---- methods ------------------------------------------------------------------------------------

as.data.frame.fennow_sweep <- function(x, row.names = NULL, optional = FALSE,
                                       what = c("results", "trajectories", "axes"), ...) {
  what <- match.arg(what)
  out <- x[[what]]
  if (what == "trajectories" && is.null(out)) {
    stop(fennow_error(
      "the sweep kept no trajectories; run it with `trajectories = TRUE`",
      argument = "what", value = what, accepted = "\"results\", \"axes\""
    ))
  }
  if (!is.null(row.names)) rownames(out) <- row.names
  out
}

describe_settings <- function(s) {
  paste0(
    format(s$licences), " licences per ha, stocking every ", s$stocking_interval,
    if (s$stocking_interval == 1) " year" else " years",
    ", habitat productivity x", format(s$habitat_productivity),
    ", habitat capacity x", format(s$habitat_capacity),
    ", growth x", format(s$growth), ", survival of stocked fish x", format(s$survival),
    if (is.null(s$class_mix)) {
      paste0(", anglers ", s$angler_class)
    } else {
      paste0(", anglers ", paste0(angler_class_names()[-1L], " ", s$class_mix, "%", collapse = ", "))
    }
  )
}

print.fennow_sweep <- function(x, ...) {
  s <- x$settings
  plan <- x$plan
  results <- x$results
  classes <- unique(stats::na.omit(results$angler_class))
  lake <- unique(results$variable[is.na(results$angler_class)])
  per_class <- unique(results$variable[!is.na(results$angler_class)])
  line <- function(text, indent = 0L) {
    cat(strwrap(text, width = getOption("width"), indent = indent, exdent = indent + 2L), sep = "\n")
  }
  line(paste0("<fennow_sweep> ", s$species_name, " (", s$species, "), scenario type ", s$scenario_type,
              ": ", plan$words[1L]))
  line(describe_settings(s), indent = 2L)
  cat("  ", nrow(plan), if (nrow(plan) == 1L) " scenario" else " scenarios", " (",
      paste(plan$lever, collapse = ", "), ") x ", plan$repetitions[1L],
      if (plan$repetitions[1L] == 1L) " repetition" else " repetitions",
      if (!is.na(plan$axis[1L])) paste0(" over ", plan$axis[1L]), " x ", level_count(), " levels\n", sep = "")
  cat("  ", length(lake), " lake-level variables, ", length(per_class), " per angler class (",
      paste(classes, collapse = ", "), "): ", format(nrow(results), big.mark = ","), " result rows\n",
      sep = "")
  if (!is.null(x$trajectories)) {
    cat("  trajectories: ", format(nrow(x$trajectories), big.mark = ","), " rows, years ",
        min(x$trajectories$year), " to ", max(x$trajectories$year), "\n", sep = "")
  }
  if (!is.null(x$output_dir)) cat("  result files in ", x$output_dir, "\n", sep = "")
  shown <- if ("Nd_lake" %in% lake) "Nd_lake" else lake[1L]
  cat("Use as.data.frame(x), summary(x) and plot(x, variable = \"", shown, "\").\n", sep = "")
  invisible(x)
}

summary.fennow_sweep <- function(object, variables = NULL, ...) {
  results <- object$results
  if (!is.null(variables)) {
    known <- unique(results$variable)
    if (!is.character(variables) || !all(variables %in% known)) {
      fennow_abort("variables", variables, quoted_list(known))
    }
    results <- results[results$variable %in% variables, , drop = FALSE]
  }
  key <- paste(results$variable, results$angler_class, results$scenario, results$repetition, sep = "\r")
  groups <- split(seq_len(nrow(results)), factor(key, levels = unique(key)))
  rows <- lapply(groups, function(i) {
    v <- results$value[i]
    finite <- which(!is.na(v))
    lowest <- if (length(finite)) finite[which.min(v[finite])] else NA_integer_
    highest <- if (length(finite)) finite[which.max(v[finite])] else NA_integer_
    data.frame(
      variable = results$variable[i[1L]],
      angler_class = results$angler_class[i[1L]],
      scenario = results$scenario[i[1L]],
      lever = results$lever[i[1L]],
      repetition = results$repetition[i[1L]],
      axis_value = results$axis_value[i[1L]],
      min = if (length(finite)) min(v[finite]) else NA_real_,
      level_of_min = results$level[i][lowest],
      lever_value_of_min = results$lever_value[i][lowest],
      max = if (length(finite)) max(v[finite]) else NA_real_,
      level_of_max = results$level[i][highest],
      lever_value_of_max = results$lever_value[i][highest],
      stringsAsFactors = FALSE
    )
  })
  out <- do.call(rbind, rows)
  rownames(out) <- NULL
  attr(out, "sweep") <- paste0(object$settings$species_name, ", scenario type ", object$settings$scenario_type)
  class(out) <- c("summary.fennow_sweep", "data.frame")
  out
}

print.summary.fennow_sweep <- function(x, n = 24L, ...) {
  cat("Sweep summary: ", attr(x, "sweep"),
      "; per variable and scenario the range over the ", level_count(),
      " levels and the levels where it is lowest and highest (which is better depends on the variable)\n",
      sep = "")
  frame <- as.data.frame(unclass(x), stringsAsFactors = FALSE)
  print(utils::head(frame, n), row.names = FALSE)
  if (nrow(frame) > n) cat("... ", nrow(frame) - n, " more rows (print(x, n = Inf) shows all)\n", sep = "")
  invisible(x)
}
