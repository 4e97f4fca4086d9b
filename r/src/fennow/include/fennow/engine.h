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
  /* The species as a profile (fennow_profile_parse, fennow_profile_builtin): when set, species_code
     plays no part and the result files are named from the profile's name. The engine copies it when
     a run (or a batch) starts; the host keeps it until then. NULL: the built-in of species_code [NULL] */
  const struct fennow_profile* profile;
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
/* Frees the engine and its results; NULL is ignored. On a running engine it cancels the run and waits
   for its end; from a callback of the run itself, the engine is freed when fennow_engine_run returns
   (FENNOW_E_CANCELLED), and the caller must not touch it after that. */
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

/* ---- Output directories shared by sweeps ------------------------------------------------------ */
/*
 * A sweep's result files are put in place together, under a lock of the output directory that
 * serialises the sweeps of every engine and process writing there. A commit record, on the disk before
 * the first file is moved, lets the next user of the directory complete a commit that a crash cut
 * short; that user also removes the temporary files of sweeps that ended early. Either is told by a
 * notice: one sentence per call without a line end, also for a sweep that waits for another one's
 * commit. Without a notice callback (the default) the engine tells nothing. Setting it while the
 * engine runs has no effect.
 */
FENNOW_API void fennow_engine_set_notice(fennow_engine* engine, fennow_log_fn fn, void* user);
/*
 * What a host does before it reads result files in output_dir (UTF-8, "" for the working directory)
 * itself: completes or undoes a commit cut short there and removes what sweeps that ended early left,
 * telling notice (may be NULL). FENNOW_OK also for a directory that does not exist; FENNOW_E_IO when a
 * commit record cannot be carried out, with the reason written to message like snprintf (message may
 * be NULL with size 0). FENNOW_E_ARGUMENT for a NULL output_dir.
 */
FENNOW_API int fennow_output_repair(const char* output_dir, fennow_log_fn notice, void* user, char* message,
                                    size_t size);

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

/* ---- The settings' rule table ---------------------------------------------------------------------- */
/*
 * Every setting with its one name: the field of the record, the key of a JSON object, the argument of
 * the R package and, with '-' for '_', the command-line option ("licence_density", "--licence-density").
 * Hosts build their options, checks and forms from these calls and keep no range or value list of
 * their own; fennow_settings_check and fennow_engine_run enforce the same rules.
 */
#define FENNOW_SETTING_NUMBER 0 /* a number in minimum..maximum */
#define FENNOW_SETTING_WHOLE 1  /* a whole number in minimum..maximum */
#define FENNOW_SETTING_CHOICE 2 /* a whole number, one of the choices (fennow_setting_choice) */
#define FENNOW_SETTING_FLAG 3   /* 0 for off, any other whole number for on; two choices give their words */

typedef struct fennow_setting_info {
  const char* name;                /* "licence_density" */
  const char* record;              /* the record it belongs to: "settings" for fennow_settings */
  const char* aliases;             /* earlier spellings hosts still take, comma-separated ("licences");
                                      the alias of a choice takes the choices' shown values; "" for none */
  int32_t kind;                    /* FENNOW_SETTING_... */
  int32_t count;                   /* values it holds: 1, or 3 for class_percent */
  double minimum;                  /* NUMBER and WHOLE: the accepted range (-HUGE_VAL / HUGE_VAL: none) */
  double maximum;
  int32_t choices;                 /* CHOICE and FLAG: how many fennow_setting_choice gives */
  double default_value;            /* the value of fennow_settings_init (of each value, when count is 3) */
  const char* unit;                /* "licences per ha"; "" for none */
  const char* words;               /* for a person: "angling licences issued per hectare" */
  const char* accepted;            /* the accepted values in words: "0 or more", "0..3 (or generic, ...)" */
  const char* rule;                /* a rule it shares with other settings, in words; "" for none */
  int32_t sweep_setting;           /* 1: changes what is simulated; 0: how the host runs it (threads) */
} fennow_setting_info;

typedef struct fennow_setting_choice_info {
  int32_t value;                   /* the number the record holds */
  double shown;                    /* what it selects: the multiplier, the years, the species code */
  const char* key;                 /* a word a person may give instead ("pike", "class1"); "" for none */
  const char* words;               /* "× 1 (no change)", "stocking every 2 years" */
} fennow_setting_choice_info;

/* The number of settings in the table. */
FENNOW_API int32_t fennow_setting_count(void);
/* Setting 0..count-1: the fields of fennow_settings in their order first. */
FENNOW_API int fennow_setting(int32_t index, fennow_setting_info* out);
/* The index of a setting by its name or an alias; -1 for an unknown name or NULL. */
FENNOW_API int32_t fennow_setting_find(const char* name);
/* Choice 0..choices-1 of setting index. */
FENNOW_API int fennow_setting_choice(int32_t index, int32_t choice, fennow_setting_choice_info* out);
/*
 * Sets one setting of the record from the text a person gave, the same for every host: name is the
 * setting's name or an alias, text a number, a choice's key ("pike") or, for class_percent, three
 * numbers "50,30,20" (class_mix takes three numbers too: a mix with these shares). FENNOW_OK, or
 * FENNOW_E_SETTING with one sentence naming the setting and its accepted values written to message like
 * snprintf (FENNOW_E_ARGUMENT for NULL). Ranges and rules between settings are fennow_settings_check's.
 */
