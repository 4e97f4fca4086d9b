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

# "harvest (fish per ha)", wrapped for a chart title: the catalogue's words and unit.
variable_title <- function(variable, trajectory = FALSE) {
  catalogue <- fennow_variables(trajectory = trajectory)
  row <- match(variable, catalogue$label)
  if (is.na(row)) return(variable)
  unit <- catalogue$unit[row]
  title <- paste0(catalogue$words[row], if (nzchar(unit)) paste0(" (", unit, ")"))
  paste(strwrap(title, width = 90L), collapse = "\n")
}

# "willingness to pay (100 money units per angler)" for an axis: the catalogue's words up to their
# explanation (a colon, "for ...", a comma), without "of the angler class", and the unit.
variable_axis <- function(variable, trajectory = FALSE) {
  catalogue <- fennow_variables(trajectory = trajectory)
  row <- match(variable, catalogue$label)
  if (is.na(row)) return(variable)
  words <- sub("(:| for |, ).*$", "", catalogue$words[row])
  words <- sub(" of the angler class", "", words, fixed = TRUE)
  unit <- catalogue$unit[row]
  if (nzchar(unit)) paste0(words, " (", unit, ")") else words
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

# One label per scenario: "1 minimum size limit (cm)".
scenario_labels <- function(sweep) {
  plan <- sweep$plan
  levers <- fennow_levers()
  at <- match(plan$lever, levers$name)
  label <- paste0(plan$scenario, " ", levers$words[at], " (", levers$unit[at], ")")
  factor(label, levels = unique(label))
}

# What the repetitions vary, for a legend: "minimum size limit (cm)"; NULL without repetitions.
repetition_title <- function(sweep) {
  axes <- sweep$axes
  named <- axes$axis[!is.na(axes$axis)]
  if (max(axes$repetition) < 2L || length(named) == 0L) return(NULL)
  levers <- fennow_levers()
  at <- match(named[1L], levers$name)
  if (is.na(at)) named[1L] else paste0(levers$words[at], " (", levers$unit[at], ")")
}

# Each row's repeated setting's value as a legend entry ("50.4"), ordered by value; the repetition's
# number where a scenario repeats nothing.
repetition_values <- function(frame, sweep) {
  axes <- sweep$axes
  value <- axes$axis_value[match(paste(frame$scenario, frame$repetition), paste(axes$scenario, axes$repetition))]
  label <- ifelse(is.na(value), paste("repetition", frame$repetition), as.character(signif(value, 4)))
  factor(label, levels = unique(label[order(is.na(value), value, frame$repetition)]))
}

# Colours told apart with every common kind of colour blindness (Okabe and Ito).
okabe_ito <- c("#0072B2", "#E69F00", "#009E73", "#D55E00", "#CC79A7", "#56B4E9", "#000000", "#F0E442")

sweep_panels <- function(frame, sweep, variable, title, scales) {
  labels <- scenario_labels(sweep)
  frame$panel <- labels[frame$scenario]
  frame$repeated <- repetition_values(frame, sweep)
  several_classes <- length(unique(stats::na.omit(frame$angler_class))) > 1L
  several_repetitions <- nlevels(frame$repeated) > 1L
  frame$group <- group_key(frame$repetition, frame$angler_class)
  chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$lever_value, y = .data$value, group = .data$group))
  if (several_repetitions) {
    chart <- chart + ggplot2::aes(colour = .data$repeated) + ggplot2::scale_colour_manual(values = okabe_ito)
  }
  if (several_classes) chart <- chart + ggplot2::aes(linetype = .data$angler_class)
  chart +
    ggplot2::geom_line() +
    ggplot2::geom_point(size = 1.2) +
    ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales) +
    ggplot2::labs(x = "the lever's value at each level (each panel names its lever)", y = variable_axis(variable),
                  title = title, colour = repetition_title(sweep), linetype = "angler class") +
    ggplot2::theme_bw()
}

autoplot.fennow_sweep <- function(object, type = c("sweep", "tradeoff", "trajectory"),
                                  variable = "Nd_lake", y = NULL, angler_class = NULL,
                                  scales = "free", ...) {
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
    frame$panel <- scenario_labels(object)[frame$scenario]
    # Each row of panels names the repeated setting's value: "minimum size limit (cm): 50.4".
    repeated <- repetition_values(frame, object)
    prefix <- repetition_title(object)
    frame$repeated <- factor(paste0(if (is.null(prefix)) "" else paste0(prefix, ": "), repeated),
                             levels = paste0(if (is.null(prefix)) "" else paste0(prefix, ": "), levels(repeated)))
    frame$group <- group_key(frame$level, frame$repetition, frame$angler_class)
    chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$year, y = .data$value, colour = .data$level,
                                                 group = .data$group))
    if (length(unique(stats::na.omit(frame$angler_class))) > 1L) {
      chart <- chart + ggplot2::aes(linetype = .data$angler_class)
    }
    facets <- if (several_repetitions) {
      ggplot2::facet_grid(ggplot2::vars(.data$repeated), ggplot2::vars(.data$panel), scales = scales,
                          labeller = ggplot2::label_wrap_gen(width = 24))
    } else {
      ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales)
    }
    return(chart +
      ggplot2::geom_line(linewidth = 0.3) +
      facets +
      ggplot2::scale_colour_viridis_c(breaks = level_breaks(), end = 0.85) +
      ggplot2::labs(x = "year", y = variable_axis(variable, trajectory = TRUE), colour = "level", linetype = "angler class",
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
  frame$repeated <- repetition_values(frame, object)
  frame$group <- group_key(frame$scenario, frame$repetition, frame$angler_class)
  several_repetitions <- nlevels(frame$repeated) > 1L
  # Small multiples: one panel per scenario on its own scales, one colour per repetition, each marker
  # labelled with its level; the status quo (level 0) ringed.
  chart <- ggplot2::ggplot(frame, ggplot2::aes(x = .data$value_x, y = .data$value_y, group = .data$group))
  one <- if (several_repetitions) list() else list(colour = okabe_ito[1L])
  if (several_repetitions) {
    chart <- chart + ggplot2::aes(colour = .data$repeated) + ggplot2::scale_colour_manual(values = okabe_ito)
  }
  chart +
    do.call(ggplot2::geom_path, one) +
    do.call(ggplot2::geom_point, c(list(size = 1.6), one)) +
    ggplot2::geom_point(data = frame[frame$level == 0L, , drop = FALSE], shape = 1, size = 4, stroke = 0.8,
                        colour = "black") +
    ggplot2::geom_text(ggplot2::aes(label = .data$level), size = 2.6, hjust = -0.4, vjust = -0.4,
                       colour = "grey20", show.legend = FALSE) +
    ggplot2::facet_wrap(ggplot2::vars(.data$panel), scales = scales) +
    ggplot2::labs(x = variable_axis(variable), y = variable_axis(y), colour = repetition_title(object),
                  title = paste(strwrap(paste0("Trade-off across the levels: ", variable_axis(y), " against ",
                                               variable_axis(variable)), width = 80L), collapse = "\n"),
                  subtitle = paste0(subtitle, "\nmarkers labelled with their level; ringed: the status quo, level 0")) +
    ggplot2::theme_bw()
}

plot.fennow_sweep <- function(x, ...) {
  chart <- autoplot.fennow_sweep(x, ...)
  print(chart)
  invisible(chart)
}
