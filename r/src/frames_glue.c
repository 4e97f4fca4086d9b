/* The long data frames of a sweep built from its raw tables in one pass, rather than one small frame per
 * table bound together in R, which took longer than the sweep itself. */
#include <string.h>

#include "glue.h"

/* The parts of a table list made by table_to_list. */
enum { kVariable = 1, kAnglerClass = 2, kRows = 3, kColumns = 4, kColumnLabels = 5, kValues = 6 };

/* A data frame of n rows from a list of columns; names must be protected by the caller. */
static SEXP as_data_frame(SEXP columns, SEXP names, R_xlen_t n) {
  Rf_setAttrib(columns, R_NamesSymbol, names);
  SEXP row_names = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(row_names)[0] = NA_INTEGER;
  INTEGER(row_names)[1] = (int)-n;
  Rf_setAttrib(columns, R_RowNamesSymbol, row_names);
  Rf_setAttrib(columns, R_ClassSymbol, Rf_mkString("data.frame"));
  UNPROTECT(1);
  return columns;
}

/* The class name of an angler class number (NA below 0). */
static SEXP class_name(SEXP class_names, int angler_class) {
  if (angler_class < 0 || angler_class >= Rf_length(class_names)) return NA_STRING;
  return STRING_ELT(class_names, angler_class);
}

/*
 * The final output tables as one long frame, as results_frame documents it. tables: the raw tables;
 * axes: the raw axes; levers: the plan's lever name per scenario; lever_columns: the table column
 * (from 1, NA for none) of each scenario's lever; n_settings: the settings columns leading each table;
 * class_names: the angler class names by number.
 */
SEXP fennow_r_results_frame(SEXP tables, SEXP axes, SEXP levers, SEXP lever_columns, SEXP n_settings,
                            SEXP class_names, SEXP levels) {
  const R_xlen_t n_tables = Rf_xlength(tables);
  const int settings = Rf_asInteger(n_settings);
  const int level_count = Rf_asInteger(levels);
  const int scenarios_in_axes = Rf_length(axes);
  R_xlen_t rows = 0;
  for (R_xlen_t t = 0; t < n_tables; ++t) {
    SEXP table = VECTOR_ELT(tables, t);
    const int table_rows = Rf_asInteger(VECTOR_ELT(table, kRows));
    const int repetitions = Rf_asInteger(VECTOR_ELT(table, kColumns)) - settings;
    rows += (R_xlen_t)(table_rows / level_count) * level_count * (repetitions > 0 ? repetitions : 0);
  }
  const int fixed = 6;
  const int columns = fixed + settings + 4;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, columns));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, columns));
  const char* leading[] = {"scenario", "repetition", "level", "variable", "angler_class", "value"};
  const char* trailing[] = {"lever", "lever_value", "axis", "axis_value"};
  const SEXPTYPE leading_types[] = {INTSXP, INTSXP, INTSXP, STRSXP, STRSXP, REALSXP};
  const SEXPTYPE trailing_types[] = {STRSXP, REALSXP, STRSXP, REALSXP};
  for (int c = 0; c < fixed; ++c) {
    SET_VECTOR_ELT(out, c, Rf_allocVector(leading_types[c], rows));
    SET_STRING_ELT(names, c, Rf_mkChar(leading[c]));
  }
  for (int c = 0; c < settings; ++c) {
    SET_VECTOR_ELT(out, fixed + c, Rf_allocVector(REALSXP, rows));
    SEXP labels = n_tables > 0 ? VECTOR_ELT(VECTOR_ELT(tables, 0), kColumnLabels) : R_NilValue;
    SET_STRING_ELT(names, fixed + c, c < Rf_length(labels) ? STRING_ELT(labels, c) : Rf_mkChar(""));
  }
  for (int c = 0; c < 4; ++c) {
    SET_VECTOR_ELT(out, fixed + settings + c, Rf_allocVector(trailing_types[c], rows));
    SET_STRING_ELT(names, fixed + settings + c, Rf_mkChar(trailing[c]));
  }
  int* scenario = INTEGER(VECTOR_ELT(out, 0));
  int* repetition = INTEGER(VECTOR_ELT(out, 1));
  int* level = INTEGER(VECTOR_ELT(out, 2));
  SEXP variable = VECTOR_ELT(out, 3);
  SEXP angler_class = VECTOR_ELT(out, 4);
  double* value = REAL(VECTOR_ELT(out, 5));
  SEXP lever = VECTOR_ELT(out, fixed + settings);
  double* lever_value = REAL(VECTOR_ELT(out, fixed + settings + 1));
  SEXP axis = VECTOR_ELT(out, fixed + settings + 2);
  double* axis_value = REAL(VECTOR_ELT(out, fixed + settings + 3));

  R_xlen_t i = 0;
  for (R_xlen_t t = 0; t < n_tables; ++t) {
    SEXP table = VECTOR_ELT(tables, t);
    const int table_rows = Rf_asInteger(VECTOR_ELT(table, kRows));
    const int table_columns = Rf_asInteger(VECTOR_ELT(table, kColumns));
    const int repetitions = table_columns - settings;
    const int scenarios = table_rows / level_count;
    const double* m = REAL(VECTOR_ELT(table, kValues));
    SEXP table_variable = STRING_ELT(VECTOR_ELT(table, kVariable), 0);
    SEXP table_class = class_name(class_names, Rf_asInteger(VECTOR_ELT(table, kAnglerClass)));
    /* Level first, then repetition, then scenario, as the tables' blocks run. */
    for (int s = 0; s < scenarios; ++s) {
      SEXP scenario_axis = s < scenarios_in_axes ? VECTOR_ELT(axes, s) : R_NilValue;
      SEXP axis_name = NA_STRING;
      SEXP axis_values = R_NilValue;
      if (!Rf_isNull(scenario_axis)) {
        SEXP name = STRING_ELT(VECTOR_ELT(scenario_axis, 0), 0);
        if (CHAR(name)[0] != '\0') axis_name = name;
        axis_values = VECTOR_ELT(scenario_axis, 2);
      }
      const int lever_column = s < Rf_length(lever_columns) ? INTEGER(lever_columns)[s] : NA_INTEGER;
      SEXP lever_name = s < Rf_length(levers) ? STRING_ELT(levers, s) : NA_STRING;
      for (int r = 0; r < repetitions; ++r) {
        const double axis_at =
            axis_name == NA_STRING || r >= Rf_length(axis_values) ? NA_REAL : REAL(axis_values)[r];
        for (int k = 0; k < level_count; ++k, ++i) {
          const double* row = m + (R_xlen_t)(s * level_count + k) * table_columns;
          scenario[i] = s + 1;
          repetition[i] = r + 1;
          level[i] = k;
          SET_STRING_ELT(variable, i, table_variable);
          SET_STRING_ELT(angler_class, i, table_class);
          value[i] = row[settings + r];
          for (int c = 0; c < settings; ++c) REAL(VECTOR_ELT(out, fixed + c))[i] = row[c];
          SET_STRING_ELT(lever, i, lever_name);
          lever_value[i] = lever_column == NA_INTEGER || lever_column < 1 || lever_column > table_columns
                               ? NA_REAL
                               : row[lever_column - 1];
          SET_STRING_ELT(axis, i, axis_name);
          axis_value[i] = axis_at;
        }
      }
    }
  }
  as_data_frame(out, names, rows);
  UNPROTECT(2);
  return out;
}