FENNOW_API int fennow_settings_set(fennow_settings* settings, const char* name, const char* text, char* message,
                                   size_t size);
/* Value element 0..count-1 of setting index (of the record "settings") as a double into *value: FENNOW_OK,
   or FENNOW_E_ARGUMENT for NULL or an index outside its range. */
FENNOW_API int fennow_settings_value(const fennow_settings* settings, int32_t index, int32_t element, double* value);

/* ---- Return codes in words ----------------------------------------------------------------------- */
/* What a return code means, in a few words ("a setting is outside its accepted values"); a text for an
   unknown code too, never NULL. For the reason of one failure, ask fennow_engine_error. */
FENNOW_API const char* fennow_strerror(int code);

/* ---- Batches ----------------------------------------------------------------------------------- */
/*
 * A batch runs many sweeps in one call over one pool of threads, with one progress and one cancel.
 * Each member runs in an engine of its own, so its results and files are exactly those of the same
 * sweep run alone with fennow_engine_run. The members with the most level simulations start first;
 * when there are fewer members than threads, each sweep spreads over several.
 *
 * Thread safety: as for an engine. fennow_batch_cancel and fennow_batch_progress may be called from
 * any thread at any time; every other call is made by one thread at a time, and none of them (nor
 * fennow_batch_free) during fennow_batch_run, except from its progress callback, where the other calls
 * return FENNOW_E_BUSY or do nothing. The progress callback is called on the thread that called
 * fennow_batch_run.
 */
typedef struct fennow_batch fennow_batch;

/* A new, empty batch; NULL when out of memory. */
FENNOW_API fennow_batch* fennow_batch_new(void);
/* Frees the batch, its members and their results; NULL is ignored. Not while it runs. */
FENNOW_API void fennow_batch_free(fennow_batch* batch);

/*
 * Appends a sweep: a copy of settings (its threads field is not used: the batch decides), written
 * into output_dir like fennow_engine_new's (NULL: results in memory only; the directory must exist
 * when the batch runs). Returns the member's index 0.. in the order added, or FENNOW_E_ARGUMENT (NULL
 * batch or settings), FENNOW_E_BUSY or FENNOW_E_MEMORY. The settings are checked when the batch runs.
 */
FENNOW_API int32_t fennow_batch_add_sweep(fennow_batch* batch, const fennow_settings* settings,
                                          const char* output_dir);
/* The number of members; 0 for NULL. */
FENNOW_API int32_t fennow_batch_count(const fennow_batch* batch);

/* Progress over the whole batch: the level simulations done of all members and their sum, before the
   first (0, total), whenever the count rises and at the end. Returning non-zero cancels the batch. */
FENNOW_API void fennow_batch_set_progress(fennow_batch* batch, fennow_progress_fn fn, void* user);
/* The members' notices (see fennow_engine_set_notice: a commit completed or undone, temporary files
   removed, a wait for another sweep's commit), each sentence led by "member N: "; called on the threads
   the members run on, one call at a time. NULL (the default): the members tell nothing. Not while the
   batch runs. */
FENNOW_API void fennow_batch_set_notice(fennow_batch* batch, fennow_log_fn fn, void* user);

/*
 * Runs every member on up to `threads` threads (0: all cores). First every member's settings are
 * checked and every output directory must exist and belong to one member only: otherwise the call
 * returns FENNOW_E_SETTING, FENNOW_E_IO or FENNOW_E_ARGUMENT, nothing runs and no file is touched.
 * Then every member runs, also when another one fails: a failing member leaves its previous files
 * whole, as fennow_engine_run does, and the others keep their results. Returns FENNOW_OK when every
 * member succeeded, FENNOW_E_CANCELLED when the batch was cancelled (members not started then are
 * cancelled, finished ones keep their results), otherwise the code of the first failing member in
 * member order; fennow_batch_error names it. When the call returns, no member runs or writes any more.
 */
FENNOW_API int fennow_batch_run(fennow_batch* batch, int32_t threads);
/* Asks a running batch to stop: no further member starts, and running ones stop before their next
   level; any thread. */
FENNOW_API void fennow_batch_cancel(fennow_batch* batch);
/* Level simulations done and in all over the members of the running or last run; any thread. */
FENNOW_API void fennow_batch_progress(const fennow_batch* batch, int32_t* levels_done, int32_t* levels_total);
/* Why the last call failed: "member 3: " and the member's own sentence (for the first failing member),
   or the reason nothing ran; "" after success. Valid until the next call on the batch. */
FENNOW_API const char* fennow_batch_error(const fennow_batch* batch);

/*
 * The outcome of member 0..count-1 in the last run: FENNOW_OK, the member's failure code,
 * FENNOW_E_CANCELLED for a member the cancel stopped or kept from starting, FENNOW_E_NO_RESULT before
 * any run, FENNOW_E_BUSY while the batch runs, FENNOW_E_ARGUMENT for an index outside the range.
 */
FENNOW_API int fennow_batch_status(const fennow_batch* batch, int32_t member);
/* The member's own sentence for its failure ("" after success), also for the member whose settings
   kept the batch from running; valid until the next run. */
