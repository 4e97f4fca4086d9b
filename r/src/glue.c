/*
 * The .Call interface of the fennow package: the engine's catalogue as lists of columns, and one sweep
 * run in its own engine with its results copied into R vectors.
 *
 * Everything the engine hands out is copied before the engine is freed, so no R object points into
 * library memory. R errors never cross the engine: the progress callback evaluates R code under
 * R_UnwindProtect, catches a jump (an error or an interrupt) there, cancels the run, and the jump is
 * resumed once the engine has returned and been freed.
 */
#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "fennow/engine.h"
#include "glue.h"

/* ---- small helpers ------------------------------------------------------------------------------ */

/* The length of an array member of the engine's records (class_percent, repetition_levels, values). */
#define COUNT_OF(array) ((int)(sizeof(array) / sizeof((array)[0])))

SEXP utf8(const char* text) { return Rf_mkCharCE(text != NULL ? text : "", CE_UTF8); }

SEXP scalar_string(const char* text) {
  SEXP out = PROTECT(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, utf8(text));
  UNPROTECT(1);
  return out;
}

/* A named list from parallel arrays of names and values; the values must be protected by the caller. */
SEXP named_list(int n, const char* const* names, SEXP* values) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP labels = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) {
    SET_VECTOR_ELT(out, i, values[i]);
    SET_STRING_ELT(labels, i, Rf_mkChar(names[i]));
  }
  Rf_setAttrib(out, R_NamesSymbol, labels);
  UNPROTECT(2);
  return out;
}

void fail_code(const char* what, int code) {
  Rf_error("fennow: %s failed inside the library (code %d)", what, code);
}

/* A table as list(label, variable, angler_class, rows, columns, column_labels, values); the values stay
   in the engine's row-major order. */
SEXP table_to_list(const fennow_table* table) {
  const int n = 7;
  const char* names[] = {"label", "variable", "angler_class", "rows", "columns", "column_labels", "values"};
  SEXP values[7];
  values[0] = PROTECT(scalar_string(table->label));
  values[1] = PROTECT(scalar_string(table->variable));
  values[2] = PROTECT(Rf_ScalarInteger(table->angler_class));
  values[3] = PROTECT(Rf_ScalarInteger(table->rows));
  values[4] = PROTECT(Rf_ScalarInteger(table->columns));
  values[5] = PROTECT(Rf_allocVector(STRSXP, table->columns));
  for (int32_t c = 0; c < table->columns; ++c) {
    SET_STRING_ELT(values[5], c, utf8(table->column_labels != NULL ? table->column_labels[c] : ""));
  }
  const R_xlen_t cells = (R_xlen_t)table->rows * (R_xlen_t)table->columns;
  values[6] = PROTECT(Rf_allocVector(REALSXP, cells));
  if (cells > 0) memcpy(REAL(values[6]), table->values, (size_t)cells * sizeof(double));
  SEXP out = named_list(n, names, values);
  UNPROTECT(7);
  return out;
}

/* ---- catalogue ---------------------------------------------------------------------------------- */

SEXP fennow_r_engine_version(void) { return Rf_ScalarInteger(fennow_engine_version()); }

SEXP fennow_r_species(void) {
  const int n = fennow_species_count();
  const char* names[] = {"code", "name", "key", "words", "natural_reproduction", "max_length_cm",
                         "fry_length_cm", "fingerling_length_cm", "age_maturation", "max_fry_density",
                         "max_fingerling_density", "max_adult_density"};
  SEXP columns[12];
  const SEXPTYPE types[] = {INTSXP, STRSXP, STRSXP, STRSXP, LGLSXP, REALSXP,
                            REALSXP, REALSXP, INTSXP, INTSXP, INTSXP, INTSXP};
  for (int c = 0; c < 12; ++c) columns[c] = PROTECT(Rf_allocVector(types[c], n));
  for (int i = 0; i < n; ++i) {
    fennow_species_info info;
    const int rc = fennow_species(i, &info);
    if (rc != FENNOW_OK) fail_code("fennow_species", rc);
    INTEGER(columns[0])[i] = info.code;
    SET_STRING_ELT(columns[1], i, utf8(info.name));
    SET_STRING_ELT(columns[2], i, utf8(info.key));
    SET_STRING_ELT(columns[3], i, utf8(info.words));
    LOGICAL(columns[4])[i] = info.natural_reproduction != 0;
    REAL(columns[5])[i] = info.max_length_cm;
    REAL(columns[6])[i] = info.fry_length_cm;
    REAL(columns[7])[i] = info.fingerling_length_cm;
    INTEGER(columns[8])[i] = info.age_maturation;
    INTEGER(columns[9])[i] = info.max_fry_density;
    INTEGER(columns[10])[i] = info.max_fingerling_density;
    INTEGER(columns[11])[i] = info.max_adult_density;
  }
  SEXP out = named_list(12, names, columns);
  UNPROTECT(12);
  return out;
}

