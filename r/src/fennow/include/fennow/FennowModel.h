/*
 * FennowModel: simulation of a recreational lake fishery under size limits, bag limits and stocking.
 *
 * A host describes a sweep with setParams (and setParam), runs it with runModelFile on a worker thread,
 * polls getStep from another thread, and then reads the loaded result series with getSeries.
 * Result files are written to the directory "output" below the working directory, which must exist.
 *
 * Every call has plain C linkage and an undecorated name; nothing crosses this boundary as an
 * exception. Every call may come from any thread, also while runModelFile runs on another: one
 * runModelFile call runs at a time (a second one returns -1 at once, with a line on standard error,
 * and touches neither the counter nor a file); a run uses the settings stored when it started, so
 * setParams and setParam during a run take effect at the next call; the getters answer from the
 * last completed read-back.
 *
 * Species codes (the host's numbering, stored by setParams as speciesCode):
 *   1 Eel, 2 Brown, 3 Perch, 4 Bream, 5 Pike, 6 Carp, 7 Rainbow, 8 Roach, 9 Zander,
 *   10 no species, 11 Eel, 12 Carp, 13 Rainbow (11..13: lakes without natural reproduction,
 *   kept up by stocking alone).
 * A code of 10, or one outside 1..13, selects no species; the species getters then answer with the
 * library's "not computed" marker, -1 (or -1.0).
 *
 * Angler classes (stored values): 0 "Generic", 1 "Class1", 2 "Class2", 3 "Class3". The host's own
 * numbering swaps the last two: the host sends 2 for "Class3" and 3 for "Class2" (see setParams).
 *
 * Progress counter (getStep), a 32-bit integer:
 *   1          at load, and again at the start of every runModelFile call;
 *   2 .. 1+S   during a sweep, one more as each level simulation is taken up, in the order of the
 *              sweep (S = 66, 99 or 132 levels; the simulations themselves run on every core);
 *   1001       the sweep has finished (only when the call runs one);
 *   +1         the result table was opened, then +1 for every table line read;
 *   -1         done: the series are loaded and runModelFile returned 0;
 *   -100       the result table did not open (runModelFile returned -1), or the settings were
 *              rejected by the run.
 */
#ifndef FENNOW_FENNOWMODEL_H
#define FENNOW_FENNOWMODEL_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#if defined(FENNOW_BUILDING_LIBRARY)
#define FENNOW_API __declspec(dllexport)
#else
#define FENNOW_API __declspec(dllimport)
#endif
#else
#define FENNOW_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Stores the settings of the next run; nothing is computed and nothing is checked (the run decides
 * what to do with values outside their ranges). The values stay until overwritten, across runs.
 * Values at load in brackets.
 *   speciesCode            species code 1..13, see above [0]
 *   licenceDensity         angling licences per hectare; part of every result file name [5.0]
 *   scenarioType           shape of the sweep 0..7; part of every result file name [0]
 *   stockingIntervalIndex  years between stocking events minus one, 0..4 [0]
 *   habitatDdSameIndex     habitat quality of the density-dependent habitat variant, 0..3
 *                          (multiplier 0.5, 0.75, 1.0, 2.0; 2 means no change) [2]
 *   habitatSlopeSameIndex  habitat quality of the slope habitat variant, same multipliers; used
 *                          only when habitatDdSameIndex is 2 [2]
 *   growthIndex            growth multiplier 0..3 (0.6, 0.8, 1.0, 1.2) [2]
 *   survivalIndex          relative survival of stocked fish 0..3 (0.5, 0.75, 0.9, 1.0) [3]
 *   classMix               0: one angler group of class anglerClass; otherwise three groups of
 *                          Class1, Class2 and Class3 with the shares below [0]
 *   class1Percent .. class3Percent  shares of the three groups in percent, 0..100 [0, 0, 0]
 *   anglerClass            host numbering -1..3: -1 keeps the stored class, 2 is stored as 3,
 *                          3 is stored as 2, any other value (0, 1, out of range) as it is [0]
 *   outputVariable         which result table runModelFile reads back, 1..14 [0]
 *   seriesCount            how many series (11-row blocks) are read back, 1..6 [0]
 *   seriesColumn0 .. 5     for series 1..6, the table column 1..11 that gives its x values [0]
 */
FENNOW_API void setParams(int32_t speciesCode, double licenceDensity, int32_t scenarioType,
                          int32_t stockingIntervalIndex, int32_t habitatDdSameIndex,
                          int32_t habitatSlopeSameIndex, int32_t growthIndex, int32_t survivalIndex,
                          int32_t classMix, int32_t class1Percent, int32_t class2Percent,
                          int32_t class3Percent, int32_t anglerClass, int32_t outputVariable,
                          int32_t seriesCount, int32_t seriesColumn0, int32_t seriesColumn1,
                          int32_t seriesColumn2, int32_t seriesColumn3, int32_t seriesColumn4,
                          int32_t seriesColumn5);