FENNOW_API const char* fennow_batch_member_error(const fennow_batch* batch, int32_t member);
/*
 * The engine that ran member 0..count-1, for the result calls (fennow_engine_table, ...) on its results;
 * NULL for an index outside the range or while the batch runs. Owned by the batch: valid until it runs
 * again or is freed; never run, cancel or free it.
 */
FENNOW_API const fennow_engine* fennow_batch_engine(const fennow_batch* batch, int32_t member);

/* ---- Regulations, lever values and grids -------------------------------------------------------- */
/*
 * A regulation is the management in force from the first angling year on, as a manager states it. It
 * means exactly the management a sweep's level puts in force: a regulation whose fields equal a
 * level's lever values (as its result table shows them) gives that level's results bit for bit.
 * A field that is NaN is empty; fennow_regulation_field says what an empty field means (no minimum
 * size; the bag of 10 of the unregulated lake; the licence density of the settings; ...).
 * The fields after the name are doubles in the order of fennow_regulation_field.
 */
typedef struct fennow_regulation {
  const char* name;               /* UTF-8, unique within a list */
  double min_size_cm;             /* fish shorter than this are released */
  double max_size_cm;             /* fish longer than this are released; with min_size_cm a slot */
  double bag;                     /* fish per angler and day */
  double licence_density;         /* licences per ha */
  double fry;                     /* fish per ha per stocking event (at the species' fry length) */
  double fingerlings;             /* fish per ha per stocking event (at the fingerling length) */
  double adults;                  /* fish per ha per stocking event (at the adult stocking age) */
  double stocking_interval_years; /* whole years between stocking events, 1..5 */
} fennow_regulation;

/* Every field empty, with that name (the pointer is kept, not copied). */
FENNOW_API void fennow_regulation_init(fennow_regulation* regulation, const char* name);

typedef struct fennow_regulation_field_info {
  const char* name;               /* "min_size_cm": CSV column, CLI key, R column, JSON key */
  const char* unit;               /* "cm" */
  const char* words;              /* "minimum size: fish shorter than this are released" */
  const char* none;               /* what an empty field means: "no minimum size" */
  double lowest;                  /* accepted values lowest..highest */
  double highest;                 /* DBL_MAX for no upper bound */
  int32_t whole;                  /* 1: whole numbers only */
} fennow_regulation_field_info;
/* The number of fields of a regulation: 8. */
FENNOW_API int32_t fennow_regulation_field_count(void);
/* Field 0..count-1, in the order of fennow_regulation. */
FENNOW_API int fennow_regulation_field(int32_t index, fennow_regulation_field_info* out);
/* A field by name: FENNOW_OK, or FENNOW_E_ARGUMENT for NULL or an unknown name (nothing changed). */
FENNOW_API int fennow_regulation_set(fennow_regulation* regulation, const char* field, double value);
FENNOW_API int fennow_regulation_get(const fennow_regulation* regulation, const char* field, double* out);

/*
 * Reads a regulation written as "today: min_size_cm=45, bag=3" (the name, a colon, then name=value
 * pairs separated by commas; "field=" leaves a field empty). The name is copied into name_buffer,
 * which out->name then points to. FENNOW_OK, or FENNOW_E_SETTING with one sentence naming the field
 * in message (like snprintf); FENNOW_E_ARGUMENT for NULL pointers. Checks the syntax and the field
 * names; fennow_regulations_check checks the values.
 */
FENNOW_API int fennow_regulation_parse(const char* text, fennow_regulation* out, char* name_buffer,
                                       size_t name_size, char* message, size_t size);

/* The most simulations (regulations, lever values or grid cells) one evaluation runs. */
#define FENNOW_MAX_REGULATIONS 2500

/*
 * Lever values written as "30:70:5" (from, to, step; to included) or "30,45,60": writes up to size
 * values and sets *count to how many there are. FENNOW_OK, or FENNOW_E_SETTING with the reason in
 * message (not numbers, a step of 0 or one that leads away from to, more than FENNOW_MAX_REGULATIONS
 * values); a count above size means the values did not all fit.
 */
FENNOW_API int fennow_lever_values_parse(const char* text, double* values, int32_t size, int32_t* count,
                                         char* message, size_t message_size);

/*
 * Checks regulations as fennow_engine_evaluate does, without running: FENNOW_OK, or FENNOW_E_SETTING
 * with one sentence naming the regulation and the field (a slot whose maximum is below its minimum, a
 * negative density, a stocking interval that is not 1..5, fry and fingerlings together, a name given
 * twice, more than FENNOW_MAX_REGULATIONS, a status quo outside 0..count-1).
 */
FENNOW_API int fennow_regulations_check(const fennow_regulation* regulations, int32_t count, int32_t status_quo,
                                        char* message, size_t size);

/*
 * Evaluates named regulations on the lake of the settings (settings->scenario_type plays no part):
 * each a 150-year simulation sharing one burn-in, with willingness to pay and welfare measured against
 * regulations[status_quo] as a sweep measures its levels against its baseline (the status quo compared
 * with itself changes nothing). Writes no files. Returns like fennow_engine_run: a bad setting or
 * regulation gives FENNOW_E_SETTING, nothing runs and the results of an earlier evaluation stay.
 * The progress callback counts regulations. The results of a sweep (fennow_engine_table, ...) are
 * not touched.
 */
