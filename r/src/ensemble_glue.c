/*
 * The .Call interface of ensembles: named regulations (or a lever's values, or a grid) run for many
 * parameter sets drawn from an uncertainty description, in their own engine, with the draws, the run
 * without uncertainty, the summaries and the probability of each target copied into R vectors.
 */
#include <string.h>

#include "glue.h"

/*
 * The results of the engine's ensemble after a call that gave code: list(code, message, names,
 * status_quo, draws, central, summary, statistics, probabilities, problems, block); all but code and
 * message NULL when code is not 0 (a target the library refuses gives code FENNOW_E_SETTING and its
 * sentence), block NULL unless asked for.
 */
static SEXP ensemble_outcome(fennow_engine* engine, int code, SEXP targets, int with_block) {
  const char* parts_names[] = {"code",    "message", "names",      "status_quo",    "draws",   "central",
                               "summary", "statistics", "probabilities", "problems", "block"};
  SEXP parts[11];
  for (int i = 0; i < 11; ++i) parts[i] = R_NilValue;
  char message[1024] = "";
  int protected_parts = 0;
  if (code == FENNOW_OK) {
    const int32_t rows = fennow_engine_ensemble_count(engine);
    const R_xlen_t target_count = Rf_xlength(targets);
    parts[8] = PROTECT(Rf_allocVector(VECSXP, target_count));
    ++protected_parts;
    for (R_xlen_t t = 0; t < target_count && code == FENNOW_OK; ++t) {
      SEXP p = PROTECT(Rf_allocVector(REALSXP, rows));
      code = fennow_engine_ensemble_target(engine, Rf_translateCharUTF8(STRING_ELT(targets, t)), REAL(p), rows,
                                           message, sizeof message);
      SET_VECTOR_ELT(parts[8], t, p);
      UNPROTECT(1);
    }
    if (code == FENNOW_OK) {
      parts[2] = PROTECT(Rf_allocVector(STRSXP, rows));
      for (int32_t r = 0; r < rows; ++r) SET_STRING_ELT(parts[2], r, utf8(fennow_engine_ensemble_name(engine, r)));
      parts[3] = PROTECT(Rf_ScalarInteger(fennow_engine_ensemble_status_quo(engine)));
      fennow_table table;
      fennow_engine_ensemble_draws(engine, &table);
      parts[4] = PROTECT(table_to_list(&table));
      fennow_engine_ensemble_central(engine, &table);
      parts[5] = PROTECT(table_to_list(&table));
      fennow_engine_ensemble_summary(engine, &table);
      parts[6] = PROTECT(table_to_list(&table));
      parts[7] = PROTECT(Rf_allocVector(STRSXP, fennow_ensemble_statistic_count()));
      for (int32_t i = 0; i < fennow_ensemble_statistic_count(); ++i) {
        SET_STRING_ELT(parts[7], i, utf8(fennow_ensemble_statistic(i)));
      }
      const int32_t problems = fennow_engine_ensemble_problem_count(engine);
      parts[9] = PROTECT(Rf_allocVector(STRSXP, problems));
      for (int32_t i = 0; i < problems; ++i) SET_STRING_ELT(parts[9], i, utf8(fennow_engine_ensemble_problem(engine, i)));
      protected_parts += 7;
      if (with_block) {
        const char* block = fennow_engine_ensemble_block(engine);
        if (block == NULL) Rf_error("fennow: out of memory while writing a block of draws");
        parts[10] = PROTECT(scalar_string(block));
        ++protected_parts;
      }
    }
  } else {
    snprintf(message, sizeof message, "%s", fennow_engine_error(engine));
  }
  parts[0] = PROTECT(Rf_ScalarInteger(code));
  parts[1] = PROTECT(scalar_string(message));
  SEXP out = named_list(11, parts_names, parts);
  UNPROTECT(2 + protected_parts);
  return out;
}