/* The variables of the final output tables (trajectory FALSE) or of the trajectories (TRUE). */
SEXP fennow_r_variables(SEXP trajectory) {
  const int of_trajectories = Rf_asLogical(trajectory) == TRUE;
  const int n = of_trajectories ? fennow_trajectory_variable_count() : fennow_variable_count();
  const char* names[] = {"label", "words", "unit", "per_angler_class", "output_variable"};
  SEXP columns[5];
  const SEXPTYPE types[] = {STRSXP, STRSXP, STRSXP, LGLSXP, INTSXP};
  for (int c = 0; c < 5; ++c) columns[c] = PROTECT(Rf_allocVector(types[c], n));
  for (int i = 0; i < n; ++i) {
    fennow_variable_info info;
    const int rc = of_trajectories ? fennow_trajectory_variable(i, &info) : fennow_variable(i, &info);
    if (rc != FENNOW_OK) fail_code("fennow_variable", rc);
    SET_STRING_ELT(columns[0], i, utf8(info.label));
    SET_STRING_ELT(columns[1], i, utf8(info.words));
    SET_STRING_ELT(columns[2], i, utf8(info.unit));
    LOGICAL(columns[3])[i] = info.per_angler_class != 0;
    INTEGER(columns[4])[i] = info.output_variable;
  }
  SEXP out = named_list(5, names, columns);
  UNPROTECT(5);
  return out;
}

SEXP fennow_r_levers(void) {
  const int n = fennow_lever_count();
  const char* names[] = {"lever", "name", "words", "column_label", "column", "unit"};
  SEXP columns[6];
  const SEXPTYPE types[] = {INTSXP, STRSXP, STRSXP, STRSXP, INTSXP, STRSXP};
  for (int c = 0; c < 6; ++c) columns[c] = PROTECT(Rf_allocVector(types[c], n));
  for (int i = 0; i < n; ++i) {
    fennow_lever_info info;
    const int rc = fennow_lever(i, &info);
    if (rc != FENNOW_OK) fail_code("fennow_lever", rc);
    INTEGER(columns[0])[i] = info.lever;
    SET_STRING_ELT(columns[1], i, utf8(info.name));
    SET_STRING_ELT(columns[2], i, utf8(info.words));
    SET_STRING_ELT(columns[3], i, utf8(info.column_label));
    INTEGER(columns[4])[i] = info.column;
    SET_STRING_ELT(columns[5], i, utf8(info.unit));
  }
  SEXP out = named_list(6, names, columns);
  UNPROTECT(6);
  return out;
}

SEXP fennow_r_settings_columns(void) {
  const int n = fennow_settings_column_count();
  const char* names[] = {"label", "words"};
  SEXP columns[2];
  columns[0] = PROTECT(Rf_allocVector(STRSXP, n));
  columns[1] = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) {
    SET_STRING_ELT(columns[0], i, utf8(fennow_settings_column_label(i)));
    SET_STRING_ELT(columns[1], i, utf8(fennow_settings_column_words(i)));
  }
  SEXP out = named_list(2, names, columns);
  UNPROTECT(2);
  return out;
}

