/*
 * FennowModel engine: many sweeps in one process, results in memory.
 *
 * An engine (fennow_engine) owns everything one sweep needs. A host fills a fennow_settings record,
 * runs the sweep with fennow_engine_run and reads the final output tables, the detail tables and (on
 * request) the yearly trajectories from memory; with an output directory the engine also writes the
 * same result files as the desktop call runModelFile(true), byte for byte.
 *
 * The catalogue calls (fennow_species, fennow_plan, fennow_variable, ...) describe what the library
 * knows: species, sweep plans, levers, output variables, angler classes and result file names, so
 * that no host keeps a copy of them.
 *
 * Every call has plain C linkage; nothing crosses this boundary as an exception.
 *
 * Thread safety:
 *   - The catalogue calls, fennow_settings_init and fennow_settings_check may be called from any
 *     thread at any time.
 *   - Different engines may be used at the same time on different threads.
 *   - fennow_engine_cancel and fennow_engine_progress may be called on an engine from any thread at
 *     any time, also while it runs.
 *   - Every other call on one engine (fennow_engine_run, the result calls, fennow_engine_error, the
 *     set_ calls, fennow_engine_free) is made by one thread at a time: the host orders them, e.g. by
 *     joining the thread that ran the sweep before it reads the results on another one, since a run
 *     replaces the results that earlier result calls point into.
 *   - One engine runs one sweep at a time: called from a callback during a run, fennow_engine_run and
 *     the result calls (fennow_engine_table, ...) return FENNOW_E_BUSY at once, fennow_engine_error
 *     says the engine is running, and the set_ calls do nothing. fennow_engine_free must not be called
 *     while the engine runs.
 *   - The callbacks are called on the thread that called fennow_engine_run, one at a time.
 */
#ifndef FENNOW_ENGINE_H
#define FENNOW_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#include "fennow/FennowModel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Return codes ------------------------------------------------------------------------------ */
#define FENNOW_OK 0
#define FENNOW_E_SETTING (-1)   /* a setting is outside its accepted range; nothing ran */
#define FENNOW_E_IO (-2)        /* a result file could not be written; see fennow_engine_error */
#define FENNOW_E_CANCELLED (-3) /* the progress callback or fennow_engine_cancel stopped the run */
#define FENNOW_E_BUSY (-4)      /* the engine is running a sweep */
#define FENNOW_E_MEMORY (-5)    /* out of memory */
#define FENNOW_E_ARGUMENT (-6)  /* a null pointer, an unknown label or an index outside its range */
#define FENNOW_E_NO_RESULT (-7) /* the engine has no results (no run yet, or the last run failed) */
#define FENNOW_E_INTERNAL (-8)  /* an unexpected failure inside the library */

/* Every scenario of a sweep sets its lever to this many levels, one level simulation each; a final
   output table has this many rows per scenario. */
#define FENNOW_LEVELS 11
/* Every level simulation runs this many years (the rows of a trajectory); the anglers fish from
   FENNOW_FIRST_ANGLING_YEAR on, the years before it are the burn-in of the fish population alone. */
#define FENNOW_SIMULATION_YEARS 150
#define FENNOW_FIRST_ANGLING_YEAR 101

/* The version of this interface; raised when calls or fields are added. */
#define FENNOW_ENGINE_VERSION 1
FENNOW_API int32_t fennow_engine_version(void);

/* ---- Settings ---------------------------------------------------------------------------------- */
/*
 * The settings of one sweep. Always fill it with fennow_settings_init first, then change fields:
 * struct_size records the size the host was compiled with, so a host compiled against this header
 * keeps working when later versions append fields (the engine uses the load values for fields the
 * host's record does not have).
 */
