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

# A mix gives a share to every class but the first (the generic angler of a single group); a named
# vector may give them in any order. The values themselves are the library's to check.
class_mix_percent <- function(class_mix) {
  if (is.null(class_mix) || is.null(names(class_mix))) return(class_mix)
  names <- tolower(angler_class_names())[-1L]
  order <- match(tolower(names(class_mix)), names)
  if (length(class_mix) != length(names) || anyNA(order) || anyDuplicated(order)) return(unname(class_mix)[0L])
  class_mix[order] <- class_mix
  unname(class_mix)
}

# An argument's value as the text a person would type, which the library reads: numbers with every
# digit that tells the double, several values separated by commas.
setting_text <- function(value) {
  if (is.null(value)) return("0")
  if (is.logical(value)) return(paste(ifelse(is.na(value), "NA", ifelse(value, "true", "false")), collapse = ","))
  if (is.numeric(value)) {
    return(paste(vapply(value, function(v) if (is.na(v)) "NA" else format(v, digits = 17), ""), collapse = ","))
  }
  if (is.character(value)) return(paste(value, collapse = ","))
  show_value(value)
}

# Checks one sweep's arguments through the library's rule table (the arguments are the settings' names
# or their aliases); returns list(engine = the engine's settings, chosen = the sweep's settings as the
# user sees them).
sweep_settings <- function(species = "pike", scenario_type = 0, licences = 5, stocking_interval = 1,
                           habitat_productivity = 1, habitat_capacity = 1, growth = 1, survival = 1,
                           angler_class = "generic", class_mix = NULL, threads = 0,
                           trajectories = FALSE, where = NULL, call = NULL) {
  args <- list(
    species = species, scenario_type = scenario_type, licences = licences,
    stocking_interval = stocking_interval, habitat_productivity = habitat_productivity,
    habitat_capacity = habitat_capacity, growth = growth, survival = survival,
    angler_class = angler_class, class_mix = class_mix_percent(class_mix), threads = threads,
    trajectories = trajectories
  )
  texts <- vapply(args, setting_text, "")
  answer <- .Call(fennow_r_settings_set, names(texts), unname(texts))
  if (nzchar(answer$message)) {
    argument <- answer$name
    sentence <- argument_sentence(answer$message, argument, args[[argument]], answer$settings)
    message <- paste0(where, if (!is.null(where)) ": ", sentence)
    stop(fennow_error(message, argument, args[[argument]], NULL, call))
  }
  engine <- answer$settings
  catalogue <- fennow_species()
  code <- engine$species_code
  percent <- if (engine$class_mix != 0L) engine$class_percent else NULL
  chosen <- list(
    species = catalogue$key[match(code, catalogue$code)],
    species_name = catalogue$name[match(code, catalogue$code)],
    scenario_type = engine$scenario_type,
    licences = engine$licence_density,
    stocking_interval = as.integer(stocking_interval_values()[engine$stocking_interval_index + 1L]),
    habitat_productivity = habitat_productivity_values()[engine$habitat_dd_index + 1L],
    habitat_capacity = habitat_capacity_values()[engine$habitat_slope_index + 1L],
    growth = growth_values()[engine$growth_index + 1L],
    survival = survival_values()[engine$survival_index + 1L],
    angler_class = angler_class_names()[engine$angler_class + 1L],
    class_mix = percent
  )
  list(engine = engine, chosen = chosen)
}

# The library's sentence names its setting ("licence_density is 1e+300, ..."); where the argument gave
# that very value under another name (licences), the sentence names the argument instead. An argument
# that picks an index (habitat_capacity = 0.5 for habitat_slope_index 0) leads the library's sentence,
# whose values are the indices.
argument_sentence <- function(message, argument, value, engine) {
  setting <- sub(" .*$", "", message)
  if (identical(setting, argument)) return(message)
  same <- is.numeric(value) && length(value) == 1L && setting %in% names(engine) &&
    identical(as.numeric(value), as.numeric(engine[[setting]]))
  if (same) return(paste0(argument, substring(message, nchar(setting) + 1L)))
  paste0(argument, " = ", show_value(value), ": ", message)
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
    fennow_abort("output_dir", output_dir, "NULL (no files) or the path of a directory that exists or can be created",
                 problem = "the directory cannot be created", call = call)
  }
  normalizePath(path, mustWork = TRUE)
}