/* One row per scenario of every scenario type, with the type's own fields repeated. */
SEXP fennow_r_plans(void) {
  const int types = fennow_scenario_type_count();
  int rows = 0;
  for (int t = 0; t < types; ++t) {
    fennow_plan_info plan;
    const int rc = fennow_plan(t, &plan);
    if (rc != FENNOW_OK) fail_code("fennow_plan", rc);
    rows += plan.scenarios;
  }
  const char* names[] = {"scenario_type", "words", "scenarios", "repetitions", "level_simulations",
                         "scenario", "lever", "axis_lever", "repetition_levels", "axis_words"};
  SEXP columns[10];
  const SEXPTYPE kinds[] = {INTSXP, STRSXP, INTSXP, INTSXP, INTSXP, INTSXP, INTSXP, INTSXP, VECSXP, STRSXP};
  for (int c = 0; c < 10; ++c) columns[c] = PROTECT(Rf_allocVector(kinds[c], rows));
  int row = 0;
  for (int t = 0; t < types; ++t) {
    fennow_plan_info plan;
    fennow_plan(t, &plan);
    for (int s = 0; s < plan.scenarios; ++s, ++row) {
      fennow_scenario_info scenario;
      const int rc = fennow_plan_scenario(t, s, &scenario);
      if (rc != FENNOW_OK) fail_code("fennow_plan_scenario", rc);
      INTEGER(columns[0])[row] = plan.scenario_type;
      SET_STRING_ELT(columns[1], row, utf8(plan.words));
      INTEGER(columns[2])[row] = plan.scenarios;
      INTEGER(columns[3])[row] = plan.repetitions;
      INTEGER(columns[4])[row] = plan.level_simulations;
      INTEGER(columns[5])[row] = s;
      INTEGER(columns[6])[row] = scenario.lever;
      INTEGER(columns[7])[row] = scenario.axis_lever;
      const int most = COUNT_OF(scenario.repetition_levels);
      const int reps = plan.repetitions < 0 ? 0 : (plan.repetitions > most ? most : plan.repetitions);
      SEXP levels = PROTECT(Rf_allocVector(REALSXP, reps));
      for (int r = 0; r < reps; ++r) REAL(levels)[r] = scenario.repetition_levels[r];
      SET_VECTOR_ELT(columns[8], row, levels);
      UNPROTECT(1);
      SET_STRING_ELT(columns[9], row, utf8(scenario.axis_words));
    }
  }
  SEXP out = named_list(10, names, columns);
  UNPROTECT(10);
  return out;
}

SEXP fennow_r_angler_classes(void) {
  int n = 0;
  while (fennow_angler_class_name(n) != NULL) ++n;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) SET_STRING_ELT(out, i, utf8(fennow_angler_class_name(i)));
  UNPROTECT(1);
  return out;
}

SEXP fennow_r_detail_names(void) {
  int n = 0;
  while (fennow_detail_name(n) != NULL) ++n;
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) SET_STRING_ELT(out, i, utf8(fennow_detail_name(i)));
  UNPROTECT(1);
  return out;
}

/* What an index setting selects, in index order (fennow_setting_values); numeric(0) for a field the
   library does not know. */
SEXP fennow_r_setting_values(SEXP field) {
  if (!Rf_isString(field) || Rf_xlength(field) != 1 || STRING_ELT(field, 0) == NA_STRING) {
    Rf_error("fennow: a setting's field name must be one string");
  }
  const char* name = CHAR(STRING_ELT(field, 0));
  const int32_t n = fennow_setting_values(name, NULL, 0);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n > 0 ? n : 0));
  if (n > 0) fennow_setting_values(name, REAL(out), n);
  UNPROTECT(1);
  return out;
}

/* The fixed shape of every sweep: levels per scenario, years per level simulation, first angling year. */
SEXP fennow_r_dimensions(void) {
  const char* names[] = {"levels", "years", "first_angling_year"};
  SEXP values[3];
  values[0] = PROTECT(Rf_ScalarInteger(FENNOW_LEVELS));
  values[1] = PROTECT(Rf_ScalarInteger(FENNOW_SIMULATION_YEARS));
  values[2] = PROTECT(Rf_ScalarInteger(FENNOW_FIRST_ANGLING_YEAR));
  SEXP out = named_list(3, names, values);
  UNPROTECT(3);
  return out;
}

/* ---- settings ----------------------------------------------------------------------------------- */

static const char* const kSettingNames[] = {
    "species_code",   "licence_density", "scenario_type", "stocking_interval_index",
    "habitat_dd_index", "habitat_slope_index", "growth_index", "survival_index",
    "class_mix",      "class_percent",   "angler_class",  "threads",
    "trajectories"};
#define SETTING_COUNT 13

