/* The helpers of the .Call interface that its files share (glue.c defines them). */
#ifndef FENNOW_R_GLUE_H
#define FENNOW_R_GLUE_H

#include <setjmp.h>
#include <stdint.h>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "fennow/engine.h"

SEXP utf8(const char* text);
SEXP scalar_string(const char* text);
/* A named list from parallel arrays of names and values; the values must be protected by the caller. */
SEXP named_list(int n, const char* const* names, SEXP* values);
void fail_code(const char* what, int code);
/* A table as list(label, variable, angler_class, rows, columns, column_labels, values). */
SEXP table_to_list(const fennow_table* table);
/* Fills an engine settings record from the named list the R side has already validated. */
void read_settings(SEXP list, fennow_settings* s);
/* The finalizer of an external pointer to an engine. */
void free_engine(SEXP pointer);

/* What the progress callback needs: the R function, where to call it, and a caught jump. */
typedef struct run_context {
  SEXP progress;     /* an R function(done, total) or NULL */
  SEXP env;          /* where to evaluate it */
  SEXP token;        /* the continuation of a caught jump */
  int jumped;        /* an R error or interrupt was caught: resume it after the run */
  int32_t done;
  int32_t total;
  jmp_buf jump;
} run_context;
/* The engine's progress callback (user: a run_context), on the R thread. */
int on_progress(void* user, int32_t done, int32_t total);

/* Species profiles (profile_glue.c). */
SEXP fennow_r_profile_fields(void);
SEXP fennow_r_profile_parse(SEXP text);
SEXP fennow_r_profile_builtin(SEXP code);
SEXP fennow_r_profile_text(SEXP code, SEXP name, SEXP preference, SEXP values, SEXP csv);
/* The settings list's profile (its JSON text) as a handle the caller frees; NULL without one. */
fennow_profile* settings_profile(SEXP settings);

/* Regulations (regulation_glue.c). */
/* Regulation i of names (a character vector) and fields (a list of one double vector per field, in the
   library's field order; NA is empty). */
void read_regulation(SEXP names, SEXP fields, R_xlen_t i, fennow_regulation* out);
/* The levers (NULL, or a list of list(field, values)) into out; how many there are. */
R_xlen_t read_levers(SEXP levers, fennow_lever_values out[2]);
SEXP fennow_r_regulation_fields(void);
SEXP fennow_r_evaluate(SEXP settings, SEXP names, SEXP fields, SEXP status_quo, SEXP levers, SEXP progress,
                       SEXP env);

/* Ensembles (ensemble_glue.c). */
SEXP fennow_r_ensemble(SEXP settings, SEXP names, SEXP fields, SEXP status_quo, SEXP levers, SEXP draws,
                       SEXP first_draw, SEXP seed, SEXP uncertainty, SEXP targets, SEXP block, SEXP progress,
                       SEXP env);
SEXP fennow_r_ensemble_sweep(SEXP settings, SEXP draws, SEXP seed, SEXP uncertainty, SEXP targets,
                             SEXP trajectory_row, SEXP progress, SEXP env);
SEXP fennow_r_ensemble_convergence(SEXP values);
SEXP fennow_r_ensemble_join(SEXP blocks, SEXP seed, SEXP first_draw, SEXP draws, SEXP targets);

/* The long data frames of a sweep (frames_glue.c). */
SEXP fennow_r_results_frame(SEXP tables, SEXP axes, SEXP levers, SEXP lever_columns, SEXP n_settings,
                            SEXP class_names, SEXP levels);
SEXP fennow_r_trajectories_frame(SEXP trajectories, SEXP repetitions, SEXP keys, SEXP key_variables,
                                 SEXP key_classes, SEXP levels);
SEXP fennow_r_details_frame(SEXP per_repetition);

#endif