/*
 * Changes two settings without resending the rest, to read another table of the same sweep with
 * runModelFile(false). outputVariable -1 keeps the stored value, any other value replaces it;
 * anglerClass is remapped exactly as in setParams (-1 keeps, 2 and 3 swap).
 */
FENNOW_API void setParam(int32_t outputVariable, int32_t anglerClass);

/*
 * One value of the series loaded by the last runModelFile call: a is the series 0..9 (1..seriesCount
 * are loaded), b the role 0..9 (0 the x values, 1..4 the y values of repetitions 1..4), index the
 * level 0..20 (0..10 are loaded). 0.0 before any read-back; values an earlier read-back left stay.
 * A repetition the table does not have reads as NaN. Any index outside its range answers NaN; the
 * call never reads outside the store.
 */
FENNOW_API double getSeries(int32_t a, int32_t b, int32_t index);

/*
 * The progress counter (values above). Safe to poll from any thread while runModelFile runs on
 * another; a value a moment old is possible.
 */
FENNOW_API int32_t getStep(void);

/*
 * A length in cm for the stored speciesCode, read from the built-in tables (never from a run):
 *   kind 1  the fry stocking length;
 *   kind 2  the fingerling stocking length;
 *   kind 3  the mean length of stocked fish read back by the last runModelFile call (0.0 before
 *           any call and when that call found no such value), for any species code;
 *   other   the species' maximum length (kind 0 included).
 * -1.0 for kinds other than 3 when the species code selects no species (10, or outside 1..13).
 */
FENNOW_API double getLength(int32_t kind);

/*
 * The age at maturation in years of the species with the given code (the stored speciesCode plays
 * no part); codes 11..13 answer like 1, 6 and 7. -1 when the code selects no species (10, or outside
 * 1..13).
 */
FENNOW_API int32_t getAgeMaturation(int32_t speciesCode);

/*
 * A maximum stocking density in fish per hectare for the stored speciesCode, truncated toward zero
 * (23.5 gives 23): kind 0 fry, 1 fingerlings, 2 adults. Any other kind answers 0, whatever the
 * species code (also when it selects no species). For kinds 0..2, -1 when the species code selects
 * no species (10, or outside 1..13).
 */
FENNOW_API int32_t getMaxDensity(int32_t kind);

/*
 * The one call that makes the library work; call it on a worker thread and poll getStep from another.
 * When run is true it first runs a whole sweep of the stored settings and writes all result files to
 * the directory "output"; then (with or without a sweep) it reads the mean length of stocked fish
 * (getLength(3)) and the result table of outputVariable back into the series (getSeries). With run
 * false it only reads back, e.g. another table of the same sweep after setParam.
 *
 * Returns 0 when the result table was read, -1 when it did not open or the settings were rejected.
 *
 * Counter sequence: 1 (the call has started; the call then sleeps 200 ms), with run 2 .. 1 + S during
 * the sweep (S = 66, 99 or 132 level simulations) and 1001 when it has finished (then a 100 ms sleep),
 * then one more when the result table has opened and one more per table line read, and finally -1
 * (returned 0, after a last 100 ms sleep) or -100 (returned -1). Without a sweep it goes 1, 2, 3, .. -1.
 *
 * Rejections: a rejected call, too, first shows 1 and sleeps 200 ms; the settings are checked then,
 * before anything is run, read or written. With run true: speciesCode 1..13 (10 is accepted and keeps the previous species, but its
 * read-back finds no table), scenarioType 0..7, stockingIntervalIndex 0..4, habitatDdSameIndex,
 * habitatSlopeSameIndex, growthIndex and survivalIndex 0..3, class1Percent .. class3Percent 0..100
 * when classMix is not 0, anglerClass 0..3 when classMix is 0, and a finite licenceDensity whose
 * result file names fit in 255 bytes. In both
 * modes: seriesCount 0..6 and seriesColumn 1..11 for every series read. A rejected call writes one line
 * naming the setting, its value and the accepted range to standard error, leaves every file, the series
 * and getLength(3) as they were, ends the counter at -100 and returns -1.
 *
 * The sweep writes every result file under a temporary name beside it and moves them all into place
 * once all were written: when one cannot be written, a line on standard error names it with the
 * system's reason and the files of the sweep before stay as they were (the read-back then reads them).
 * A result table or mean-length table that opens but cannot be read (a directory, a failed read, a
 * line longer than 1 MiB) fails the call: a line on standard error names it and the reason, the
 * counter ends at -100 and the call returns -1.
 *
 * A table that ends before all requested rows were read still loads: the missing rows read as NaN (a
 * line on standard error says so) and the call returns 0. A row too short to hold the x column or a
 * repetition's value leaves that value NaN too. Lines "reading file: <name>" and, for a row
 * that does not start with a number, "error ''<rest>'" go to standard output, as does the sweep's
 * "Sim # <n>" line after every level simulation. A failure that nothing in the library can handle (out
 * of memory) also ends the counter at -100 and returns -1; no exception leaves the call.
 */
FENNOW_API int32_t runModelFile(bool run);

#ifdef __cplusplus
}
#endif

#endif /* FENNOW_FENNOWMODEL_H */