static SEXP settings_list(const fennow_settings* record) {
  const fennow_settings s = *record;
  SEXP values[SETTING_COUNT];
  values[0] = PROTECT(Rf_ScalarInteger(s.species_code));
  values[1] = PROTECT(Rf_ScalarReal(s.licence_density));
  values[2] = PROTECT(Rf_ScalarInteger(s.scenario_type));
  values[3] = PROTECT(Rf_ScalarInteger(s.stocking_interval_index));
  values[4] = PROTECT(Rf_ScalarInteger(s.habitat_dd_index));
  values[5] = PROTECT(Rf_ScalarInteger(s.habitat_slope_index));
  values[6] = PROTECT(Rf_ScalarInteger(s.growth_index));
  values[7] = PROTECT(Rf_ScalarInteger(s.survival_index));
  values[8] = PROTECT(Rf_ScalarInteger(s.class_mix));
  values[9] = PROTECT(Rf_allocVector(INTSXP, COUNT_OF(s.class_percent)));
  for (int i = 0; i < COUNT_OF(s.class_percent); ++i) INTEGER(values[9])[i] = s.class_percent[i];
  values[10] = PROTECT(Rf_ScalarInteger(s.angler_class));
  values[11] = PROTECT(Rf_ScalarInteger(s.threads));
  values[12] = PROTECT(Rf_ScalarInteger(s.trajectories));
  SEXP out = named_list(SETTING_COUNT, kSettingNames, values);
  UNPROTECT(SETTING_COUNT);
  return out;
}

SEXP fennow_r_settings_init(void) {
  fennow_settings s;
  fennow_settings_init(&s);
  return settings_list(&s);
}

/* The settings given as texts under their names (or aliases), set and checked by the library:
   list(message = "" or the library's sentence, name = the setting it concerns, settings). */
SEXP fennow_r_settings_set(SEXP names, SEXP texts) {
  fennow_settings s;
  fennow_settings_init(&s);
  char message[512] = "";
  const char* failed = "";
  for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
    const char* name = CHAR(STRING_ELT(names, i));
    if (fennow_settings_set(&s, name, CHAR(STRING_ELT(texts, i)), message, sizeof message) != FENNOW_OK) {
      failed = name;
      break;
    }
  }
  if (failed[0] == '\0' && fennow_settings_check(&s, message, sizeof message) != FENNOW_OK) {
    /* The sentence starts with the setting's name: the argument given for it, if any. */
    char setting[64];
    size_t n = strcspn(message, " [");
    if (n >= sizeof setting) n = sizeof setting - 1;
    memcpy(setting, message, n);
    setting[n] = '\0';
    const int32_t index = fennow_setting_find(setting);
    failed = "?";
    for (R_xlen_t i = 0; i < Rf_xlength(names); ++i) {
      if (fennow_setting_find(CHAR(STRING_ELT(names, i))) == index) failed = CHAR(STRING_ELT(names, i));
    }
  }
  const char* out_names[] = {"message", "name", "settings"};
  SEXP values[3];
  values[0] = PROTECT(Rf_mkString(message));
  values[1] = PROTECT(Rf_mkString(failed));
  values[2] = PROTECT(settings_list(&s));
  SEXP out = named_list(3, out_names, values);
  UNPROTECT(3);
  return out;
}

static SEXP list_element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < Rf_xlength(list); ++i) {
    if (strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  }
  Rf_error("fennow: setting '%s' is missing", name);
  return R_NilValue;
}

static int32_t int_setting(SEXP list, const char* name) {
  SEXP value = list_element(list, name);
  const int v = Rf_asInteger(value);
  if (v == NA_INTEGER) Rf_error("fennow: setting '%s' is not an integer", name);
  return (int32_t)v;
}

/* Fills an engine settings record from the named list the R side has already validated. */
void read_settings(SEXP list, fennow_settings* s) {
  if (TYPEOF(list) != VECSXP) Rf_error("fennow: settings must be a list");
  fennow_settings_init(s);
  s->species_code = int_setting(list, "species_code");
  s->licence_density = Rf_asReal(list_element(list, "licence_density"));
  s->scenario_type = int_setting(list, "scenario_type");
  s->stocking_interval_index = int_setting(list, "stocking_interval_index");
  s->habitat_dd_index = int_setting(list, "habitat_dd_index");
  s->habitat_slope_index = int_setting(list, "habitat_slope_index");
  s->growth_index = int_setting(list, "growth_index");
  s->survival_index = int_setting(list, "survival_index");
  s->class_mix = int_setting(list, "class_mix");
  SEXP percent = PROTECT(Rf_coerceVector(list_element(list, "class_percent"), INTSXP));
  if (Rf_xlength(percent) != COUNT_OF(s->class_percent)) {
    Rf_error("fennow: setting 'class_percent' needs %d values", COUNT_OF(s->class_percent));
  }
  for (int i = 0; i < COUNT_OF(s->class_percent); ++i) s->class_percent[i] = INTEGER(percent)[i];
  UNPROTECT(1);
  s->angler_class = int_setting(list, "angler_class");
  s->threads = int_setting(list, "threads");
  s->trajectories = int_setting(list, "trajectories");
}