FENNOW_API int fennow_engine_evaluate(fennow_engine* engine, const fennow_settings* settings,
                                      const fennow_regulation* regulations, int32_t count, int32_t status_quo);

/* One lever of a user sweep or grid: a regulation field by name and its values. */
typedef struct fennow_lever_values {
  const char* field;
  const double* values;
  int32_t count;
} fennow_lever_values;

/*
 * A sweep of one field over any values (lever_count 1) or a grid of two fields over all their
 * combinations (lever_count 2, the first field's values outer, each cell one simulation). Each row is
 * status_quo with the lever fields set, named "min_size_cm=45" or "min_size_cm=45, bag=3", measured
 * against status_quo; NULL stands for the unregulated lake of a sweep's baseline (every field empty).
 * The status quo is not one of the rows. Otherwise as fennow_engine_evaluate.
 */
FENNOW_API int fennow_engine_evaluate_levers(fennow_engine* engine, const fennow_settings* settings,
                                             const fennow_regulation* status_quo, const fennow_lever_values* levers,
                                             int32_t lever_count);

/* The regulations of the last evaluation; 0 without one or while the engine runs. */
FENNOW_API int32_t fennow_engine_evaluation_count(const fennow_engine* engine);
/* The name of row 0..count-1; NULL outside. Valid until the next evaluation. */
FENNOW_API const char* fennow_engine_evaluation_name(const fennow_engine* engine, int32_t row);
/* The row of the status quo, -1 for a lever sweep or grid (or without an evaluation). */
FENNOW_API int32_t fennow_engine_evaluation_status_quo(const fennow_engine* engine);
/*
 * One row per regulation (label "regulations"), with the columns: the eight regulation fields as given
 * (NaN where empty); the ten settings columns of a final output table for the management in force
 * (Lic_Nha, ..., Exclude_stk); the year-150 value of every output variable, the per-class ones once per
 * angler group in use with the class name appended ("WTPGeneric"); then the reference indicators
 * B0 and E0 (biomass in kg per ha and egg production in eggs per ha of the same lake without anglers:
 * the end of the burn-in where the lake reproduces naturally, else the same stocking without anglers
 * in year 150), B and E (the same in year 150) and the ratios B_B0 and E_E0. Egg production is what
 * the lake at the end of a year spawns at the start of the next.
 */
FENNOW_API int fennow_engine_evaluation_table(const fennow_engine* engine, fennow_table* out);
/* The reference indicators of fennow_engine_evaluation_table, in its column order (B0, E0, B, E, B_B0,
   E_E0): label, words and unit (per_angler_class and output_variable are 0). */
FENNOW_API int32_t fennow_indicator_count(void);
FENNOW_API int fennow_indicator(int32_t index, fennow_variable_info* out);
/* The reference indicators of one simulation, as the columns B0 .. E_E0 of the evaluation table. */
typedef struct fennow_indicators {
  double unfished_biomass; /* B0, kg per ha */
  double unfished_eggs;    /* E0, eggs per ha */
  double biomass;          /* B in year 150 */
  double eggs;             /* E in year 150 */
  double biomass_ratio;    /* B / B0 */
  double egg_ratio;        /* E / E0 */
} fennow_indicators;
/* The reference indicators of level 0..10 of repetition r of scenario s of the last sweep
   (fennow_engine_run), as fennow_engine_trajectory numbers them. */
FENNOW_API int fennow_engine_indicators(const fennow_engine* engine, int32_t scenario, int32_t repetition,
                                        int32_t level, fennow_indicators* out);
/* The yearly trajectory of row 0..count-1, laid out as fennow_engine_trajectory's (only when the
   evaluation ran with settings->trajectories). */
FENNOW_API int fennow_engine_evaluation_trajectory(const fennow_engine* engine, int32_t row, fennow_table* out);

/* ---- Batches of regulation sets and grids ------------------------------------------------------------------ */
/*
 * Appends an evaluation of named regulations to a batch: what fennow_engine_evaluate(engine, settings,
 * regulations, count, status_quo) does, with copies of the settings, the regulations and their names.
 * It writes no files; its results are read with the fennow_engine_evaluation_ calls on
 * fennow_batch_engine(batch, member). It counts count level simulations in the batch's progress.
 * Returns the member's index, or FENNOW_E_ARGUMENT (NULL batch, settings, or regulations with a
 * count above 0), FENNOW_E_BUSY or FENNOW_E_MEMORY. The settings and regulations are checked (as
 * fennow_settings_check and fennow_regulations_check do) when the batch runs.
 */
FENNOW_API int32_t fennow_batch_add_regulations(fennow_batch* batch, const fennow_settings* settings,
                                                const fennow_regulation* regulations, int32_t count,
                                                int32_t status_quo);
/*
 * Appends a sweep of one regulation field over any values or a grid of two: what
 * fennow_engine_evaluate_levers(engine, settings, status_quo, levers, lever_count) does, with copies
 * of everything (status_quo may be NULL, the unregulated lake). Its results as for
 * fennow_batch_add_regulations; it counts one level simulation per value (per cell of a grid).
 */
FENNOW_API int32_t fennow_batch_add_levers(fennow_batch* batch, const fennow_settings* settings,
                                           const fennow_regulation* status_quo, const fennow_lever_values* levers,
                                           int32_t lever_count);

