# Charts of a sweep with ggplot2: the sweep panels of one variable, a trade-off between two variables
# across the levels, and the yearly trajectories of the level simulations.

plot_types <- c("sweep", "tradeoff", "trajectory")

# "Pike, scenario type 0, 5 licences per ha" and the settings that differ from their defaults.
chart_subtitle <- function(s) {
  parts <- c(
    paste0(s$species_name, ", scenario type ", s$scenario_type, ", ", format(s$licences), " licences per ha"),
    if (s$stocking_interval != 1) paste0("stocking every ", s$stocking_interval, " years"),
    if (s$habitat_productivity != 1) paste0("habitat productivity x", format(s$habitat_productivity)),
    if (s$habitat_capacity != 1) paste0("habitat capacity x", format(s$habitat_capacity)),
    if (s$growth != 1) paste0("growth x", format(s$growth)),
    if (s$survival != 1) paste0("survival of stocked fish x", format(s$survival)),
    if (is.null(s$class_mix)) {
      paste0("anglers ", s$angler_class)
    } else {
      paste0("anglers ", paste0(angler_class_names()[-1L], " ", s$class_mix, "%", collapse = ", "))
    }
  )
  paste(strwrap(paste(parts, collapse = ", "), width = 110L), collapse = "\n")
}

# "Harvest_D: harvest (fish per ha)", wrapped for a chart title.
variable_title <- function(variable, trajectory = FALSE) {
  catalogue <- fennow_variables(trajectory = trajectory)
  row <- match(variable, catalogue$label)
  if (is.na(row)) return(variable)
  unit <- catalogue$unit[row]
  title <- paste0(variable, ": ", catalogue$words[row], if (nzchar(unit)) paste0(" (", unit, ")"))
  paste(strwrap(title, width = 90L), collapse = "\n")
}

# "Harvest_D (fish per ha)" for an axis.
variable_axis <- function(variable) {
  catalogue <- fennow_variables()
  unit <- catalogue$unit[match(variable, catalogue$label)]
  if (is.na(unit) || !nzchar(unit)) variable else paste0(variable, " (", unit, ")")
}

check_variable <- function(argument, variable, known) {
  if (!is_string(variable) || !variable %in% known) fennow_abort(argument, variable, quoted_list(known))
  variable
}

# The first, middle and last level, for a legend or colour bar of levels.
level_breaks <- function() {
  last <- level_count() - 1L
  unique(c(0L, last %/% 2L, last))
}

facet_scales <- c("fixed", "free_x", "free_y", "free")

check_scales <- function(scales) {
  if (!is_string(scales) || !scales %in% facet_scales) fennow_abort("scales", scales, quoted_list(facet_scales))
  scales
}

check_classes <- function(angler_class, known) {
  if (is.null(angler_class)) return(known)
  if (!is.character(angler_class) || anyNA(angler_class) ||
      !all(tolower(angler_class) %in% tolower(known))) {
    fennow_abort("angler_class", angler_class, paste0("NULL (all) or some of ", quoted_list(known)))
  }
  known[tolower(known) %in% tolower(angler_class)]
}

# A grouping key of several columns in which NA (a lake-level variable's class) is a value of its own.
group_key <- function(...) {
  parts <- lapply(list(...), function(v) ifelse(is.na(v), "", as.character(v)))
  interaction(parts, drop = TRUE)
}

keep_classes <- function(frame, classes) {
  frame[is.na(frame$angler_class) | frame$angler_class %in% classes, , drop = FALSE]
}

# One label per scenario: "1 minimum size limit (cm)", with the repeated setting's values if any.
scenario_labels <- function(sweep, with_axis = TRUE) {
  plan <- sweep$plan
  levers <- fennow_levers()
  at <- match(plan$lever, levers$name)
  label <- paste0(plan$scenario, " ", levers$words[at], " (", levers$unit[at], ")")
  axes <- sweep$axes
  for (s in seq_len(nrow(plan))) {
    a <- axes[axes$scenario == s, , drop = FALSE]
    if (with_axis && !is.na(a$axis[1L])) {
      label[s] <- paste0(label[s], "\nrepeated over ", a$axis[1L], " = ",
                         paste(format(a$axis_value, digits = 4), collapse = ", "))
    }
  }
  factor(label, levels = unique(label))
}

sweep_panels <- function(frame, sweep, variable, title, scales) {
  labels <- scenario_labels(sweep)
  frame$panel <- labels[frame$scenario]
  frame$repetition <- factor(frame$repetition)
  several_classes <- length(unique(stats::na.omit(frame$angler_class))) > 1L
  several_repetitions <- nlevels(frame$repetition) > 1L
  frame$group <- group_key(frame$repetition, frame$angler_class)
  chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$lever_value, y = .data$value, group = .data$group))
  if (several_repetitions) chart <- chart + ggplot2::aes(colour = .data$repetition)
  if (several_classes) chart <- chart + ggplot2::aes(linetype = .data$angler_class)
  chart +
    ggplot2::geom_line() +
    ggplot2::geom_point(size = 1.2) +
    ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales) +
    ggplot2::labs(x = "lever value at the level", y = variable_axis(variable), title = title,
                  colour = "repetition", linetype = "angler class") +
    ggplot2::theme_bw()
}