/* The result file name of a table label (repetition -1) or a detail kind's name and repetition. */
SEXP fennow_r_result_file_name(SEXP settings, SEXP label, SEXP repetition) {
  fennow_settings s;
  read_settings(settings, &s);
  const char* text = CHAR(STRING_ELT(label, 0));
  const int rep = Rf_asInteger(repetition);
  fennow_profile* profile = settings_profile(settings);
  s.profile = profile;
  const int length = fennow_result_file_name(&s, text, rep, NULL, 0);
  if (length < 0) {
    fennow_profile_free(profile);
    return Rf_ScalarString(NA_STRING);
  }
  char* buffer = R_alloc((size_t)length + 1, 1);
  fennow_result_file_name(&s, text, rep, buffer, (size_t)length + 1);
  fennow_profile_free(profile);
  return scalar_string(buffer);
}

/* ---- running a sweep ---------------------------------------------------------------------------- */


void free_engine(SEXP pointer) {
  fennow_engine* engine = (fennow_engine*)R_ExternalPtrAddr(pointer);
  if (engine != NULL) {
    fennow_engine_free(engine);
    R_ClearExternalPtr(pointer);
  }
}

static SEXP progress_body(void* data) {
  run_context* context = (run_context*)data;
  R_CheckUserInterrupt();
  if (context->progress != R_NilValue) {
    SEXP done = PROTECT(Rf_ScalarInteger(context->done));
    SEXP total = PROTECT(Rf_ScalarInteger(context->total));
    SEXP call = PROTECT(Rf_lang3(context->progress, done, total));
    Rf_eval(call, context->env);
    UNPROTECT(3);
  }
  return R_NilValue;
}

static void progress_cleanup(void* data, Rboolean jump) {
  if (jump) longjmp(((run_context*)data)->jump, 1);
}

/* Called on the R thread before the first and after every level simulation. */
int on_progress(void* user, int32_t done, int32_t total) {
  run_context* context = (run_context*)user;
  if (context->jumped) return 1;
  context->done = done;
  context->total = total;
  if (setjmp(context->jump)) {
    context->jumped = 1;
    return 1;
  }
  R_UnwindProtect(progress_body, context, progress_cleanup, context, context->token);
  return 0;
}

/* A context for on_progress; protects its continuation token (the caller unprotects it). */
static void start_context(run_context* context, SEXP progress, SEXP env) {
  memset(context, 0, sizeof *context);
  context->progress = progress;
  context->env = env;
  context->token = PROTECT(R_MakeUnwindCont());
}

static void on_log(void* user, const char* line) {
  (void)user;
  Rprintf("%s\n", line);
}

/* What the engine found in the output directory and mended (a commit a crash cut short, files of
   sweeps that ended early), or that it waits for another sweep there: a line on the console's error
   stream, which cannot unwind through the engine as an R condition could. */
static void on_notice(void* user, const char* line) {
  (void)user;
  REprintf("fennow: %s\n", line);
}

/*
 * What a run left on an engine: list(code, message, tables, axes, details, trajectories); the tables and
 * the rest are NULL when code is not 0. Everything is copied, so the engine may be freed after.
 */
