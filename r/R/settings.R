# Checking the arguments of a sweep and turning them into the engine's settings record. Every check
# runs before anything is simulated; a bad value stops with a condition of class "fennow_error" that
# names the argument and the values it accepts.

# The values behind the engine's index settings, in index order, as the library lists them.
habitat_productivity_values <- function() setting_values("habitat_dd_index")
habitat_capacity_values <- function() setting_values("habitat_slope_index")
growth_values <- function() setting_values("growth_index")
survival_values <- function() setting_values("survival_index")
stocking_interval_values <- function() setting_values("stocking_interval_index")

# The arguments of fennow_sweep() that describe the sweep itself (and may be columns of a batch grid).
sweep_setting_names <- c(
  "species", "scenario_type", "licences", "stocking_interval", "habitat_productivity",
  "habitat_capacity", "growth", "survival", "angler_class", "class_mix"
)

fennow_error <- function(message, argument = NULL, value = NULL, accepted = NULL, call = NULL,
                         class = character()) {
  structure(
    class = c(class, "fennow_error", "error", "condition"),
    list(message = message, call = call, argument = argument, value = value, accepted = accepted)
  )
}

show_value <- function(value) {
  if (is.null(value)) return("NULL")
  text <- paste(deparse(value, width.cutoff = 60L), collapse = " ")
  if (nchar(text) > 60L) text <- paste0(substr(text, 1L, 57L), "...")
  text
}

# Stops with a fennow_error: "`argument` = value is not accepted. Accepted values: ...".
fennow_abort <- function(argument, value, accepted, problem = NULL, where = NULL, call = NULL) {
  message <- paste0(
    where, if (!is.null(where)) ": ",
    "invalid `", argument, "` = ", show_value(value),
    if (!is.null(problem)) paste0(" (", problem, ")"),
    ". Accepted values: ", accepted, "."
  )
  stop(fennow_error(message, argument, value, accepted, call))
}

is_flag <- function(x) is.logical(x) && length(x) == 1L && !is.na(x)
is_number <- function(x) is.numeric(x) && length(x) == 1L && !is.na(x)
is_whole <- function(x) is_number(x) && is.finite(x) && x == round(x)
is_string <- function(x) is.character(x) && length(x) == 1L && !is.na(x)

quoted_list <- function(words) paste0("\"", words, "\"", collapse = ", ")

species_code <- function(species, where, call) {
  catalogue <- fennow_species()
  codes <- sort(catalogue$code)
  accepted <- paste0(
    quoted_list(catalogue$key), ", or a species code ",
    paste(codes, collapse = ", ")
  )
  if (is_string(species)) {
    row <- match(tolower(species), catalogue$key)
    if (!is.na(row)) return(catalogue$code[row])
  } else if (is_whole(species) && species %in% catalogue$code) {
    return(as.integer(species))
  }
  fennow_abort("species", species, accepted, where = where, call = call)
}

# The index of one of the values an index setting accepts.
value_index <- function(argument, value, table, where, call) {
  if (is_number(value)) {
    index <- match(value, table)
    if (!is.na(index)) return(index - 1L)
  }
  fennow_abort(argument, value, paste(as.character(table), collapse = ", "), where = where, call = call)
}

whole_in <- function(argument, value, low, high, what, where, call) {
  if (!is_whole(value) || value < low || value > high) {
    fennow_abort(argument, value, paste0(what, ", a whole number ", low, " to ", high), where = where, call = call)
  }
  as.integer(value)
}

angler_class_index <- function(angler_class, where, call) {
  names <- angler_class_names()
  accepted <- paste0(quoted_list(tolower(names)), " (or 0 to ", length(names) - 1L, ")")
  if (is_string(angler_class)) {
    index <- match(tolower(angler_class), tolower(names))
    if (!is.na(index)) return(index - 1L)
  } else if (is_whole(angler_class) && angler_class >= 0 && angler_class < length(names)) {
    return(as.integer(angler_class))
  }
  fennow_abort("angler_class", angler_class, accepted, where = where, call = call)
}

# A mix gives a share to every class but the first (the generic angler of a single group).
class_mix_percent <- function(class_mix, where, call) {
  names <- tolower(angler_class_names())[-1L]
  accepted <- paste0(
    "NULL (one angler group of `angler_class`) or a percentage 0 to 100 for each of ",
    paste(angler_class_names()[-1L], collapse = ", ")
  )
  if (is.null(class_mix)) return(NULL)
  ok <- is.numeric(class_mix) && length(class_mix) == length(names) && !anyNA(class_mix) &&
    all(is.finite(class_mix)) && all(class_mix == round(class_mix)) &&
    all(class_mix >= 0 & class_mix <= 100)
  if (ok && !is.null(names(class_mix))) {
    order <- match(tolower(names(class_mix)), names)
    ok <- !anyNA(order) && !anyDuplicated(order)
    if (ok) class_mix[order] <- class_mix
  }
  if (!ok) fennow_abort("class_mix", class_mix, accepted, where = where, call = call)
  as.integer(unname(class_mix))
}

