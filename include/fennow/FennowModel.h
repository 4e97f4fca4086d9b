/*
 * FennowModel: simulation of a recreational lake fishery under size limits, bag limits and stocking.
 *
 * A host describes a sweep with setParams (and setParam), runs it with runModelFile on a worker thread,
 * polls getStep from another thread, and then reads the loaded result series with getSeries.
 * Result files are written to the directory "output" below the working directory, which must exist.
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

/* TODO(foundation): document every call. */
FENNOW_API void setParams(int32_t speciesCode, double licenceDensity, int32_t scenarioType,
                          int32_t stockingIntervalIndex, int32_t habitatDdSameIndex,
                          int32_t habitatSlopeSameIndex, int32_t growthIndex, int32_t survivalIndex,
                          int32_t classMix, int32_t class1Percent, int32_t class2Percent,
                          int32_t class3Percent, int32_t anglerClass, int32_t outputVariable,
                          int32_t seriesCount, int32_t seriesColumn0, int32_t seriesColumn1,
                          int32_t seriesColumn2, int32_t seriesColumn3, int32_t seriesColumn4,
                          int32_t seriesColumn5);
FENNOW_API void setParam(int32_t outputVariable, int32_t anglerClass);
FENNOW_API double getSeries(int32_t a, int32_t b, int32_t index);
FENNOW_API int32_t getStep(void);
FENNOW_API double getLength(int32_t kind);
FENNOW_API int32_t getAgeMaturation(int32_t speciesCode);
FENNOW_API int32_t getMaxDensity(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif /* FENNOW_FENNOWMODEL_H */