/*
 * The yearly trajectories as one long frame, as trajectories_frame documents it. trajectories: one
 * raw table per level simulation in plan order (year first, then one column per label); keys: the
 * column labels known, with the variable and angler class (NA for the lake's) of each.
 */
SEXP fennow_r_trajectories_frame(SEXP trajectories, SEXP repetitions, SEXP keys, SEXP key_variables,
                                 SEXP key_classes, SEXP levels) {
  const R_xlen_t n_tables = Rf_xlength(trajectories);
  const int per_scenario = Rf_asInteger(repetitions) * Rf_asInteger(levels);
  const int level_count = Rf_asInteger(levels);
  const int n_keys = Rf_length(keys);
  R_xlen_t rows = 0;
  for (R_xlen_t t = 0; t < n_tables; ++t) {
    SEXP table = VECTOR_ELT(trajectories, t);
    const int columns = Rf_asInteger(VECTOR_ELT(table, kColumns));
    rows += (R_xlen_t)Rf_asInteger(VECTOR_ELT(table, kRows)) * (columns > 0 ? columns - 1 : 0);
  }
  const char* column_names[] = {"scenario", "repetition", "level", "year", "variable", "angler_class", "value"};
  const SEXPTYPE types[] = {INTSXP, INTSXP, INTSXP, INTSXP, STRSXP, STRSXP, REALSXP};
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 7));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 7));
  for (int c = 0; c < 7; ++c) {
    SET_VECTOR_ELT(out, c, Rf_allocVector(types[c], rows));
    SET_STRING_ELT(names, c, Rf_mkChar(column_names[c]));
  }
  int* scenario = INTEGER(VECTOR_ELT(out, 0));
  int* repetition = INTEGER(VECTOR_ELT(out, 1));
  int* level = INTEGER(VECTOR_ELT(out, 2));
  int* year = INTEGER(VECTOR_ELT(out, 3));
  SEXP variable = VECTOR_ELT(out, 4);
  SEXP angler_class = VECTOR_ELT(out, 5);
  double* value = REAL(VECTOR_ELT(out, 6));

  R_xlen_t i = 0;
  for (R_xlen_t t = 0; t < n_tables; ++t) {
    SEXP table = VECTOR_ELT(trajectories, t);
    const int years = Rf_asInteger(VECTOR_ELT(table, kRows));
    const int columns = Rf_asInteger(VECTOR_ELT(table, kColumns));
    SEXP labels = VECTOR_ELT(table, kColumnLabels);
    const double* m = REAL(VECTOR_ELT(table, kValues));
    const int s = (int)(t / per_scenario) + 1;
    const int r = (int)(t % per_scenario) / level_count + 1;
    const int k = (int)(t % level_count);
    /* Column by column, each over the years, as the matrix's values run in R. */
    for (int c = 1; c < columns; ++c) {
      SEXP label = STRING_ELT(labels, c);
      SEXP column_variable = label;
      SEXP column_class = NA_STRING;
      for (int key = 0; key < n_keys; ++key) {
        if (strcmp(CHAR(STRING_ELT(keys, key)), CHAR(label)) == 0) {
          column_variable = STRING_ELT(key_variables, key);
          column_class = STRING_ELT(key_classes, key);
          break;
        }
      }
      for (int y = 0; y < years; ++y, ++i) {
        const double* row = m + (R_xlen_t)y * columns;
        scenario[i] = s;
        repetition[i] = r;
        level[i] = k;
        year[i] = ISNAN(row[0]) ? NA_INTEGER : (int)row[0];
        SET_STRING_ELT(variable, i, column_variable);
        SET_STRING_ELT(angler_class, i, column_class);
        value[i] = row[c];
      }
    }
  }
  as_data_frame(out, names, rows);
  UNPROTECT(2);
  return out;
}