# Checks one sweep's arguments; returns list(engine = the engine's settings, chosen = the sweep's
# settings as the user sees them).
sweep_settings <- function(species = "pike", scenario_type = 0, licences = 5, stocking_interval = 1,
                           habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
                           angler_class = "generic", class_mix = NULL, threads = 0,
                           trajectories = FALSE, where = NULL, call = NULL) {
  code <- species_code(species, where, call)
  types <- unique(fennow_plan()$scenario_type)
  type <- whole_in("scenario_type", scenario_type, min(types), max(types), "a scenario type", where, call)
  if (!is_number(licences) || !is.finite(licences) || licences < 0) {
    fennow_abort("licences", licences, "a finite number of licences per ha, 0 or more", where = where, call = call)
  }
  years <- stocking_interval_values()
  interval <- whole_in("stocking_interval", stocking_interval, min(years), max(years),
                       "years between stocking events", where, call)
  interval_i <- value_index("stocking_interval", interval, years, where, call)
  productivity <- value_index("habitat_productivity", habitat_productivity, habitat_productivity_values(), where, call)
  capacity <- value_index("habitat_capacity", habitat_capacity, habitat_capacity_values(), where, call)
  if (habitat_productivity_values()[productivity + 1L] != 1 && habitat_capacity_values()[capacity + 1L] != 1) {
    fennow_abort("habitat_capacity", habitat_capacity,
      "1 while `habitat_productivity` is not 1",
      problem = "the model applies one habitat change at a time", where = where, call = call
    )
  }
  growth_i <- value_index("growth", growth, growth_values(), where, call)
  survival_i <- value_index("survival", survival, survival_values(), where, call)
  class_i <- angler_class_index(angler_class, where, call)
  percent <- class_mix_percent(class_mix, where, call)
  if (!is_whole(threads) || threads < 0 || threads > .Machine$integer.max) {
    fennow_abort("threads", threads, "0 (all cores) or a whole number of worker threads", where = where, call = call)
  }
  if (!is_flag(trajectories)) {
    fennow_abort("trajectories", trajectories, "TRUE or FALSE", where = where, call = call)
  }

  engine <- list(
    species_code = code,
    licence_density = as.double(licences),
    scenario_type = type,
    stocking_interval_index = interval_i,
    habitat_dd_index = productivity,
    habitat_slope_index = capacity,
    growth_index = growth_i,
    survival_index = survival_i,
    class_mix = if (is.null(percent)) 0L else 1L,
    class_percent = if (is.null(percent)) c(0L, 0L, 0L) else percent,
    angler_class = class_i,
    threads = as.integer(threads),
    trajectories = as.integer(trajectories)
  )
  catalogue <- fennow_species()
  chosen <- list(
    species = catalogue$key[match(code, catalogue$code)],
    species_name = catalogue$name[match(code, catalogue$code)],
    scenario_type = type,
    licences = as.double(licences),
    stocking_interval = as.integer(years[interval_i + 1L]),
    habitat_productivity = habitat_productivity_values()[productivity + 1L],
    habitat_capacity = habitat_capacity_values()[capacity + 1L],
    growth = growth_values()[growth_i + 1L],
    survival = survival_values()[survival_i + 1L],
    angler_class = angler_class_names()[class_i + 1L],
    class_mix = percent
  )
  list(engine = engine, chosen = chosen)
}

check_output_dir <- function(output_dir, where = NULL, call = NULL) {
  if (is.null(output_dir)) return(NULL)
  if (!is_string(output_dir) || !nzchar(output_dir)) {
    fennow_abort("output_dir", output_dir, "NULL (no files) or the path of a directory", where = where, call = call)
  }
  output_dir
}

# Creates the output directory (the engine writes into an existing one) and returns its path.
prepare_output_dir <- function(output_dir, call = NULL) {
  if (is.null(output_dir)) return(NULL)
  path <- path.expand(output_dir)
  if (!dir.exists(path) && !dir.create(path, recursive = TRUE, showWarnings = FALSE)) {
    stop(fennow_error(paste0("cannot create the output directory \"", output_dir, "\""),
      argument = "output_dir", value = output_dir, call = call
    ))
  }
  normalizePath(path, mustWork = TRUE)
}