typedef struct fennow_settings {
  uint32_t struct_size;            /* sizeof(fennow_settings); set by fennow_settings_init */
  int32_t species_code;            /* 1..13 as in FennowModel.h (10 keeps the previous species) [5 Pike] */
  double licence_density;          /* angling licences per ha, finite [5.0] */
  int32_t scenario_type;           /* 0..7, see fennow_plan [0] */
  int32_t stocking_interval_index; /* years between stocking events minus one, 0..4 [0] */
  int32_t habitat_dd_index;        /* 0..3: multiplier 0.5, 0.75, 1.0, 2.0; 2 = no change [2] */
  int32_t habitat_slope_index;     /* 0..3, same multipliers; used only when habitat_dd_index is 2 [2] */
  int32_t growth_index;            /* 0..3: 0.6, 0.8, 1.0, 1.2 [2] */
  int32_t survival_index;          /* 0..3: stocked fish survive 0.5, 0.75, 0.9, 1.0 as well as wild [3] */
  int32_t class_mix;               /* 0: one group of angler_class; otherwise three groups [0] */
  int32_t class_percent[3];        /* shares of Class1, Class2, Class3 in percent, 0..100 [0,0,0] */
  int32_t angler_class;            /* stored numbering: 0 Generic, 1 Class1, 2 Class2, 3 Class3 [0] */
  int32_t threads;                 /* worker threads for the level simulations; 0 = all cores [0] */
  int32_t trajectories;            /* non-zero: keep one row per year of every level simulation [0] */
} fennow_settings;

/* The values at load (those of FennowModel.h's setParams at load, with species Pike). */
FENNOW_API void fennow_settings_init(fennow_settings* settings);

/*
 * Checks the settings as fennow_engine_run does, without an engine and without running: FENNOW_OK, or
 * FENNOW_E_SETTING (FENNOW_E_ARGUMENT for NULL) with the reason, one sentence naming the setting and
 * its accepted values, written to message like snprintf (message may be NULL when size is 0). May be
 * called from any thread at any time.
 */
FENNOW_API int fennow_settings_check(const fennow_settings* settings, char* message, size_t size);

/* ---- Engine ------------------------------------------------------------------------------------ */
typedef struct fennow_engine fennow_engine;

/*
 * A new engine writing its result files into output_dir (UTF-8; any path, relative to the working
 * directory or absolute, "" for the working directory itself; the directory must exist when a sweep
 * runs, the engine never creates it).
 * NULL: the engine writes no files at all and keeps its results in memory only.
 * Returns NULL when out of memory.
 */
FENNOW_API fennow_engine* fennow_engine_new(const char* output_dir);
/* Frees the engine and its results; NULL is ignored. Not while the engine runs. */
FENNOW_API void fennow_engine_free(fennow_engine* engine);

/*
 * Progress: called before the first level simulation with (0, total) and after each level
 * simulation, in the order of the sweep plan, with the levels done and the levels in all (the
 * simulations run on worker threads, settings->threads, but are reported in plan order). Returning
 * non-zero cancels the run: no later level is taken in and no further simulation is started.
 */
typedef int (*fennow_progress_fn)(void* user, int32_t levels_done, int32_t levels_total);
/* The console lines of a sweep ("Sim # 0", ...), one call per line, without the line end. */
typedef void (*fennow_log_fn)(void* user, const char* line);
/* Either callback may be NULL (the default): without a log callback the engine prints nothing.
   Setting a callback while the engine runs has no effect. */
FENNOW_API void fennow_engine_set_progress(fennow_engine* engine, fennow_progress_fn fn, void* user);
FENNOW_API void fennow_engine_set_log(fennow_engine* engine, fennow_log_fn fn, void* user);

/*
 * Validates the settings (the rules runModelFile applies), runs the whole sweep, keeps every final
 * output table, detail table and (with settings->trajectories) trajectory in memory and, with an
 * output directory, writes exactly the files runModelFile(true) writes.
 * Returns FENNOW_OK or a negative code; fennow_engine_error then says why. A rejected setting
 * (FENNOW_E_SETTING: a field outside its range, or a record not filled by fennow_settings_init), an
 * output directory that does not exist (FENNOW_E_IO before anything runs) or FENNOW_E_BUSY changes
 * nothing: no file is touched and the results of an earlier run stay.
 * After FENNOW_E_CANCELLED or FENNOW_E_IO the results in memory are gone and no result file of this
 * run is in the output directory: every file is written under a temporary name and all of them are
 * moved into place together once the whole sweep has succeeded, so the previous set stays whole.
 */
