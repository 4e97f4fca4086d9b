# The R package's side of tools/engine_values.c: runs a sweep with fennow_sweep() (the arguments are
# R expressions, e.g. 'species = "perch"' 'class_mix = c(50, 30, 20)'), writes the engine settings it
# sent to the file named by the first argument, and prints every value of its data frames in the
# form engine_values prints them.
args <- commandArgs(trailingOnly = TRUE)
call <- str2lang(paste0("fennow::fennow_sweep(", paste(args[-1L], collapse = ", "),
                        ", trajectories = TRUE, progress = FALSE)"))
x <- eval(call)
s <- x$engine_settings
writeLines(paste(c(s$species_code, sprintf("%.17g", s$licence_density), s$scenario_type,
                   s$stocking_interval_index, s$habitat_dd_index, s$habitat_slope_index, s$growth_index,
                   s$survival_index, s$class_mix, s$class_percent, s$angler_class, 0L, 1L),
                 collapse = " "), args[1L])

# NaN is the engine's nan; NA is a stand-in of the result files made missing by the package: -1 for
# stocked fish where nothing is stocked, twice the maximum length for no upper size limit.
hex <- function(v, stand_in = -1) {
  ifelse(is.nan(v), "nan", sprintf("%a", ifelse(is.na(v), stand_in, v)))
}
species <- fennow::fennow_species()
no_upper_limit <- 2 * species$max_length_cm[match(x$settings$species, species$key)]
r <- as.data.frame(x)
label <- paste0(r$variable, ifelse(is.na(r$angler_class), "", r$angler_class))
row <- (r$scenario - 1L) * 11L + r$level
lines <- paste(label, row, paste0("rep", r$repetition), hex(r$value))
first <- r$repetition == 1L
for (column in fennow:::settings_columns()$label) {
  lines <- c(lines, paste(label[first], row[first], column,
                          hex(r[[column]][first], if (column == "USL_cm") no_upper_limit else -1)))
}
t <- as.data.frame(x, what = "trajectories")
column <- paste0(t$variable, ifelse(is.na(t$angler_class), "", t$angler_class))
lines <- c(lines, paste("trajectory", t$scenario, t$repetition, t$level, t$year, column, hex(t$value)))
writeLines(lines)