autoplot.fennow_sweep <- function(object, type = c("sweep", "tradeoff", "trajectory"),
                                  variable = "Nd_lake", y = NULL, angler_class = NULL,
                                  scales = "free_x", ...) {
  if (!is_string(type[1L]) || !type[1L] %in% plot_types) fennow_abort("type", type, quoted_list(plot_types))
  type <- type[1L]
  check_scales(scales)
  subtitle <- chart_subtitle(object$settings)

  if (type == "trajectory") {
    frames <- object$trajectories
    if (is.null(frames)) {
      stop(fennow_error("the sweep kept no trajectories; run it with `trajectories = TRUE`",
        argument = "type", value = type, accepted = "\"sweep\", \"tradeoff\""
      ))
    }
    variable <- check_variable("variable", variable, unique(frames$variable))
    classes <- check_classes(angler_class, unique(stats::na.omit(frames$angler_class)))
    frame <- keep_classes(frames[frames$variable == variable & !is.na(frames$value), , drop = FALSE], classes)
    several_repetitions <- length(unique(frame$repetition)) > 1L
    frame$panel <- scenario_labels(object, with_axis = !several_repetitions)[frame$scenario]
    frame$group <- group_key(frame$level, frame$repetition, frame$angler_class)
    chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$year, y = .data$value, colour = .data$level,
                                                 group = .data$group))
    if (length(unique(stats::na.omit(frame$angler_class))) > 1L) {
      chart <- chart + ggplot2::aes(linetype = .data$angler_class)
    }
    facets <- if (several_repetitions) {
      ggplot2::facet_grid(ggplot2::vars(.data$repetition), ggplot2::vars(.data$panel),
                          labeller = ggplot2::labeller(repetition = ggplot2::label_both), scales = scales)
    } else {
      ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales)
    }
    return(chart +
      ggplot2::geom_line(linewidth = 0.3) +
      facets +
      ggplot2::scale_colour_viridis_c(breaks = level_breaks()) +
      ggplot2::labs(x = "year", y = variable_axis(variable), colour = "level", linetype = "angler class",
                    title = variable_title(variable, trajectory = TRUE), subtitle = subtitle) +
      ggplot2::theme_bw())
  }

  results <- object$results
  known <- unique(results$variable)
  variable <- check_variable("variable", variable, known)
  classes <- check_classes(angler_class, unique(stats::na.omit(results$angler_class)))

  if (type == "sweep") {
    frame <- keep_classes(results[results$variable == variable & !is.na(results$value), , drop = FALSE], classes)
    return(sweep_panels(frame, object, variable, variable_title(variable), scales) +
      ggplot2::labs(subtitle = subtitle))
  }

  # Trade-off: one point per level, joined in level order, for each scenario and repetition.
  if (is.null(y)) fennow_abort("y", y, paste0("a second variable for the trade-off: ", quoted_list(known)))
  y <- check_variable("y", y, known)
  px <- keep_classes(results[results$variable == variable, , drop = FALSE], classes)
  py <- keep_classes(results[results$variable == y, , drop = FALSE], classes)
  keys <- c("scenario", "repetition", "level")
  if (!all(is.na(px$angler_class)) && !all(is.na(py$angler_class))) keys <- c(keys, "angler_class")
  frame <- merge(px[, c(keys, setdiff("angler_class", keys), "value", "lever")],
                 py[, c(keys, "value")], by = keys, suffixes = c("_x", "_y"))
  frame <- frame[order(frame$scenario, frame$repetition, frame$level), , drop = FALSE]
  frame$panel <- scenario_labels(object)[frame$scenario]
  frame$group <- group_key(frame$scenario, frame$repetition, frame$angler_class)
  ggplot2::ggplot(frame, ggplot2::aes(x = .data$value_x, y = .data$value_y, colour = .data$panel,
                                      group = .data$group)) +
    ggplot2::geom_path() +
    ggplot2::geom_point(ggplot2::aes(size = .data$level)) +
    ggplot2::scale_size(range = c(0.6, 2.6), breaks = level_breaks()) +
    ggplot2::labs(x = variable_axis(variable), y = variable_axis(y), colour = "scenario",
                  size = "level", title = paste0("Trade-off across levels: ", variable, " and ", y),
                  subtitle = subtitle) +
    ggplot2::theme_bw()
}

plot.fennow_sweep <- function(x, ...) {
  chart <- autoplot.fennow_sweep(x, ...)
  print(chart)
  invisible(chart)
}