FENNOW_API int fennow_engine_run(fennow_engine* engine, const fennow_settings* settings);
/* Asks a running sweep to stop: no further level is taken in or simulation started; any thread. */
FENNOW_API void fennow_engine_cancel(fennow_engine* engine);
/* Levels done and in all of the running or last run; any thread. Either pointer may be NULL. */
FENNOW_API void fennow_engine_progress(const fennow_engine* engine, int32_t* levels_done,
                                       int32_t* levels_total);
/*
 * Why the last call on this engine failed, in one sentence naming the setting and its accepted values,
 * or the file and the system's reason; "" after success. Valid until the next call on the engine.
 */
FENNOW_API const char* fennow_engine_error(const fennow_engine* engine);

/* ---- Results in memory ------------------------------------------------------------------------- */
/*
 * The result calls that return int give FENNOW_OK and fill *out, or FENNOW_E_ARGUMENT (a NULL engine or
 * out, an index outside its range, an unknown label), FENNOW_E_BUSY (the engine is running a sweep) or
 * FENNOW_E_NO_RESULT (no run yet, or the last run failed or was cancelled); *out is then unchanged.
 *
 * A table of doubles: rows x columns, row-major. Pointers stay valid until the engine runs again or
 * is freed. A host copies it into a data frame with one loop over values.
 */
typedef struct fennow_table {
  const char* label;               /* "Nd_lake", "WTPGeneric" (the label of the result file name) */
  const char* variable;            /* "Nd_lake", "WTP" (the catalogue's variable label) */
  int32_t angler_class;            /* -1 for lake-level tables, else the stored class 0..3 */
  int32_t rows;
  int32_t columns;
  const char* const* column_labels;
  const double* values;            /* values[row * columns + column] */
} fennow_table;

/*
 * The final output tables of the last run, in the order a sweep writes them: the 24 lake-level
 * tables, then the 12 angler tables of each angler group in use.
 * Each has 11 rows per scenario (row = scenario * 11 + level) and the columns Lic_Nha, Lic_cost,
 * Bag_Limit, Prop_MSL, MSL_cm, USL_cm, YOY_stock_density_Nha, NonYOY_stock_density_Nha,
 * Habitat_type, Exclude_stk, then one column per repetition, labelled as in the file's header
 * (e.g. "Nd_lake_MSL0"). The repetition cell of the file (the repeated setting's name and values)
 * is given by fennow_engine_axis instead. The numbers are those the files hold.
 */
/* How many final output tables the last run keeps (36 with one angler group, 60 with a mix); 0 while
   the engine runs or without results. */
FENNOW_API int32_t fennow_engine_table_count(const fennow_engine* engine);
/* Table index 0..count-1, in the order above. */
FENNOW_API int fennow_engine_table(const fennow_engine* engine, int32_t index, fennow_table* out);
/* By label: "Nd_lake" or "WTPGeneric" (variable label followed by the class name for angler tables). */
FENNOW_API int fennow_engine_find_table(const fennow_engine* engine, const char* label, fennow_table* out);

/* What the repetitions of a scenario of the last run vary. */
typedef struct fennow_axis {
  const char* name;                /* "MSL", "Stk_fry", ...; "" for a sweep without repetitions */
  int32_t repetitions;             /* 1..4 */
  double values[4];                /* the repeated setting's value per repetition (-1 without axis) */
} fennow_axis;
/* Scenario 0..scenarios-1 of the last run's plan (fennow_plan). */
FENNOW_API int fennow_engine_axis(const fennow_engine* engine, int32_t scenario, fennow_axis* out);

