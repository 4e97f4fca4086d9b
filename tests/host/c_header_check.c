/* Compiled as strict C11: the public header must serve a host written in C. */
#include <fennow/FennowModel.h>
#include <fennow/engine.h>

/* Each call taken by address with the exact C signature a host would declare. */
void (*const checkSetParams)(int32_t, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t) = setParams;
void (*const checkSetParam)(int32_t, int32_t) = setParam;
double (*const checkGetSeries)(int32_t, int32_t, int32_t) = getSeries;
int32_t (*const checkGetStep)(void) = getStep;
double (*const checkGetLength)(int32_t) = getLength;
int32_t (*const checkGetAgeMaturation)(int32_t) = getAgeMaturation;
int32_t (*const checkGetMaxDensity)(int32_t) = getMaxDensity;
int32_t (*const checkRunModelFile)(bool) = runModelFile;

/* The engine's calls and records, as a C host uses them. */
int (*const checkEngineRun)(fennow_engine*, const fennow_settings*) = fennow_engine_run;
int (*const checkResultFileName)(const fennow_settings*, const char*, int32_t, char*, size_t) =
    fennow_result_file_name;
const char* (*const checkEngineError)(const fennow_engine*) = fennow_engine_error;
