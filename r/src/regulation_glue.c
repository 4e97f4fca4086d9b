/*
 * The .Call interface of regulations: the library's field table, and an evaluation of named
 * regulations, a lever's values or a grid run in its own engine with its table copied into R vectors.
 */
#include <math.h>
#include <string.h>

#include "glue.h"

SEXP fennow_r_regulation_fields(void) {
  const int n = fennow_regulation_field_count();
  const char* names[] = {"name", "unit", "words", "none", "lowest", "highest", "whole"};
  SEXP columns[7];
  for (int c = 0; c < 4; ++c) columns[c] = PROTECT(Rf_allocVector(STRSXP, n));
  columns[4] = PROTECT(Rf_allocVector(REALSXP, n));
  columns[5] = PROTECT(Rf_allocVector(REALSXP, n));
  columns[6] = PROTECT(Rf_allocVector(LGLSXP, n));
  for (int i = 0; i < n; ++i) {
    fennow_regulation_field_info info;
    if (fennow_regulation_field(i, &info) != FENNOW_OK) fail_code("fennow_regulation_field", i);
    SET_STRING_ELT(columns[0], i, utf8(info.name));
    SET_STRING_ELT(columns[1], i, utf8(info.unit));
    SET_STRING_ELT(columns[2], i, utf8(info.words));
    SET_STRING_ELT(columns[3], i, utf8(info.none));
    REAL(columns[4])[i] = info.lowest;
    REAL(columns[5])[i] = info.highest;
    LOGICAL(columns[6])[i] = info.whole != 0;
  }
  SEXP out = named_list(7, names, columns);
  UNPROTECT(7);
  return out;
}

void read_regulation(SEXP names, SEXP fields, R_xlen_t i, fennow_regulation* out) {
  fennow_regulation_init(out, Rf_translateCharUTF8(STRING_ELT(names, i)));
  for (int f = 0; f < fennow_regulation_field_count(); ++f) {
    fennow_regulation_field_info info;
    fennow_regulation_field(f, &info);
    const double value = REAL(VECTOR_ELT(fields, f))[i];
    fennow_regulation_set(out, info.name, ISNA(value) || ISNAN(value) ? NAN : value);
  }
}

R_xlen_t read_levers(SEXP levers, fennow_lever_values out[2]) {
  const R_xlen_t count = Rf_isNull(levers) ? 0 : Rf_xlength(levers);
  for (R_xlen_t l = 0; l < count && l < 2; ++l) {
    SEXP lever = VECTOR_ELT(levers, l);
    out[l].field = Rf_translateCharUTF8(STRING_ELT(VECTOR_ELT(lever, 0), 0));
    out[l].values = REAL(VECTOR_ELT(lever, 1));
    out[l].count = (int32_t)Rf_xlength(VECTOR_ELT(lever, 1));
  }
  return count;
}

/*
 * Evaluates regulations. names/fields: the regulations (status_quo their 0-based index), or with levers
 * (a list of list(field, values)) the status quo alone (names of length 0 for the unregulated lake) that
 * the levers change. Returns list(code, message, table, names, status_quo, trajectories); table and the
 * rest are NULL when code is not 0.
 */
SEXP fennow_r_evaluate(SEXP settings, SEXP names, SEXP fields, SEXP status_quo, SEXP levers, SEXP progress,
                       SEXP env) {
  fennow_settings s;
  read_settings(settings, &s);
  const R_xlen_t n = Rf_xlength(names);
  fennow_regulation* regulations = (fennow_regulation*)R_alloc((size_t)(n > 0 ? n : 1), sizeof(fennow_regulation));
  for (R_xlen_t i = 0; i < n; ++i) read_regulation(names, fields, i, &regulations[i]);
  fennow_lever_values lever_values[2];
  const R_xlen_t lever_count = read_levers(levers, lever_values);

  /* The profile is parsed last, after every R error the reading above can raise, and freed on every way out. */
  fennow_profile* profile = settings_profile(settings);
  s.profile = profile;
  fennow_engine* engine = fennow_engine_new(NULL);
  if (engine == NULL) {
    fennow_profile_free(profile);
    Rf_error("fennow: out of memory while creating an engine");
  }
  SEXP pointer = PROTECT(R_MakeExternalPtr(engine, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, free_engine, TRUE);
  run_context context;
  memset(&context, 0, sizeof context);
  context.progress = progress;
  context.env = env;
  context.token = PROTECT(R_MakeUnwindCont());
  fennow_engine_set_progress(engine, on_progress, &context);

  const int code = lever_count > 0
                       ? fennow_engine_evaluate_levers(engine, &s, n > 0 ? &regulations[0] : NULL, lever_values,
                                                       (int32_t)lever_count)
                       : fennow_engine_evaluate(engine, &s, regulations, (int32_t)n, (int32_t)Rf_asInteger(status_quo));
  fennow_profile_free(profile);
  if (context.jumped) {
    free_engine(pointer);
    R_ContinueUnwind(context.token);
  }

  const char* parts_names[] = {"code", "message", "table", "names", "status_quo", "trajectories"};
  SEXP parts[6];
  parts[0] = PROTECT(Rf_ScalarInteger(code));
  parts[1] = PROTECT(scalar_string(code == FENNOW_OK ? "" : fennow_engine_error(engine)));
  for (int i = 2; i < 6; ++i) parts[i] = R_NilValue;
  int protected_parts = 2;
  if (code == FENNOW_OK) {
    fennow_table table;
    const int rc = fennow_engine_evaluation_table(engine, &table);
    if (rc != FENNOW_OK) fail_code("fennow_engine_evaluation_table", rc);
    parts[2] = PROTECT(table_to_list(&table));
    const int32_t rows = fennow_engine_evaluation_count(engine);
    parts[3] = PROTECT(Rf_allocVector(STRSXP, rows));
    for (int32_t r = 0; r < rows; ++r) SET_STRING_ELT(parts[3], r, utf8(fennow_engine_evaluation_name(engine, r)));
    parts[4] = PROTECT(Rf_ScalarInteger(fennow_engine_evaluation_status_quo(engine)));
    protected_parts += 3;
    if (s.trajectories != 0) {
      parts[5] = PROTECT(Rf_allocVector(VECSXP, rows));
      ++protected_parts;
      for (int32_t r = 0; r < rows; ++r) {
        fennow_table trajectory;
        const int tc = fennow_engine_evaluation_trajectory(engine, r, &trajectory);
        if (tc != FENNOW_OK) fail_code("fennow_engine_evaluation_trajectory", tc);
        SET_VECTOR_ELT(parts[5], r, table_to_list(&trajectory));
      }
    }
  }
  SEXP out = PROTECT(named_list(6, parts_names, parts));
  free_engine(pointer);
  UNPROTECT(3 + protected_parts);
  return out;
}