/*
 * The detail tables of repetition 0..repetitions-1 of the last run, kind 0..3 (see fennow_detail_name):
 * the rows of the detail files ("..._line<repetition>.txt") in file order, with their header labels.
 * The files' text columns are numbers here: the species column is left out, and the "stock_ID" column
 * of the two age summaries holds 0 for the wild and 1 for the stocked fish.
 */
FENNOW_API int fennow_engine_detail(const fennow_engine* engine, int32_t kind, int32_t repetition,
                                    fennow_table* out);

/*
 * The yearly trajectory of one level simulation (only when the run had settings->trajectories):
 * 150 rows (years 1..150), the first column "year", then the catalogue's trajectory variables
 * (fennow_trajectory_variable), the per-class ones once per angler group in use with the class name
 * appended ("WTPGeneric"). NaN where a year has no value. The row of year 150 equals the final
 * output tables' values bit for bit.
 */
FENNOW_API int fennow_engine_trajectory(const fennow_engine* engine, int32_t scenario,
                                        int32_t repetition, int32_t level, fennow_table* out);

/* ---- Catalogue --------------------------------------------------------------------------------- */
/*
 * The catalogue calls that return int give FENNOW_OK and fill *out, or FENNOW_E_ARGUMENT for a NULL out
 * or an index or code outside its range (*out is then unchanged). The texts they give are the
 * library's own and stay valid as long as the library is loaded.
 */
typedef struct fennow_species_info {
  int32_t code;                    /* 1..9, 11..13 */
  const char* name;                /* "Pike": starts every result file name */
  const char* key;                 /* "pike", "eel-stocked": the word a user types */
  const char* words;               /* "pike", "eel in a lake without natural reproduction, ..." */
  int32_t natural_reproduction;    /* 0 for the stocked-only lakes 11..13 */
  double max_length_cm;
  double fry_length_cm;
  double fingerling_length_cm;
  int32_t age_maturation;
  int32_t max_fry_density;         /* fish per ha, as getMaxDensity */
  int32_t max_fingerling_density;
  int32_t max_adult_density;
} fennow_species_info;
/* The number of species: 12. */
FENNOW_API int32_t fennow_species_count(void);
/* Species index 0..11, in the order users see them (Pike first). */
FENNOW_API int fennow_species(int32_t index, fennow_species_info* out);
/* A species by its code 1..9, 11..13 (not 10, which keeps the previous species in a run). */
FENNOW_API int fennow_species_by_code(int32_t code, fennow_species_info* out);

typedef struct fennow_lever_info {
  int32_t lever;                   /* 0..5 */
  const char* name;                /* "MSL", "USL", "Bag", "Stk_fry", "Stk_finger", "Stk_adult" */
  const char* words;               /* "minimum size limit", ... */
  const char* column_label;        /* the result-table column showing the lever: "MSL_cm", ... */
  int32_t column;                  /* its column index in a fennow_table (0-based) */
  const char* unit;                /* "cm", "fish per angler and day", "fish per ha" */
} fennow_lever_info;
/* The number of levers a sweep can move: 6. */
FENNOW_API int32_t fennow_lever_count(void);
/* Lever 0..5, the numbering of fennow_scenario_info's lever and axis_lever. */
FENNOW_API int fennow_lever(int32_t lever, fennow_lever_info* out);

/* The number of columns of a final output table before the repetitions: 10. */
FENNOW_API int32_t fennow_settings_column_count(void);
/* Column 0..9: its header label ("Lic_Nha", ...) and its meaning in words; NULL outside 0..9. */
FENNOW_API const char* fennow_settings_column_label(int32_t column);
FENNOW_API const char* fennow_settings_column_words(int32_t column);