/*
 * The detail tables of one kind as one frame: a repetition column (from 1), then the table's columns,
 * the repetitions one after the other. per_repetition: one raw table or NULL per repetition; NULL
 * when every one is NULL.
 */
SEXP fennow_r_details_frame(SEXP per_repetition) {
  const R_xlen_t n = Rf_xlength(per_repetition);
  SEXP first = R_NilValue;
  R_xlen_t rows = 0;
  for (R_xlen_t r = 0; r < n; ++r) {
    SEXP table = VECTOR_ELT(per_repetition, r);
    if (Rf_isNull(table)) continue;
    if (Rf_isNull(first)) first = table;
    rows += Rf_asInteger(VECTOR_ELT(table, kRows));
  }
  if (Rf_isNull(first)) return R_NilValue;
  const int columns = Rf_asInteger(VECTOR_ELT(first, kColumns));
  SEXP labels = VECTOR_ELT(first, kColumnLabels);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, columns + 1));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, columns + 1));
  SET_VECTOR_ELT(out, 0, Rf_allocVector(INTSXP, rows));
  SET_STRING_ELT(names, 0, Rf_mkChar("repetition"));
  for (int c = 0; c < columns; ++c) {
    SET_VECTOR_ELT(out, c + 1, Rf_allocVector(REALSXP, rows));
    SET_STRING_ELT(names, c + 1, STRING_ELT(labels, c));
  }
  int* repetition = INTEGER(VECTOR_ELT(out, 0));
  R_xlen_t i = 0;
  for (R_xlen_t r = 0; r < n; ++r) {
    SEXP table = VECTOR_ELT(per_repetition, r);
    if (Rf_isNull(table)) continue;
    const int table_rows = Rf_asInteger(VECTOR_ELT(table, kRows));
    const int table_columns = Rf_asInteger(VECTOR_ELT(table, kColumns));
    if (table_columns != columns) Rf_error("fennow: the detail tables of one kind differ in their columns");
    const double* m = REAL(VECTOR_ELT(table, kValues));
    for (int y = 0; y < table_rows; ++y, ++i) {
      repetition[i] = (int)r + 1;
      for (int c = 0; c < columns; ++c) REAL(VECTOR_ELT(out, c + 1))[i] = m[(R_xlen_t)y * columns + c];
    }
  }
  as_data_frame(out, names, rows);
  UNPROTECT(2);
  return out;
}
