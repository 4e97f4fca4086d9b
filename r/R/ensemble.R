# Ensembles: regulations (or a lever's values, or a grid of two, or a scenario type's sweep) run for
# many parameter sets drawn from an uncertainty description, the same draws for every regulation, as
# tidy frames of the draws, the summaries (mean and quantiles) and the probability of meeting each
# target.

#' Regulations under uncertainty: `draws` parameter sets drawn with `seed` from `uncertainty` (a JSON
#' description, or the path of a file holding one or a whole profile), medians, bands and targets.
#' With several workers in the future::plan() (or a chunk_size), blocks of chunk_size draws run as
#' futures and are joined, with the results of one run.
fennow_ensemble <- function(regulations = NULL, status_quo = NULL, profile = NULL, uncertainty = NULL, draws = 48,
                            seed = 1, targets = character(), levers = NULL, species = "pike", licences = 5,
                            stocking_interval = 1, habitat_productivity = 1, habitat_capacity = 1, growth = 1,
                            survival = 1, angler_class = "generic", class_mix = NULL, threads = NULL,
                            chunk_size = NULL, progress = interactive(), scenario_type = NULL, trajectory = NULL) {
  call <- sys.call()
  if (!is.null(chunk_size) && !(is_whole(chunk_size) && chunk_size >= 1)) {
    fennow_abort("chunk_size", chunk_size, "NULL (chosen from the plan's workers) or a whole number of draws, 1 or more",
                 call = call)
  }
  if (is.null(threads)) {
    # Several blocks at a time share the cores; one run uses them all.
    threads <- if (future::nbrOfWorkers() > 1 || !is.null(chunk_size)) 1L else 0L
  }
  settings <- evaluation_settings(list(
    species = species, licences = licences, stocking_interval = stocking_interval,
    habitat_productivity = habitat_productivity, habitat_capacity = habitat_capacity, growth = growth,
    survival = survival, angler_class = angler_class, class_mix = class_mix, threads = threads
  ), call)
  if (!is.null(profile)) {
    settings$engine$profile <- profile_text(profile, call = call)
    settings$chosen$species_name <- profile$name
  }
  text <- ""
  if (!is.null(uncertainty)) {
    if (!is_string(uncertainty)) {
      fennow_abort("uncertainty", uncertainty, "a JSON description or the path of a file holding one", call = call)
    }
    text <- if (file.exists(uncertainty)) paste(readLines(uncertainty, warn = FALSE), collapse = "\n") else uncertainty
  }
  if (!is.numeric(draws) || length(draws) != 1L || is.na(draws) || draws < 1 || draws > 10000 || draws != round(draws)) {
    fennow_abort("draws", draws, "a whole number 1 to 10000", call = call)
  }
  if (!is.numeric(seed) || length(seed) != 1L || is.na(seed) || seed < 0 || seed != round(seed) || seed >= 2^53) {
    fennow_abort("seed", seed, "a whole number 0 to 2^53", call = call)
  }
  if (!is.character(targets)) fennow_abort("targets", targets, "a character vector such as \"B_B0 >= 0.4\"", call = call)
  if (!is_flag(progress)) fennow_abort("progress", progress, "TRUE or FALSE", call = call)

  if (!is.null(scenario_type)) {
    if (!is.null(regulations) || !is.null(levers) || !is.null(chunk_size)) {
      fennow_abort("scenario_type", scenario_type, "NULL with regulations, levers or a chunk_size (a sweep's ensemble runs in one engine)",
                   call = call)
    }
    return(sweep_ensemble(settings, scenario_type, text, draws, seed, targets, trajectory, progress, call))
  }
  if (!is.null(trajectory)) {
    fennow_abort("trajectory", trajectory, "NULL without a scenario_type (trajectories are kept for a sweep's level)",
                 call = call)
  }
  fields <- fennow_regulation_fields()$name
  lever_values <- NULL
  index <- 0L
  if (!is.null(levers)) {
    if (!is.list(levers) || is.null(names(levers)) || !all(names(levers) %in% fields) || length(levers) > 2L) {
      fennow_abort("levers", names(levers), paste0("a named list of one or two fields of ",
                                                   paste(fields, collapse = ", "), " with their values"), call = call)
    }
    lever_values <- lapply(names(levers), function(field) list(field, as.double(levers[[field]])))
    columns <- if (is.null(regulations)) list(names = character(), fields = lapply(fields, function(f) double()))
               else regulation_columns(regulations, call)
    index <- -1L
  } else {
    columns <- regulation_columns(regulations, call)
    if (!is.null(status_quo)) {
      index <- match(status_quo, columns$names)
      if (!is_string(status_quo) || is.na(index)) {
        fennow_abort("status_quo", status_quo, paste0("the name of one of the regulations: ",
                                                      quoted_list(columns$names)), call = call)
      }
      index <- index - 1L
    }
  }
  args <- list(settings = settings$engine, names = columns$names, fields = columns$fields,
               status_quo = as.integer(index), levers = lever_values, seed = as.double(seed), uncertainty = text)
  cells <- if (is.null(levers)) length(columns$names) else prod(lengths(levers))
  raw <- ensemble_results(args, draws, targets, cells + 1L, chunk_size, progress)
  if (raw$code != 0L) {
    stop(fennow_error(paste0("the ensemble did not run: ", raw$message), call = call, class = "fennow_run_error"))
  }
  name_of <- function(regulation) raw$names[regulation + 1L]
  frame <- function(table) {
    values <- as.data.frame(table_matrix(table), stringsAsFactors = FALSE, optional = TRUE)
    cbind(data.frame(name = name_of(values$regulation), stringsAsFactors = FALSE), values)
  }
  draws_frame <- frame(raw$draws)
  draws_frame$counts <- draws_frame$counts != 0
  summary_frame <- frame(raw$summary)
  summary_frame$statistic <- raw$statistics[summary_frame$statistic + 1L]
  central_frame <- frame(raw$central)
  probabilities <- do.call(rbind, c(list(data.frame(name = character(), target = character(),
                                                    probability = double(), stringsAsFactors = FALSE)),
                                    lapply(seq_along(targets), function(t) {
    data.frame(name = raw$names, target = targets[t], probability = raw$probabilities[[t]], stringsAsFactors = FALSE)
  })))
  structure(
    list(settings = settings$chosen, draws_count = as.integer(draws), seed = seed,
         kind = if (is.null(levers)) "regulations" else if (length(levers) == 1L) "lever" else "grid",
         levers = names(levers), status_quo = if (raw$status_quo >= 0L) name_of(raw$status_quo) else NULL,
         draws = draws_frame, central = central_frame, summary = summary_frame, probabilities = probabilities,
         problems = raw$problems),
    class = "fennow_ensemble"
  )
}