static SEXP engine_results(const fennow_engine* engine, const fennow_settings* s, int code) {
  const char* names[] = {"code", "message", "tables", "axes", "details", "trajectories", "indicators"};
  SEXP parts[7];
  parts[0] = PROTECT(Rf_ScalarInteger(code));
  parts[1] = PROTECT(scalar_string(code == FENNOW_OK ? "" : fennow_engine_error(engine)));
  for (int i = 2; i < 7; ++i) parts[i] = R_NilValue;
  if (code != FENNOW_OK) {
    SEXP out = named_list(7, names, parts);
    UNPROTECT(2);
    return out;
  }

  const int32_t table_count = fennow_engine_table_count(engine);
  parts[2] = PROTECT(Rf_allocVector(VECSXP, table_count));
  for (int32_t t = 0; t < table_count; ++t) {
    fennow_table table;
    const int rc = fennow_engine_table(engine, t, &table);
    if (rc != FENNOW_OK) fail_code("fennow_engine_table", rc);
    SET_VECTOR_ELT(parts[2], t, table_to_list(&table));
  }

  fennow_plan_info plan;
  if (fennow_plan(s->scenario_type, &plan) != FENNOW_OK) fail_code("fennow_plan", -1);
  parts[3] = PROTECT(Rf_allocVector(VECSXP, plan.scenarios));
  int32_t repetitions = 0;
  for (int32_t sc = 0; sc < plan.scenarios; ++sc) {
    fennow_axis axis;
    const int rc = fennow_engine_axis(engine, sc, &axis);
    if (rc != FENNOW_OK) fail_code("fennow_engine_axis", rc);
    if (axis.repetitions > repetitions) repetitions = axis.repetitions;
    const char* axis_names[] = {"name", "repetitions", "values"};
    SEXP axis_parts[3];
    axis_parts[0] = PROTECT(scalar_string(axis.name));
    axis_parts[1] = PROTECT(Rf_ScalarInteger(axis.repetitions));
    const int most = COUNT_OF(axis.values);
    const int n = axis.repetitions < 0 ? 0 : (axis.repetitions > most ? most : axis.repetitions);
    axis_parts[2] = PROTECT(Rf_allocVector(REALSXP, n));
    for (int r = 0; r < n; ++r) REAL(axis_parts[2])[r] = axis.values[r];
    SET_VECTOR_ELT(parts[3], sc, named_list(3, axis_names, axis_parts));
    UNPROTECT(3);
  }

  /* Detail tables: one list per kind, one table per repetition. */
  int kinds = 0;
  while (fennow_detail_name(kinds) != NULL) ++kinds;
  parts[4] = PROTECT(Rf_allocVector(VECSXP, kinds));
  for (int k = 0; k < kinds; ++k) {
    SEXP per_repetition = PROTECT(Rf_allocVector(VECSXP, repetitions));
    for (int32_t r = 0; r < repetitions; ++r) {
      fennow_table table;
      if (fennow_engine_detail(engine, k, r, &table) == FENNOW_OK) {
        SET_VECTOR_ELT(per_repetition, r, table_to_list(&table));
      }
    }
    SET_VECTOR_ELT(parts[4], k, per_repetition);
    UNPROTECT(1);
  }

  /* Trajectories, level by level in plan order, when the run kept them and the library has them. */
  if (s->trajectories != 0) {
    const R_xlen_t count = (R_xlen_t)plan.scenarios * repetitions * FENNOW_LEVELS;
    parts[5] = PROTECT(Rf_allocVector(VECSXP, count));
    R_xlen_t i = 0;
    int available = 1;
    for (int32_t sc = 0; sc < plan.scenarios && available; ++sc) {
      for (int32_t r = 0; r < repetitions && available; ++r) {
        for (int32_t level = 0; level < FENNOW_LEVELS; ++level, ++i) {
          fennow_table table;
          const int rc = fennow_engine_trajectory(engine, sc, r, level, &table);
          if (rc == FENNOW_E_NO_RESULT) {
            available = 0;
            break;
          }
          if (rc != FENNOW_OK) fail_code("fennow_engine_trajectory", rc);
          SET_VECTOR_ELT(parts[5], i, table_to_list(&table));
        }
      }
    }
    if (!available) parts[5] = R_NilValue;
  } else {
    PROTECT(R_NilValue);
  }

  /* The reference indicators of every level, in plan order: one row of six values each. */
  {
    const R_xlen_t count = (R_xlen_t)plan.scenarios * repetitions * FENNOW_LEVELS;
    parts[6] = PROTECT(Rf_allocVector(REALSXP, count * 6));
    R_xlen_t i = 0;
    for (int32_t sc = 0; sc < plan.scenarios; ++sc) {
      for (int32_t r = 0; r < repetitions; ++r) {
        for (int32_t level = 0; level < FENNOW_LEVELS; ++level, ++i) {
          fennow_indicators values;
          const int rc = fennow_engine_indicators(engine, sc, r, level, &values);
          if (rc != FENNOW_OK) fail_code("fennow_engine_indicators", rc);
          const double row[6] = {values.unfished_biomass, values.unfished_eggs, values.biomass,
                                 values.eggs, values.biomass_ratio, values.egg_ratio};
          memcpy(REAL(parts[6]) + i * 6, row, sizeof row);
        }
      }
    }
    SEXP labels = PROTECT(Rf_allocVector(STRSXP, 6));
    for (int32_t c = 0; c < 6 && c < fennow_indicator_count(); ++c) {
      fennow_variable_info info;
      if (fennow_indicator(c, &info) == FENNOW_OK) SET_STRING_ELT(labels, c, utf8(info.label));
    }
    Rf_setAttrib(parts[6], Rf_install("labels"), labels);
    UNPROTECT(1);
  }

  SEXP out = named_list(7, names, parts);
  UNPROTECT(7);
  return out;
}