/* ---- Species profiles ----------------------------------------------------------------------------- */
/*
 * A profile is everything the simulation reads about a species and its fishery (biology, stocking,
 * angling constants, the anglers' preference rows, natural reproduction, mature fish leaving the lake,
 * a natural-mortality multiplier), as data a user can export, edit, check and run. The built-in
 * species are profiles too: a sweep with fennow_profile_builtin(code) writes the files of the same
 * sweep by species code, byte for byte. Its two file forms are JSON ({"format": "fennow-profile/1",
 * "name": ..., "based_on": "Pike", "biology": {...}, "stocking": {...}, "angling": {...}}; fields left
 * out come from based_on) and CSV (section,field,value,unit,meaning rows). Both are written with the
 * shortest numbers that read back as the same doubles. A handle may be used from one thread at a time;
 * different handles from different threads.
 */
typedef struct fennow_profile fennow_profile;

/* The built-in species of a species code 1..9, 11..13 (codes above 10 without natural reproduction);
   NULL for another code or when out of memory. Free it with fennow_profile_free. */
FENNOW_API fennow_profile* fennow_profile_builtin(int32_t code);
/*
 * Reads a profile from its JSON or CSV text (length bytes; JSON when it starts with '{') and checks it
 * as fennow_profile_check does without the dry run. NULL with one sentence naming the field, its value
 * and what is accepted written to message like snprintf, when it cannot be read or a value is outside
 * its accepted range.
 */
FENNOW_API fennow_profile* fennow_profile_parse(const char* text, size_t length, char* message, size_t size);
FENNOW_API fennow_profile* fennow_profile_copy(const fennow_profile* profile);
FENNOW_API void fennow_profile_free(fennow_profile* profile);

/* The profile as JSON or as CSV, written to buffer like snprintf: returns the whole text's length
   (FENNOW_E_ARGUMENT for NULL), so a call with size 0 tells the size to allocate (plus 1). */
FENNOW_API int fennow_profile_to_json(const fennow_profile* profile, char* buffer, size_t size);
FENNOW_API int fennow_profile_to_csv(const fennow_profile* profile, char* buffer, size_t size);

/* The profile's name (it names the result files, made file-safe) and the built-in species it is based
   on ("" for none); valid until the profile changes or is freed. */
FENNOW_API const char* fennow_profile_name(const fennow_profile* profile);
FENNOW_API const char* fennow_profile_based_on(const fennow_profile* profile);
FENNOW_API int fennow_profile_set_name(fennow_profile* profile, const char* name, char* message, size_t size);
/* The anglers' preference record by name (one of "Pike", "Zander", "Brown", "Carp", "Rainbow", "Eel",
   "Other"), or "" when the profile has rows of its own. */
FENNOW_API const char* fennow_profile_preference(const fennow_profile* profile);
FENNOW_API int fennow_profile_set_preference(fennow_profile* profile, const char* record, char* message, size_t size);

/*
 * A field by its key, with or without its section ("maxAge", "biology.maxAge", "betaCatch.Class1"):
 * get gives FENNOW_E_ARGUMENT for an unknown key; set gives FENNOW_E_SETTING with the sentence (an
 * unknown key with the nearest known one, a whole number or flag that is not one) in message. Ranges are
 * fennow_profile_check's.
 */
FENNOW_API int fennow_profile_get(const fennow_profile* profile, const char* key, double* value);
FENNOW_API int fennow_profile_set(fennow_profile* profile, const char* key, double value, char* message, size_t size);

/*
 * The checks: errors (what cannot run: a value outside its accepted range, a maturation length no fish
 * reaches and, with dry_run non-zero, a 150-year simulation without anglers that goes non-finite or
 * leaves fewer than 1 fish per ha) and warnings (what is possible but unusual: L-infinity outside 20 to
 * 200 cm, K outside 0.05 to 0.8, the length-weight exponent outside 2.5 to 3.5, the catchability outside
 * 0.001 to 0.05), one per line, each line starting with "error: " or "warning: ", written to report like
 * snprintf. Returns the number of errors (0: the profile runs), or FENNOW_E_ARGUMENT.
 */
FENNOW_API int fennow_profile_check(const fennow_profile* profile, int dry_run, char* report, size_t size);

/* One field of a profile, as the field reference gives it. */
typedef struct fennow_profile_field_info {
  const char* section;   /* "biology", "stocking", "angling" or "preference" */
  const char* key;       /* "maxAge", "betaCatch.Class1" */
  int32_t kind;          /* FENNOW_PROFILE_NUMBER, _WHOLE or _FLAG */
  double minimum;        /* the accepted range (-HUGE_VAL / HUGE_VAL: none) */
  double maximum;
  int32_t minimum_excluded; /* 1: values must be above minimum */
  double usual_low;      /* outside usual_low..usual_high the check warns; NaN: no usual range */
  double usual_high;
  const char* accepted;  /* the accepted range in words: "a whole number 1 to 20", "above 0" */
  const char* unit;      /* "cm"; "" for none */
  const char* words;     /* what it means */
  const char* process;   /* which process reads it: "growth; natural mortality" */
} fennow_profile_field_info;
#define FENNOW_PROFILE_NUMBER 0
#define FENNOW_PROFILE_WHOLE 1
#define FENNOW_PROFILE_FLAG 2
FENNOW_API int32_t fennow_profile_field_count(void);
FENNOW_API int fennow_profile_field(int32_t index, fennow_profile_field_info* out);