as.data.frame.fennow_ensemble <- function(x, ...) x$summary

print.fennow_ensemble <- function(x, ...) {
  cat("<fennow_ensemble> ", x$settings$species_name, ": ", length(unique(x$central$name)), " ", x$kind,
      " rows, ", x$draws_count, " draws (seed ", format(x$seed), ")\n", sep = "")
  s <- x$summary
  shown <- intersect(c("Harvest_D", "Effort", "Welfare", "B_B0", "E_E0"), names(s))
  wide <- data.frame(name = unique(s$name), stringsAsFactors = FALSE)
  for (v in shown) {
    at <- function(stat) s[[v]][s$statistic == stat]
    wide[[v]] <- paste0(signif(at("q50"), 4), " [", signif(at("q10"), 4), ", ", signif(at("q90"), 4), "]")
  }
  print(wide, row.names = FALSE)
  if (nrow(x$probabilities) > 0L) print(x$probabilities, row.names = FALSE)
  if (length(x$problems) > 0L) cat("left out:", x$problems, sep = "\n  ")
  invisible(x)
}

# Medians with 50 % and 10-90 % whiskers of each variable against B/B0 (or the lever), the run without
# uncertainty as diamonds.
autoplot.fennow_ensemble <- function(object, variables = c("Harvest_D", "Effort", "Welfare", "E_E0"),
                                     view = c("summary", "trajectory"), ...) {
  view <- match.arg(view)
  if (object$kind == "sweep" || view == "trajectory") {
    return(sweep_ensemble_plot(object, if (missing(variables)) NULL else variables, view))
  }
  s <- object$summary
  for (v in variables) check_variable("variables", v, names(s))
  x <- if (object$kind == "lever") object$levers[1L] else "B_B0"
  pick <- function(stat, v) s[[v]][s$statistic == stat]
  names_ <- s$name[s$statistic == "q50"]
  long <- do.call(rbind, lapply(setdiff(variables, x), function(v) {
    data.frame(name = names_, variable = v, x = pick("q50", x), median = pick("q50", v), q10 = pick("q10", v),
               q25 = pick("q25", v), q75 = pick("q75", v), q90 = pick("q90", v),
               central_x = object$central[[x]], central = object$central[[v]], stringsAsFactors = FALSE)
  }))
  ggplot2::ggplot(long, ggplot2::aes(.data$x, .data$median)) +
    ggplot2::facet_wrap(ggplot2::vars(.data$variable), scales = "free_y") +
    ggplot2::geom_linerange(ggplot2::aes(ymin = .data$q10, ymax = .data$q90), colour = "#56B4E9") +
    ggplot2::geom_linerange(ggplot2::aes(ymin = .data$q25, ymax = .data$q75), colour = "#56B4E9", linewidth = 2) +
    ggplot2::geom_point(colour = "#0072B2") +
    ggplot2::geom_point(ggplot2::aes(.data$central_x, .data$central), shape = 18, colour = "#D55E00", size = 2.5) +
    ggplot2::labs(x = evaluation_axis(x), y = NULL, subtitle = chart_subtitle(object$settings),
                  title = paste0(object$settings$species_name, ": ", object$draws_count,
                                 " draws, median with 50 % and 10-90 % of draws; diamonds without uncertainty"))
}

plot.fennow_ensemble <- function(x, ...) print(autoplot(x, ...))
