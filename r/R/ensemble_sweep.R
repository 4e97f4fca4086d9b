# Ensembles of a scenario type's sweep (every scenario, repetition and level with the same draws),
# their banded charts over each scenario's lever and over the years of one level, and the convergence
# view of any ensemble: its summary as the draws accumulate.

# The variables a sweep's chart shows without `variables`: each is a row of panels.
sweep_ensemble_variables <- c("Harvest_D", "WTP", "B_B0")

# The sweep's ensemble of fennow_ensemble(scenario_type = ...), after its common checks.
sweep_ensemble <- function(settings, scenario_type, uncertainty, draws, seed, targets, trajectory, progress, call) {
  plans <- fennow_plan()
  if (!is_whole(scenario_type) || !(scenario_type %in% plans$scenario_type)) {
    fennow_abort("scenario_type", scenario_type, paste(range(plans$scenario_type), collapse = " to "), call = call)
  }
  plan <- fennow_plan(scenario_type)
  repetitions <- plan$repetitions[1L]
  row <- -1L
  if (!is.null(trajectory)) {
    place <- if (length(trajectory) == 1L) c(1, 1, trajectory) else trajectory
    if (!is.numeric(place) || length(place) != 3L || anyNA(place) || any(place != round(place)) ||
        place[1L] < 1 || place[1L] > nrow(plan) || place[2L] < 1 || place[2L] > repetitions ||
        place[3L] < 0 || place[3L] > level_count() - 1L) {
      fennow_abort("trajectory", trajectory, paste0(
        "c(scenario, repetition, level) of the sweep (scenario 1 to ", nrow(plan), ", repetition 1 to ",
        repetitions, ", level 0 to ", level_count() - 1L, "), or a level of the first scenario"), call = call)
    }
    row <- as.integer(((place[1L] - 1) * repetitions + place[2L] - 1) * level_count() + place[3L])
  }
  settings$engine$scenario_type <- as.integer(scenario_type)
  settings$chosen$scenario_type <- scenario_type
  bar <- if (progress) count_bar("level simulations", environment()) else NULL
  raw <- .Call(fennow_r_ensemble_sweep, settings$engine, as.integer(draws), as.double(seed), uncertainty, targets,
               row, bar, environment())
  if (raw$code != 0L) {
    stop(fennow_error(paste0("the ensemble did not run: ", raw$message), call = call, class = "fennow_run_error"))
  }
  # Scenarios and repetitions count from 1 in R, as in fennow_sweep(); levels from 0.
  frame <- function(table) {
    values <- as.data.frame(table_matrix(table), stringsAsFactors = FALSE, optional = TRUE)
    values$scenario <- values$scenario + 1L
    values$repetition <- values$repetition + 1L
    names_ <- raw$names[values$row + 1L]
    values$row <- NULL
    cbind(data.frame(name = names_, stringsAsFactors = FALSE), values)
  }
  draws_frame <- frame(raw$draws)
  draws_frame$counts <- draws_frame$counts != 0
  summary_frame <- frame(raw$summary)
  summary_frame$statistic <- raw$statistics[summary_frame$statistic + 1L]
  central_frame <- frame(raw$central)
  place <- central_frame[c("name", "scenario", "repetition", "level")]
  probabilities <- do.call(rbind, c(list(cbind(place[0L, ], data.frame(target = character(), probability = double(),
                                                                       stringsAsFactors = FALSE))),
                                    lapply(seq_along(targets), function(t) {
    cbind(place, data.frame(target = targets[t], probability = raw$probabilities[[t]], stringsAsFactors = FALSE))
  })))
  trajectory_frame <- NULL
  if (!is.null(raw$trajectories)) {
    statistic <- c("central", raw$statistics)
    trajectory_frame <- do.call(rbind, lapply(seq_along(raw$trajectories), function(i) {
      values <- as.data.frame(table_matrix(raw$trajectories[[i]]), optional = TRUE)
      cbind(data.frame(name = raw$names[row + 1L], statistic = statistic[i], stringsAsFactors = FALSE), values)
    }))
  }
  structure(
    list(settings = settings$chosen, draws_count = as.integer(draws), seed = seed, kind = "sweep",
         scenario_type = scenario_type, plan = plan, status_quo = NULL, draws = draws_frame,
         central = central_frame, summary = summary_frame, probabilities = probabilities,
         trajectory = trajectory_frame, problems = raw$problems),
    class = "fennow_ensemble"
  )
}

# The columns of the variables given: a per-class variable ("WTP") stands for its first class.
ensemble_columns <- function(argument, variables, known) {
  vapply(variables, function(v) {
    if (v %in% known) return(v)
    classed <- paste0(v, angler_class_names())
    found <- classed[classed %in% known]
    if (length(found) == 0L) check_variable(argument, v, known)
    found[1L]
  }, "", USE.NAMES = FALSE)
}