/* Values of a lake survey; a NaN field is not given. */
typedef struct fennow_survey {
  double linf;        /* von Bertalanffy L-infinity, cm (with k) */
  double k;           /* von Bertalanffy K, per year (with linf) */
  double lw_a;        /* length-weight regression log(W) = lw_a + lw_b log(L), W in g (with lw_b) */
  double lw_b;
  int32_t lw_log;     /* 10: log10, 1: natural log, 0: no logarithm (W = lw_a x L^lw_b) */
  int32_t lw_length_mm; /* 1: L in mm, 0: L in cm */
  double l50;         /* length at which half the fish are mature, cm */
} fennow_survey;
/* All fields NaN, log10, lengths in cm. */
FENNOW_API void fennow_survey_init(fennow_survey* survey);
/*
 * Sets the profile's fields from survey values: growthIncrement and investmentFactor from L-infinity and
 * K (the model's mature growth step L' = 3(L + h)/(g + 3) has L-infinity = 3h/g, K = ln(1 + g/3)),
 * weightA and weightB from the regression, matSlope, matIntercept and ageMaturation from L50. The notes
 * (one line per field set and per assumption) go to notes like snprintf. FENNOW_OK, or FENNOW_E_SETTING
 * with the sentence in notes and the profile unchanged.
 */
FENNOW_API int fennow_profile_from_survey(fennow_profile* profile, const fennow_survey* survey, char* notes,
                                          size_t size);

/* ---- Ensembles ------------------------------------------------------------------------------------ */
/*
 * An ensemble runs an evaluation of regulations (or a user sweep or grid of levers) once without
 * uncertainty and then for `draws` parameter sets drawn from an uncertainty description beside the
 * profile of the settings (or the built-in species of species_code): for a profile field a uniform
 * distribution between two bounds, or a normal or lognormal one by mean (default: the profile's value)
 * and coefficient of variation truncated to the field's accepted range (or to lower..upper), and a
 * recruitment process error (a lognormal deviation of each angling year's recruits, with mean 1, a
 * standard deviation of its logarithm and a lag-1 autocorrelation):
 *   {"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
 *    "angling.catchability": {"dist": "uniform", "lower": 0.0005, "upper": 0.002},
 *    "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}
 * The text may also be a whole profile file: its JSON "uncertainty" member, or the lower,upper
 * columns of its CSV (a uniform distribution for each row that gives both).
 * Common random numbers: draw i is the same parameter set and the same deviations for every
 * regulation, lever value and grid cell. Every number comes from a counter-based generator keyed by
 * (seed, draw, the field's name), so an ensemble gives the same bits at any thread count. An
 * ensemble with no spread (cv 0, sd 0) gives each draw the values of the run without uncertainty.
 * Draws are numbered from 1 in tables and sentences.
 */
typedef struct fennow_ensemble {
  uint32_t struct_size;     /* sizeof(fennow_ensemble); set by fennow_ensemble_init */
  int32_t draws;            /* parameter sets, 1..10000 [48] */
  uint64_t seed;            /* [1] */
  const char* uncertainty;  /* the description (see above); NULL or "" for none */
  /* The number of the first draw run: draws first_draw .. first_draw + draws - 1 of the ensemble of
     this seed, so that an ensemble can be run in blocks on many machines and joined
     (fennow_engine_ensemble_join). 1..2^31 - draws [1] */
  int32_t first_draw;
} fennow_ensemble;

FENNOW_API void fennow_ensemble_init(fennow_ensemble* ensemble);

/* Checks the ensemble against the settings' profile without running: FENNOW_OK, or FENNOW_E_SETTING
   with one sentence naming the field in message (like snprintf). */
FENNOW_API int fennow_ensemble_check(const fennow_settings* settings, const fennow_ensemble* ensemble, char* message,
                                     size_t size);

/* fennow_engine_evaluate and fennow_engine_evaluate_levers as ensembles: the progress callback counts
   draws. Writes no files; keeps the results below until the next ensemble. */
FENNOW_API int fennow_engine_ensemble(fennow_engine* engine, const fennow_settings* settings,
                                      const fennow_ensemble* ensemble, const fennow_regulation* regulations,
                                      int32_t count, int32_t status_quo);
FENNOW_API int fennow_engine_ensemble_levers(fennow_engine* engine, const fennow_settings* settings,
                                             const fennow_ensemble* ensemble, const fennow_regulation* status_quo,
                                             const fennow_lever_values* levers, int32_t lever_count);

/* The regulations of the last ensemble (0 without one), their names and the status quo's row (-1 for
   levers), as fennow_engine_evaluation_count, _name and _status_quo. */
FENNOW_API int32_t fennow_engine_ensemble_count(const fennow_engine* engine);
FENNOW_API const char* fennow_engine_ensemble_name(const fennow_engine* engine, int32_t row);
FENNOW_API int32_t fennow_engine_ensemble_status_quo(const fennow_engine* engine);

/*
 * The draws as one long table (label "draws"): a row per draw and regulation (row = (draw - 1) x
 * count + regulation), with the columns draw (1..draws), regulation (0..count-1), counts (1, or 0 for
 * a draw left out of the summaries), the drawn value of each uncertain field ("biology.growthIncrement"),
 * then the year-150 value of every output variable and the reference indicators, labelled as in
 * fennow_engine_evaluation_table.
 */
