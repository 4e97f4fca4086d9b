/*
 * The .Call interface of ensembles: named regulations (or a lever's values, or a grid) run for many
 * parameter sets drawn from an uncertainty description, in their own engine, with the draws, the run
 * without uncertainty, the summaries and the probability of each target copied into R vectors.
 */
#include <string.h>

#include "glue.h"

/*
 * The results of the engine's ensemble after a call that gave code: list(code, message, names,
 * status_quo, draws, central, summary, statistics, probabilities, problems, block, trajectories); all
 * but code and message NULL when code is not 0 (a target the library refuses gives code
 * FENNOW_E_SETTING and its sentence), block NULL unless asked for, trajectories NULL without a kept
 * one (else the run without uncertainty's table, then one per statistic).
 */
static SEXP ensemble_outcome(fennow_engine* engine, int code, SEXP targets, int with_block) {
  const char* parts_names[] = {"code",    "message",    "names",         "status_quo", "draws", "central",     "summary",
                               "statistics", "probabilities", "problems", "block", "trajectories"};
  enum { kParts = 12 };
  SEXP parts[kParts];
  for (int i = 0; i < kParts; ++i) parts[i] = R_NilValue;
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
      if (fennow_engine_ensemble_trajectory(engine, -1, &table) == FENNOW_OK) {
        const int32_t statistics = fennow_ensemble_statistic_count();
        parts[11] = PROTECT(Rf_allocVector(VECSXP, statistics + 1));
        ++protected_parts;
        for (int32_t s = -1; s < statistics; ++s) {
          fennow_engine_ensemble_trajectory(engine, s, &table);
          SET_VECTOR_ELT(parts[11], s + 1, table_to_list(&table));
        }
      }
    }
  } else {
    snprintf(message, sizeof message, "%s", fennow_engine_error(engine));
  }
  parts[0] = PROTECT(Rf_ScalarInteger(code));
  parts[1] = PROTECT(scalar_string(message));
  SEXP out = named_list(kParts, parts_names, parts);
  UNPROTECT(2 + protected_parts);
  return out;
}

/* The ensemble record of draws, first_draw (NULL: 1), seed (a double holding a whole number) and
   uncertainty (a string). */
static void read_ensemble(SEXP draws, SEXP first_draw, SEXP seed, SEXP uncertainty, fennow_ensemble* out) {
  fennow_ensemble_init(out);
  out->draws = (int32_t)Rf_asInteger(draws);
  if (first_draw != R_NilValue) out->first_draw = (int32_t)Rf_asInteger(first_draw);
  out->seed = (uint64_t)Rf_asReal(seed);
  out->uncertainty = Rf_translateCharUTF8(STRING_ELT(uncertainty, 0));
}

/* Points the engine's progress at the R function progress (or none) through context, whose token the
   caller has made and protected. */
static void watch_progress(fennow_engine* engine, run_context* context, SEXP progress, SEXP env) {
  context->progress = progress;
  context->env = env;
  fennow_engine_set_progress(engine, on_progress, context);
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
  read_ensemble(draws, first_draw, seed, uncertainty, &ensemble);

  fennow_engine* engine = NULL;
  SEXP pointer = PROTECT(new_engine_pointer(&engine));
  run_context context;
  memset(&context, 0, sizeof context);
  context.token = PROTECT(R_MakeUnwindCont());
  watch_progress(engine, &context, progress, env);

  const int with_block = Rf_asLogical(block) == TRUE;
  /* The profile is parsed last, after every R error the reading above can raise, and freed at once. */
  fennow_profile* profile = settings_profile(settings);
  s.profile = profile;
  int code = lever_count > 0
                 ? fennow_engine_ensemble_levers(engine, &s, &ensemble, n > 0 ? &regulations[0] : NULL, lever_values,
                                                 (int32_t)lever_count)
                 : fennow_engine_ensemble(engine, &s, &ensemble, regulations, (int32_t)n,
                                          (int32_t)Rf_asInteger(status_quo));
  fennow_profile_free(profile);
  if (context.jumped) {
    free_engine(pointer);
    R_ContinueUnwind(context.token);
  }
  SEXP out = PROTECT(ensemble_outcome(engine, code, targets, with_block));
  free_engine(pointer);
  UNPROTECT(3);
  return out;
}

/*
 * Runs the ensemble of the settings' sweep (scenario_type): draws, seed, uncertainty and targets as for
 * fennow_r_ensemble, trajectory_row the level simulation whose trajectory every draw keeps (-1 none).
 */
SEXP fennow_r_ensemble_sweep(SEXP settings, SEXP draws, SEXP seed, SEXP uncertainty, SEXP targets,
                             SEXP trajectory_row, SEXP progress, SEXP env) {
  fennow_settings s;
  read_settings(settings, &s);
  fennow_ensemble ensemble;
  read_ensemble(draws, R_NilValue, seed, uncertainty, &ensemble);
  const int32_t row = (int32_t)Rf_asInteger(trajectory_row);

  fennow_engine* engine = NULL;
  SEXP pointer = PROTECT(new_engine_pointer(&engine));
  run_context context;
  memset(&context, 0, sizeof context);
  context.token = PROTECT(R_MakeUnwindCont());
  watch_progress(engine, &context, progress, env);
  fennow_engine_ensemble_keep_trajectory(engine, row);
  fennow_profile* profile = settings_profile(settings);
  s.profile = profile;
  const int code = fennow_engine_ensemble_sweep(engine, &s, &ensemble);
  fennow_profile_free(profile);
  if (context.jumped) {
    free_engine(pointer);
    R_ContinueUnwind(context.token);
  }
  SEXP out = PROTECT(ensemble_outcome(engine, code, targets, 0));
  free_engine(pointer);
  UNPROTECT(3);
  return out;
}

/*
 * The convergence view of one column's values in draw order (NA for a draw that does not count), as
 * the library computes it: a table n, mean, q10, q50, q90 with a row per draw that counts.
 */
SEXP fennow_r_ensemble_convergence(SEXP values) {
  SEXP v = PROTECT(Rf_coerceVector(values, REALSXP));
  const R_xlen_t n = Rf_xlength(v);
  SEXP out = PROTECT(Rf_allocMatrix(REALSXP, 5, (int)n));
  const int32_t rows = fennow_ensemble_convergence_of(REAL(v), (int32_t)n, REAL(out));
  if (rows < 0) fail_code("the convergence view", rows);
  SEXP result = PROTECT(Rf_ScalarInteger(rows));
  SEXP parts[2] = {out, result};
  const char* names[] = {"values", "rows"};
  SEXP list = named_list(2, names, parts);
  UNPROTECT(3);
  return list;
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