typedef struct fennow_plan_info {
  int32_t scenario_type;
  const char* words;               /* one line describing the sweep */
  int32_t scenarios;               /* 1..6 */
  int32_t repetitions;             /* 1, 3 or 4 */
  int32_t level_simulations;       /* scenarios * repetitions * 11 */
} fennow_plan_info;
typedef struct fennow_scenario_info {
  int32_t lever;                   /* the lever swept over the 11 levels */
  int32_t axis_lever;              /* the lever the repetitions vary; -1 for none */
  double repetition_levels[4];     /* the axis as a fraction of its range, per repetition */
  const char* axis_words;          /* what a repetition's axis value means; "" for none */
} fennow_scenario_info;
/* The number of scenario types: 8 (types 0..7). */
FENNOW_API int32_t fennow_scenario_type_count(void);
/* The sweep plan of a scenario type 0..7. */
FENNOW_API int fennow_plan(int32_t scenario_type, fennow_plan_info* out);
/* Scenario 0..scenarios-1 of a scenario type's plan, in the order the sweep runs them. */
FENNOW_API int fennow_plan_scenario(int32_t scenario_type, int32_t scenario, fennow_scenario_info* out);

typedef struct fennow_variable_info {
  const char* label;               /* "Nd_lake", "WTP": the table label */
  const char* words;               /* "fish density" */
  const char* unit;                /* "fish per ha" */
  int32_t per_angler_class;        /* 1: one table per angler group in use */
  int32_t output_variable;         /* the number runModelFile reads back, 1..14; 0 for none */
} fennow_variable_info;
/* The number of variables of the final output tables: 36 (24 lake-level, then 12 per angler class). */
FENNOW_API int32_t fennow_variable_count(void);
/* Variable index 0..35, in the order a sweep writes the tables. */
FENNOW_API int fennow_variable(int32_t index, fennow_variable_info* out);
/* The number of variables of a trajectory (fennow_engine_trajectory), besides its "year" column. */
FENNOW_API int32_t fennow_trajectory_variable_count(void);
/* Trajectory variable index 0..count-1, in column order; words and unit are those of the final output
   table of the same label. */
FENNOW_API int fennow_trajectory_variable(int32_t index, fennow_variable_info* out);

/* "Generic", "Class1", "Class2", "Class3" for the stored class 0..3; NULL otherwise. */
FENNOW_API const char* fennow_angler_class_name(int32_t angler_class);
/*
 * What an index setting selects, in index order: the multipliers of "habitat_dd_index" and
 * "habitat_slope_index", of "growth_index" and of "survival_index" (the share stocked fish survive as
 * well as wild fish), and the years between stocking events of "stocking_interval_index". Writes up to
 * size values and returns how many the setting has (its indexes are 0 to that less one); 0 for any
 * other name or NULL.
 */
FENNOW_API int32_t fennow_setting_values(const char* field, double* values, int32_t size);
/* The detail kinds 0..3: "Wild_N_L_EndYr", "Stocked_N_L_EndYr", "Size_classes_StartYr",
   "Size_classes_EndYr"; NULL otherwise. */
FENNOW_API const char* fennow_detail_name(int32_t kind);

/*
 * The file name (without directory) of a result file for the given settings, written to buffer as a
 * NUL-terminated string like snprintf: returns the length of the whole name (excluding the NUL), or a
 * negative code for an unknown label or a species code without a species (10). label is a table label
 * ("Nd_lake", "WTPGeneric") with repetition -1, or a detail name (fennow_detail_name) with its
 * repetition 0..3.
 */
FENNOW_API int fennow_result_file_name(const fennow_settings* settings, const char* label,
                                       int32_t repetition, char* buffer, size_t size);

/* ---- Return codes in words ----------------------------------------------------------------------- */
/* What a return code means, in a few words ("a setting is outside its accepted values"); a text for an
   unknown code too, never NULL. For the reason of one failure, ask fennow_engine_error. */
FENNOW_API const char* fennow_strerror(int code);

#ifdef __cplusplus
}
#endif

#endif /* FENNOW_ENGINE_H */