FENNOW_API int fennow_engine_ensemble_draws(const fennow_engine* engine, fennow_table* out);
/* The run without uncertainty (label "central"): a row per regulation, the columns regulation, then the
   values as in the draws table. */
FENNOW_API int fennow_engine_ensemble_central(const fennow_engine* engine, fennow_table* out);
/*
 * Summaries over the draws that count (label "summary"): a row per regulation and statistic (row =
 * regulation x 8 + statistic), the columns regulation, statistic (0..7, see fennow_ensemble_statistic),
 * quantile (the level 0.05..0.95; NaN for the mean), then the values as in the draws table. Quantiles
 * interpolate linearly between order statistics (the sample quantile of type 7). A value that is not
 * finite in a draw is left out of that column's statistics.
 */
FENNOW_API int fennow_engine_ensemble_summary(const fennow_engine* engine, fennow_table* out);
/* The statistics of the summary: 8, named "mean", "q05", "q10", "q25", "q50", "q75", "q90", "q95". */
FENNOW_API int32_t fennow_ensemble_statistic_count(void);
FENNOW_API const char* fennow_ensemble_statistic(int32_t index);
/*
 * The probability of meeting a target such as "B_B0 >= 0.4" or "BiomassD >= 20" (a column of the
 * draws table, >=, <=, > or <, a number): for each regulation the share of the draws that count with a
 * value meeting it, into probabilities[0..count-1] (up to size). FENNOW_OK, or FENNOW_E_SETTING with
 * the sentence in message, FENNOW_E_NO_RESULT without an ensemble.
 */
FENNOW_API int fennow_engine_ensemble_target(const fennow_engine* engine, const char* target, double* probabilities,
                                             int32_t size, char* message, size_t message_size);
/* A convergence view of one column of one regulation (label "convergence"): for n = 1..the draws that
   count, over the first n of them, the columns n, mean, q10, q50, q90. Valid until the next call. */
FENNOW_API int fennow_engine_ensemble_convergence(fennow_engine* engine, int32_t regulation, const char* column,
                                                  fennow_table* out);
/* The draws left out of the summaries: how many, and the sentence of each (which draw, its field
   values, what was not finite), valid until the next ensemble. */
FENNOW_API int32_t fennow_engine_ensemble_problem_count(const fennow_engine* engine);
FENNOW_API const char* fennow_engine_ensemble_problem(const fennow_engine* engine, int32_t index);

/* ---- Blocks of ensemble draws --------------------------------------------------------------------- */
/*
 * An ensemble too large for one machine runs in blocks of draws (fennow_ensemble.first_draw and
 * draws), each anywhere, and is joined: draw i is the same whoever runs it, so joining blocks of
 * consecutive draws leaves on the engine what one fennow_engine_ensemble (or _levers) call of all the
 * draws leaves, bit for bit: the draws, central and summary tables, targets, convergence and the draws
 * left out.
 */
/* The engine's last ensemble (run or joined, of regulations, levers or a sweep) as a block's text: CSV
   lines with the seed, the uncertainty, the rows, the run without uncertainty, every draw and a kept
   trajectory, each number in the shortest text that reads back as the same double. Valid until the
   next ensemble; NULL without one. */
FENNOW_API const char* fennow_engine_ensemble_block(fennow_engine* engine);
/* Joins the texts of count blocks, in any order, into the engine's ensemble. names[i] names block i in
   the sentences (NULL, or names NULL: "block i+1"). expected, unless NULL, gives the seed, first_draw
   and draws the blocks together must hold (its uncertainty is not read). FENNOW_OK, or
   FENNOW_E_SETTING with the sentence in fennow_engine_error and the engine's ensemble unchanged when a
   block cannot be read, is of another ensemble (seed, uncertainty, regulations or run without
   uncertainty differ, or another trajectory is kept), or the blocks leave out or repeat draws. */
FENNOW_API int fennow_engine_ensemble_join(fennow_engine* engine, const char* const* blocks, const char* const* names,
                                           int32_t count, const fennow_ensemble* expected);

/* ---- The terms of an uncertainty description -------------------------------------------------- */
/*
 * For hosts that help a user write an uncertainty description: the distributions a profile field may
 * take and the recruitment process error ("recruitment"), with the members each takes and needs, and
 * the numbers among those members with bounds of their own ("cv", "recruitment.sd",
 * "recruitment.autocorrelation"; a field's mean, lower and upper keep to the field's accepted range,
 * fennow_profile_field). Strings are static.
 */
typedef struct fennow_uncertainty_term_info {
  const char* name;      /* "uniform", "normal", "lognormal", "recruitment" */
  const char* members;   /* comma-separated: "mean,cv,lower,upper" */
  const char* required;  /* the members it needs: "cv"; "" for none */
  const char* words;
} fennow_uncertainty_term_info;
FENNOW_API int32_t fennow_uncertainty_term_count(void);
FENNOW_API int fennow_uncertainty_term(int32_t index, fennow_uncertainty_term_info* out);

