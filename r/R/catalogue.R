# The library's catalogue (species, sweep plans, levers, variables, angler classes) as data frames.
# Everything here is read from the compiled library, never kept as a copy, and cached per session.

catalogue_cache <- new.env(parent = emptyenv())

cached <- function(name, compute) {
  if (is.null(catalogue_cache[[name]])) catalogue_cache[[name]] <- compute()
  catalogue_cache[[name]]
}

as_frame <- function(columns) {
  as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE)
}

fennow_species <- function() {
  cached("species", function() {
    species <- as_frame(.Call(fennow_r_species))
    species[, c("key", "name", "code", "words", setdiff(names(species), c("key", "name", "code", "words")))]
  })
}

fennow_variables <- function(trajectory = FALSE) {
  if (!is_flag(trajectory)) {
    fennow_abort("trajectory", trajectory, "TRUE or FALSE")
  }
  cached(if (trajectory) "trajectory_variables" else "variables", function() {
    as_frame(.Call(fennow_r_variables, trajectory))
  })
}

fennow_levers <- function() {
  cached("levers", function() {
    levers <- as_frame(.Call(fennow_r_levers))
    # R counts columns from 1; the library from 0.
    levers$column <- levers$column + 1L
    levers
  })
}

fennow_plan <- function(scenario_type = NULL) {
  plans <- cached("plans", function() {
    raw <- .Call(fennow_r_plans)
    levers <- fennow_levers()
    lever_name <- function(index) ifelse(index < 0L, NA_character_, levers$name[match(index, levers$lever)])
    lever_column <- function(index) ifelse(index < 0L, NA_character_, levers$column_label[match(index, levers$lever)])
    plan <- data.frame(
      scenario_type = raw$scenario_type,
      scenario = raw$scenario + 1L,
      lever = lever_name(raw$lever),
      lever_words = levers$words[match(raw$lever, levers$lever)],
      x_column = lever_column(raw$lever),
      axis = lever_name(raw$axis_lever),
      axis_words = ifelse(raw$axis_words == "", NA_character_, raw$axis_words),
      repetitions = raw$repetitions,
      level_simulations = raw$level_simulations,
      words = raw$words,
      stringsAsFactors = FALSE
    )
    plan$repetition_levels <- I(raw$repetition_levels)
    plan
  })
  if (is.null(scenario_type)) {
    return(plans)
  }
  types <- unique(plans$scenario_type)
  if (!is.numeric(scenario_type) || anyNA(scenario_type) || !all(scenario_type %in% types)) {
    fennow_abort("scenario_type", scenario_type, paste(range(types), collapse = " to "))
  }
  out <- plans[plans$scenario_type %in% scenario_type, , drop = FALSE]
  rownames(out) <- NULL
  out
}

# Internal catalogue pieces.
settings_columns <- function() cached("settings_columns", function() as_frame(.Call(fennow_r_settings_columns)))
angler_class_names <- function() cached("angler_classes", function() .Call(fennow_r_angler_classes))
detail_names <- function() cached("detail_names", function() .Call(fennow_r_detail_names))
engine_defaults <- function() cached("defaults", function() .Call(fennow_r_settings_init))
# What an index setting of the engine ("growth_index", ...) selects, in index order.
setting_values <- function(field) {
  cached(paste0("values:", field), function() .Call(fennow_r_setting_values, field))
}
# The shape every sweep shares: levels per scenario, years per level simulation, first angling year.
sweep_dimensions <- function() cached("dimensions", function() .Call(fennow_r_dimensions))
level_count <- function() sweep_dimensions()$levels
# The levels 0 to level_count() - 1 as the result tables number them.
level_numbers <- function() seq_len(level_count()) - 1L