# The sweep's medians over each scenario's lever with 50 % and 90 % ribbons (one colour per repetition),
# the run without uncertainty dashed; or the kept trajectory's years.
sweep_ensemble_plot <- function(object, variables, view) {
  title <- paste0(object$settings$species_name, ": ", object$draws_count, " draws, median with 50 % and 90 % of ",
                  "draws; dashed without uncertainty")
  if (view == "trajectory") {
    t <- object$trajectory
    if (is.null(t)) stop(fennow_error("the ensemble kept no trajectory; run it with trajectory = c(scenario, repetition, level)",
                                      call = NULL, class = "fennow_argument_error"))
    variables <- ensemble_columns("variables", if (is.null(variables)) "BiomassD" else variables,
                                  setdiff(names(t), c("name", "statistic", "year")))
    long <- do.call(rbind, lapply(variables, function(v) {
      pick <- function(stat) t[[v]][t$statistic == stat]
      data.frame(variable = v, year = t$year[t$statistic == "central"], central = pick("central"),
                 q05 = pick("q05"), q25 = pick("q25"), median = pick("q50"), q75 = pick("q75"), q95 = pick("q95"))
    }))
    return(ggplot2::ggplot(long, ggplot2::aes(.data$year)) +
      ggplot2::facet_wrap(ggplot2::vars(.data$variable), scales = "free_y") +
      ggplot2::geom_ribbon(ggplot2::aes(ymin = .data$q05, ymax = .data$q95), fill = "#0072B2", alpha = 0.15) +
      ggplot2::geom_ribbon(ggplot2::aes(ymin = .data$q25, ymax = .data$q75), fill = "#0072B2", alpha = 0.32) +
      ggplot2::geom_line(ggplot2::aes(y = .data$median), colour = "#0072B2") +
      ggplot2::geom_line(ggplot2::aes(y = .data$central), linetype = "dashed") +
      ggplot2::geom_vline(xintercept = 101, linetype = "dotted") +
      ggplot2::labs(x = "year", y = NULL,
                    title = paste0(object$settings$species_name, ", ", t$name[1L], ": ", object$draws_count, " draws"),
                    subtitle = paste0("median with 50 % and 90 % of the draws shaded, dashed without uncertainty\n",
                                      chart_subtitle(object$settings))))
  }
  s <- object$summary
  variables <- ensemble_columns("variables", if (is.null(variables)) sweep_ensemble_variables else variables, names(s))
  plan <- object$plan
  c0 <- object$central
  x <- mapply(function(scenario) plan$x_column[scenario], c0$scenario)
  lever_value <- vapply(seq_len(nrow(c0)), function(i) c0[[x[i]]][i], 0)
  long <- do.call(rbind, lapply(variables, function(v) {
    pick <- function(stat) s[[v]][s$statistic == stat]
    data.frame(variable = v, panel = paste0(plan$scenario[c0$scenario], ": ", plan$lever_words[c0$scenario]),
               repetition = factor(c0$repetition), x = lever_value, central = c0[[v]], q05 = pick("q05"),
               q25 = pick("q25"), median = pick("q50"), q75 = pick("q75"), q95 = pick("q95"), stringsAsFactors = FALSE)
  }))
  ggplot2::ggplot(long, ggplot2::aes(.data$x, group = .data$repetition)) +
    ggplot2::facet_grid(ggplot2::vars(.data$variable), ggplot2::vars(.data$panel), scales = "free") +
    ggplot2::geom_ribbon(ggplot2::aes(ymin = .data$q05, ymax = .data$q95, fill = .data$repetition), alpha = 0.15) +
    ggplot2::geom_ribbon(ggplot2::aes(ymin = .data$q25, ymax = .data$q75, fill = .data$repetition), alpha = 0.32) +
    ggplot2::geom_line(ggplot2::aes(y = .data$median, colour = .data$repetition)) +
    ggplot2::geom_line(ggplot2::aes(y = .data$central, colour = .data$repetition), linetype = "dashed") +
    ggplot2::labs(x = "the scenario's lever", y = NULL, title = title, subtitle = chart_subtitle(object$settings))
}

#' The summary of one row of an ensemble over its first n draws, n = 1 to all the draws that count:
#' whether the draws are enough.
fennow_convergence <- function(ensemble, name = NULL, variables = c("Harvest_D", "WTP", "B_B0")) {
  call <- sys.call()
  if (!inherits(ensemble, "fennow_ensemble")) fennow_abort("ensemble", class(ensemble)[1L], "a fennow_ensemble", call = call)
  names_ <- unique(ensemble$central$name)
  if (is.null(name)) name <- if (is.null(ensemble$status_quo)) names_[1L] else ensemble$status_quo
  row <- match(name, names_)
  if (!is_string(name) || is.na(row)) {
    fennow_abort("name", name, paste0("a row of the ensemble, e.g. ", quoted_list(utils::head(names_, 3L))), call = call)
  }
  columns <- ensemble_columns("variables", variables, names(ensemble$summary))
  d <- ensemble$draws[ensemble$draws$counts & ensemble$draws$name == name, ]
  d <- d[order(d$draw), ]
  out <- do.call(rbind, lapply(columns, function(column) {
    raw <- .Call(fennow_r_ensemble_convergence, d[[column]])
    m <- t(raw$values)
    data.frame(name = name, variable = column, n = m[, 1L], mean = m[, 2L], q10 = m[, 3L], q50 = m[, 4L],
               q90 = m[, 5L], stringsAsFactors = FALSE)
  }))
  class(out) <- c("fennow_convergence", class(out))
  out
}

# The median and mean of the first n draws with their 10-90 % band, one panel per variable.
autoplot.fennow_convergence <- function(object, ...) {
  ggplot2::ggplot(as.data.frame(unclass(object)), ggplot2::aes(.data$n)) +
    ggplot2::facet_wrap(ggplot2::vars(.data$variable), scales = "free_y") +
    ggplot2::geom_ribbon(ggplot2::aes(ymin = .data$q10, ymax = .data$q90), fill = "#0072B2", alpha = 0.3) +
    ggplot2::geom_line(ggplot2::aes(y = .data$q50), colour = "#0072B2") +
    ggplot2::geom_line(ggplot2::aes(y = .data$mean), colour = "#D55E00", linetype = "dashed") +
    ggplot2::labs(x = "draws", y = NULL, title = paste0(object$name[1L], ": the summary of the first n draws"),
                  subtitle = "median (line) and mean (dashed) with 10-90 % of the draws shaded")
}

plot.fennow_convergence <- function(x, ...) print(autoplot(x, ...))