static SEXP new_engine_pointer(fennow_engine** engine) {
  *engine = fennow_engine_new(NULL);
  if (*engine == NULL) Rf_error("fennow: out of memory while creating an engine");
  SEXP pointer = PROTECT(R_MakeExternalPtr(*engine, R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, free_engine, TRUE);
  UNPROTECT(1);
  return pointer;
}

/*
 * Runs an ensemble: as fennow_r_evaluate, with draws, first_draw, seed (a double holding a whole
 * number), uncertainty (a string) and targets (a character vector); with block TRUE, the results hold
 * the block text of the draws run as well (see ensemble_outcome).
 */
SEXP fennow_r_ensemble(SEXP settings, SEXP names, SEXP fields, SEXP status_quo, SEXP levers, SEXP draws,
                       SEXP first_draw, SEXP seed, SEXP uncertainty, SEXP targets, SEXP block, SEXP progress,
                       SEXP env) {
  fennow_settings s;
  read_settings(settings, &s);
  const R_xlen_t n = Rf_xlength(names);
  fennow_regulation* regulations = (fennow_regulation*)R_alloc((size_t)(n > 0 ? n : 1), sizeof(fennow_regulation));
  for (R_xlen_t i = 0; i < n; ++i) read_regulation(names, fields, i, &regulations[i]);
  fennow_lever_values lever_values[2];
  const R_xlen_t lever_count = read_levers(levers, lever_values);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  ensemble.draws = (int32_t)Rf_asInteger(draws);
  ensemble.first_draw = (int32_t)Rf_asInteger(first_draw);
  ensemble.seed = (uint64_t)Rf_asReal(seed);
  ensemble.uncertainty = Rf_translateCharUTF8(STRING_ELT(uncertainty, 0));

  fennow_engine* engine = NULL;
  SEXP pointer = PROTECT(new_engine_pointer(&engine));
  run_context context;
  memset(&context, 0, sizeof context);
  context.progress = progress;
  context.env = env;
  context.token = PROTECT(R_MakeUnwindCont());
  fennow_engine_set_progress(engine, on_progress, &context);

  int code = lever_count > 0
                 ? fennow_engine_ensemble_levers(engine, &s, &ensemble, n > 0 ? &regulations[0] : NULL, lever_values,
                                                 (int32_t)lever_count)
                 : fennow_engine_ensemble(engine, &s, &ensemble, regulations, (int32_t)n,
                                          (int32_t)Rf_asInteger(status_quo));
  if (context.jumped) {
    free_engine(pointer);
    R_ContinueUnwind(context.token);
  }
  SEXP out = PROTECT(ensemble_outcome(engine, code, targets, Rf_asLogical(block) == TRUE));
  free_engine(pointer);
  UNPROTECT(3);
  return out;
}

/*
 * Joins blocks (a character vector of block texts) into the ensemble of all their draws, which must
 * be draws first_draw .. first_draw + draws - 1 of seed; the results as fennow_r_ensemble gives them.
 */
SEXP fennow_r_ensemble_join(SEXP blocks, SEXP seed, SEXP first_draw, SEXP draws, SEXP targets) {
  const R_xlen_t n = Rf_xlength(blocks);
  const char** texts = (const char**)R_alloc((size_t)(n > 0 ? n : 1), sizeof(const char*));
  for (R_xlen_t i = 0; i < n; ++i) texts[i] = CHAR(STRING_ELT(blocks, i));
  fennow_ensemble expected;
  fennow_ensemble_init(&expected);
  expected.seed = (uint64_t)Rf_asReal(seed);
  expected.first_draw = (int32_t)Rf_asInteger(first_draw);
  expected.draws = (int32_t)Rf_asInteger(draws);
  fennow_engine* engine = NULL;
  SEXP pointer = PROTECT(new_engine_pointer(&engine));
  const int code = fennow_engine_ensemble_join(engine, texts, NULL, (int32_t)n, &expected);
  SEXP out = PROTECT(ensemble_outcome(engine, code, targets, 0));
  free_engine(pointer);
  UNPROTECT(2);
  return out;
}