typedef struct fennow_uncertainty_number_info {
  const char* name;          /* "cv", "recruitment.sd", "recruitment.autocorrelation" */
  double minimum;
  double maximum;
  int32_t minimum_excluded;  /* 1: values must be above minimum */
  int32_t maximum_excluded;  /* 1: values must be below maximum */
  double neutral;            /* the value that adds no spread */
  const char* accepted;      /* the range in words: "0 to 10" */
  const char* words;
} fennow_uncertainty_number_info;
FENNOW_API int32_t fennow_uncertainty_number_count(void);
FENNOW_API int fennow_uncertainty_number(int32_t index, fennow_uncertainty_number_info* out);

/*
 * Missing values. The final output tables keep stand-ins where a value does not exist: -1 for a
 * variable about stocked fish on a row that stocks nothing (both stocking densities 0), and an upper
 * size limit ("USL_cm") of twice the species' maximum length or more for "no upper limit". 1 when the
 * value of label (a variable's or a settings column's label) on a row with the ten settings values
 * row_settings is such a stand-in, else 0. Hosts show these as missing ("–", an empty field, null).
 */
FENNOW_API int32_t fennow_value_is_missing(const char* label, double value, const double* row_settings,
                                           double max_length_cm);

/* The name of names[0..count-1] nearest to a mistyped word (case-insensitive edit distance), for a
   "did you mean" hint: its index, or -1 when none differs in at most a third of its letters. */
FENNOW_API int32_t fennow_nearest_name(const char* word, const char* const* names, int32_t count);

/* ---- Ensembles of sweeps ----------------------------------------------------------------------- */
/*
 * The sweep of settings->scenario_type (every scenario, repetition and level with their baselines, as
 * fennow_engine_run simulates it) once without uncertainty and then for each draw of the ensemble
 * record, in memory only: no file is written and the results of a sweep (fennow_engine_table, ...)
 * are not touched. Draw i's parameter set and recruitment deviations apply to every simulation of the
 * sweep, baselines included (common random numbers). A one-draw ensemble without spread gives the
 * values of fennow_engine_run's tables bit for bit. Each draw keeps only the year-150 values of its
 * level simulations (and a kept trajectory), so memory grows with the draws by those values alone.
 *
 * The rows of the ensemble are the level simulations in plan order, row = (scenario x repetitions +
 * repetition) x 11 + level (as fennow_engine_trajectory numbers them): fennow_engine_ensemble_count
 * gives their number, _name "scenario 0, repetition 1, level 3", _status_quo -1, _target one
 * probability per row and _convergence takes a row. The tables of the ensemble calls above lead with
 * the row's place instead of the regulation column:
 *   draws    draw, row, scenario, repetition, level, counts, the drawn fields, the values
 *   central  row, scenario, repetition, level, the ten settings columns of a final output table for
 *            the level (Lic_Nha .. Exclude_stk), axis (the repetition's value, as fennow_engine_axis
 *            gives it; -1 without repetitions), the values
 *   summary  row, scenario, repetition, level, statistic, quantile, the values
 * The values are those of fennow_engine_evaluation_table's output variables and reference indicators.
 * The progress callback counts level simulations: (draws + 1) x the sweep's, the run without
 * uncertainty first; a cancel stops before the next level simulation. At most 1000000 level
 * simulations of draws. Returns as fennow_engine_ensemble.
 */
FENNOW_API int fennow_engine_ensemble_sweep(fennow_engine* engine, const fennow_settings* settings,
                                            const fennow_ensemble* ensemble);
/* The scenario type of the last ensemble when it was a sweep's; -1 for regulations or without one. */
FENNOW_API int32_t fennow_engine_ensemble_scenario_type(const fennow_engine* engine);

/*
 * Banded trajectories: every draw of the next ensembles on this engine (of any kind) keeps the yearly
 * trajectory of row 0.. (a regulation, lever value or grid cell, or a sweep's level simulation); -1
 * (the default) keeps none. A row past the ensemble's rows makes the ensemble return FENNOW_E_SETTING.
 * FENNOW_OK, FENNOW_E_ARGUMENT (NULL, row below -1) or FENNOW_E_BUSY.
 */
FENNOW_API int fennow_engine_ensemble_keep_trajectory(fennow_engine* engine, int32_t row);
/*
 * The kept trajectory of the last ensemble (label "trajectory"), laid out as fennow_engine_trajectory's
 * table: 150 rows, the column "year", then the trajectory variables. statistic -1: the run without
 * uncertainty; 0..7 (fennow_ensemble_statistic): that statistic of each year and column over the draws
 * that count (NaN where none has a finite value). FENNOW_E_NO_RESULT when the ensemble kept none.
 */
FENNOW_API int fennow_engine_ensemble_trajectory(const fennow_engine* engine, int32_t statistic, fennow_table* out);
/*
 * The convergence view of fennow_engine_ensemble_convergence for values a host holds: values[0..count-1]
 * are one column's values of the draws that count, in draw order (a value that is not finite counts as
 * a draw and is left out of the statistics). Writes count rows of five (n, mean, q10, q50, q90) into
 * rows[0 .. 5 x count - 1] and returns count; FENNOW_E_ARGUMENT for NULL with a count above 0 or a
 * negative count. The same numbers as the engine's view of the same draws, bit for bit.
 */
FENNOW_API int32_t fennow_ensemble_convergence_of(const double* values, int32_t count, double* rows);

#ifdef __cplusplus
}
#endif

#endif /* FENNOW_ENGINE_H */
