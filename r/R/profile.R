# Species profiles: every number the model reads about a species and its fishery, as an R object to
# change and run (`fennow_sweep(profile = p)`), and as the library's JSON or CSV file.

#' A species profile
#'
#' A built-in species as a profile: its name, the built-in species it is based on, the anglers'
#' preference record and the value of every field (biology, stocking, angling constants, preference
#' coefficients). Change values with `p$values[["growthIncrement"]] <- 21.5`, run it with
#' `fennow_sweep(profile = p)`, write it with [fennow_profile_write()].
#'
#' @param species A species key ("pike", "eel-stocked", ...) or code, as [fennow_species()] lists them.
#' @return A list of class `fennow_profile` with `name`, `based_on`, `preference` and `values`.
#' @export
fennow_profile <- function(species = "pike") {
  catalogue <- fennow_species()
  code <- if (is.numeric(species)) species else catalogue$code[match(tolower(species), catalogue$key)]
  if (length(code) != 1L || is.na(code) || !(code %in% catalogue$code)) {
    fennow_abort("species", species, paste0("one of ", quoted_list(catalogue$key)), call = sys.call())
  }
  new_profile(.Call(fennow_r_profile_builtin, as.integer(code)))
}

#' Read a species profile file
#'
#' @param path A profile written as JSON or CSV (by [fennow_profile_write()] or `fennow profile export`).
#' @return A `fennow_profile`; an error naming the field, its value and what is accepted otherwise.
#' @export
fennow_profile_read <- function(path) {
  if (!is_string(path) || !file.exists(path)) fennow_abort("path", path, "the path of a profile file", call = sys.call())
  text <- paste(readLines(path, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
  raw <- .Call(fennow_r_profile_parse, text)
  if (!is.null(raw$error)) stop(fennow_error(paste0(path, ": ", raw$error), argument = "path", value = path))
  new_profile(raw)
}

#' Write a species profile file
#'
#' @param profile A `fennow_profile`.
#' @param path The file to write.
#' @param format "json" (the canonical form) or "csv" (section,field,value,unit,meaning rows).
#' @return `path`, invisibly.
#' @export
fennow_profile_write <- function(profile, path, format = c("json", "csv")) {
  format <- match.arg(format)
  text <- profile_text(profile, csv = format == "csv", call = sys.call())
  writeLines(text, path, sep = "", useBytes = TRUE)
  invisible(path)
}

#' @export
print.fennow_profile <- function(x, ...) {
  fields <- profile_fields()
  cat("fennow profile \"", x$name, "\"", if (nzchar(x$based_on)) paste0(", based on ", x$based_on), "\n", sep = "")
  cat("preference record: ", if (nzchar(x$preference)) x$preference else "rows of its own", "\n", sep = "")
  shown <- fields$section != "preference"
  table <- data.frame(
    section = fields$section[shown], field = fields$field[shown],
    value = vapply(unname(x$values[fields$field[shown]]), format, "", digits = 15),
    unit = fields$unit[shown], stringsAsFactors = FALSE
  )
  print(table, row.names = FALSE, right = FALSE)
  invisible(x)
}

new_profile <- function(raw) {
  structure(list(name = raw$name, based_on = raw$based_on, preference = raw$preference, values = raw$values),
            class = "fennow_profile")
}

profile_fields <- function() cached("profile_fields", function() as_frame(.Call(fennow_r_profile_fields)))

# The profile as the library's text; the fields of the R object over those of its based_on species.
profile_text <- function(profile, csv = FALSE, call = NULL) {
  if (!inherits(profile, "fennow_profile")) {
    fennow_abort("profile", profile, "a fennow_profile (fennow_profile() or fennow_profile_read())", call = call)
  }
  catalogue <- fennow_species()
  based <- if (nzchar(profile$based_on)) profile$based_on else "Pike"
  code <- catalogue$code[match(tolower(based), tolower(catalogue$name))]
  values <- profile$values
  storage.mode(values) <- "double"
  raw <- .Call(fennow_r_profile_text, as.integer(code), profile$name, profile$preference, values, csv)
  if (!is.null(raw$error)) stop(fennow_error(raw$error, argument = "profile", value = profile$name, call = call))
  raw$text
}