/*
 * Runs one sweep. settings: the named list of engine settings; output_dir: NULL or a directory;
 * progress: NULL or function(done, total); verbose: print the engine's console lines.
 * Returns list(code, message, tables, axes, details, trajectories); the tables and the rest are NULL
 * when code is not 0.
 */
SEXP fennow_r_run(SEXP settings, SEXP output_dir, SEXP progress, SEXP verbose, SEXP env) {
  fennow_settings s;
  read_settings(settings, &s);
  const char* dir = Rf_isNull(output_dir) ? NULL : Rf_translateCharUTF8(STRING_ELT(output_dir, 0));

  fennow_profile* profile = settings_profile(settings);
  s.profile = profile;
  fennow_engine* engine = fennow_engine_new(dir);
  if (engine == NULL) {
    fennow_profile_free(profile);
    Rf_error("fennow: out of memory while creating an engine");
  }
  /* The finalizer frees the engine should an R error end this call early. */
  SEXP pointer = PROTECT(R_MakeExternalPtr(engine, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, free_engine, TRUE);

  run_context context;
  start_context(&context, progress, env);
  fennow_engine_set_progress(engine, on_progress, &context);
  if (Rf_asLogical(verbose) == TRUE) fennow_engine_set_log(engine, on_log, NULL);
  fennow_engine_set_notice(engine, on_notice, NULL);

  const int code = fennow_engine_run(engine, &s);
  if (context.jumped) {
    free_engine(pointer);
    fennow_profile_free(profile);
    R_ContinueUnwind(context.token);
  }

  SEXP out = PROTECT(engine_results(engine, &s, code));
  free_engine(pointer);
  fennow_profile_free(profile);
  UNPROTECT(3);
  return out;
}

/* ---- running a batch ---------------------------------------------------------------------------- */

/* A batch's notices come from its worker threads, where R may not be called: they are kept, one line
   each, and printed once the batch has returned. The batch makes one call at a time. */
typedef struct {
  char* text;
  size_t size;
  size_t capacity;
} notice_lines;

static void keep_notice(void* user, const char* line) {
  notice_lines* lines = (notice_lines*)user;
  const size_t more = strlen("fennow: ") + strlen(line) + 2;
  if (lines->size + more > lines->capacity) {
    const size_t capacity = 2 * (lines->size + more);
    char* grown = (char*)realloc(lines->text, capacity);
    if (grown == NULL) return; /* out of memory: the line is lost, the batch goes on */
    lines->text = grown;
    lines->capacity = capacity;
  }
  lines->size += (size_t)snprintf(lines->text + lines->size, lines->capacity - lines->size, "fennow: %s\n", line);
}

static void print_notices(notice_lines* lines) {
  if (lines->text != NULL) REprintf("%s", lines->text);
  free(lines->text);
  lines->text = NULL;
}

static void free_batch(SEXP pointer) {
  fennow_batch* batch = (fennow_batch*)R_ExternalPtrAddr(pointer);
  if (batch != NULL) {
    fennow_batch_free(batch);
    R_ClearExternalPtr(pointer);
  }
}

/*
 * Runs many sweeps in one engine batch on `threads` threads (0: all cores). settings: a list of the named
 * lists fennow_r_run takes; output_dirs: a list of NULL or a directory each; progress: NULL or
 * function(done, total) over the whole batch. Returns list(code, message, members), members holding
 * one list(code, message, tables, axes, details, trajectories) per sweep, in order.
 */
SEXP fennow_r_batch(SEXP settings, SEXP output_dirs, SEXP threads, SEXP progress, SEXP env) {
  const R_xlen_t n = Rf_xlength(settings);
  fennow_batch* batch = fennow_batch_new();
  if (batch == NULL) Rf_error("fennow: out of memory while creating a batch");
  SEXP pointer = PROTECT(R_MakeExternalPtr(batch, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, free_batch, TRUE);
  fennow_settings* records = (fennow_settings*)R_alloc((size_t)(n > 0 ? n : 1), sizeof(fennow_settings));
  for (R_xlen_t i = 0; i < n; ++i) {
    read_settings(VECTOR_ELT(settings, i), &records[i]);
    SEXP dir = VECTOR_ELT(output_dirs, i);
    const char* path = Rf_isNull(dir) ? NULL : Rf_translateCharUTF8(STRING_ELT(dir, 0));
    const int32_t added = fennow_batch_add_sweep(batch, &records[i], path);
    if (added < 0) fail_code("fennow_batch_add_sweep", added);
  }

  run_context context;
  start_context(&context, progress, env);
  fennow_batch_set_progress(batch, on_progress, &context);
  notice_lines notices = {NULL, 0, 0};
  fennow_batch_set_notice(batch, keep_notice, &notices);

  const int code = fennow_batch_run(batch, (int32_t)Rf_asInteger(threads));
  print_notices(&notices);
  if (context.jumped) {
    free_batch(pointer);
    R_ContinueUnwind(context.token);
  }

  const char* names[] = {"code", "message", "members"};
  SEXP parts[3];
  parts[0] = PROTECT(Rf_ScalarInteger(code));
  parts[1] = PROTECT(scalar_string(fennow_batch_error(batch)));
  parts[2] = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    const int32_t member = (int32_t)i;
    SET_VECTOR_ELT(parts[2], i,
                   engine_results(fennow_batch_engine(batch, member), &records[i], fennow_batch_status(batch, member)));
  }
  SEXP out = PROTECT(named_list(3, names, parts));
  free_batch(pointer);
  UNPROTECT(6);
  return out;
}

/* ---- registration ------------------------------------------------------------------------------- */

static const R_CallMethodDef kCallMethods[] = {
    {"fennow_r_engine_version", (DL_FUNC)&fennow_r_engine_version, 0},
    {"fennow_r_species", (DL_FUNC)&fennow_r_species, 0},
    {"fennow_r_variables", (DL_FUNC)&fennow_r_variables, 1},
    {"fennow_r_levers", (DL_FUNC)&fennow_r_levers, 0},
    {"fennow_r_settings_columns", (DL_FUNC)&fennow_r_settings_columns, 0},
    {"fennow_r_plans", (DL_FUNC)&fennow_r_plans, 0},
    {"fennow_r_angler_classes", (DL_FUNC)&fennow_r_angler_classes, 0},
    {"fennow_r_detail_names", (DL_FUNC)&fennow_r_detail_names, 0},
    {"fennow_r_setting_values", (DL_FUNC)&fennow_r_setting_values, 1},
    {"fennow_r_dimensions", (DL_FUNC)&fennow_r_dimensions, 0},
    {"fennow_r_settings_init", (DL_FUNC)&fennow_r_settings_init, 0},
    {"fennow_r_settings_set", (DL_FUNC)&fennow_r_settings_set, 2},
    {"fennow_r_result_file_name", (DL_FUNC)&fennow_r_result_file_name, 3},
    {"fennow_r_run", (DL_FUNC)&fennow_r_run, 5},
    {"fennow_r_batch", (DL_FUNC)&fennow_r_batch, 5},
    {"fennow_r_regulation_fields", (DL_FUNC)&fennow_r_regulation_fields, 0},
    {"fennow_r_evaluate", (DL_FUNC)&fennow_r_evaluate, 7},
    {"fennow_r_ensemble", (DL_FUNC)&fennow_r_ensemble, 13},
    {"fennow_r_ensemble_join", (DL_FUNC)&fennow_r_ensemble_join, 5},
    {"fennow_r_ensemble_sweep", (DL_FUNC)&fennow_r_ensemble_sweep, 8},
    {"fennow_r_ensemble_convergence", (DL_FUNC)&fennow_r_ensemble_convergence, 1},
    {"fennow_r_profile_fields", (DL_FUNC)&fennow_r_profile_fields, 0},
    {"fennow_r_profile_parse", (DL_FUNC)&fennow_r_profile_parse, 1},
    {"fennow_r_profile_builtin", (DL_FUNC)&fennow_r_profile_builtin, 1},
    {"fennow_r_profile_text", (DL_FUNC)&fennow_r_profile_text, 5},
    {"fennow_r_results_frame", (DL_FUNC)&fennow_r_results_frame, 7},
    {"fennow_r_trajectories_frame", (DL_FUNC)&fennow_r_trajectories_frame, 6},
    {"fennow_r_details_frame", (DL_FUNC)&fennow_r_details_frame, 1},
    {NULL, NULL, 0}};

void R_init_fennow(DllInfo* dll) {
  R_registerRoutines(dll, NULL, kCallMethods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
