/*
 * The .Call interface of species profiles: a profile travels between R and the library as its
 * canonical JSON text, and R sees it as its name, based_on, preference record and a named vector of
 * every field's value, with the library's field table for the units and meanings.
 */
#include <math.h>
#include <string.h>

#include "glue.h"

static SEXP profile_to_list(const fennow_profile* profile) {
  const int n = fennow_profile_field_count();
  const char* names[] = {"name", "based_on", "preference", "values"};
  SEXP parts[4];
  parts[0] = PROTECT(scalar_string(fennow_profile_name(profile)));
  parts[1] = PROTECT(scalar_string(fennow_profile_based_on(profile)));
  parts[2] = PROTECT(scalar_string(fennow_profile_preference(profile)));
  parts[3] = PROTECT(Rf_allocVector(REALSXP, n));
  SEXP keys = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) {
    fennow_profile_field_info info;
    if (fennow_profile_field(i, &info) != FENNOW_OK) fail_code("fennow_profile_field", i);
    SET_STRING_ELT(keys, i, utf8(info.key));
    if (fennow_profile_get(profile, info.key, &REAL(parts[3])[i]) != FENNOW_OK) fail_code("fennow_profile_get", i);
  }
  Rf_setAttrib(parts[3], R_NamesSymbol, keys);
  SEXP out = named_list(4, names, parts);
  UNPROTECT(5);
  return out;
}

/* The library's profile field table as columns. */
SEXP fennow_r_profile_fields(void) {
  const int n = fennow_profile_field_count();
  const char* names[] = {"section", "field", "unit", "meaning", "accepted", "process"};
  SEXP columns[6];
  for (int c = 0; c < 6; ++c) columns[c] = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; ++i) {
    fennow_profile_field_info info;
    if (fennow_profile_field(i, &info) != FENNOW_OK) fail_code("fennow_profile_field", i);
    const char* texts[] = {info.section, info.key, info.unit, info.words, info.accepted, info.process};
    for (int c = 0; c < 6; ++c) SET_STRING_ELT(columns[c], i, utf8(texts[c]));
  }
  SEXP out = named_list(6, names, columns);
  UNPROTECT(6);
  return out;
}

/* A profile from its JSON or CSV text: list(name, based_on, preference, values, json), or list(error). */
SEXP fennow_r_profile_parse(SEXP text) {
  const char* chars = Rf_translateCharUTF8(STRING_ELT(text, 0));
  char message[1024];
  fennow_profile* profile = fennow_profile_parse(chars, strlen(chars), message, sizeof message);
  if (profile == NULL) {
    const char* names[] = {"error"};
    SEXP parts[1] = {PROTECT(scalar_string(message))};
    SEXP out = named_list(1, names, parts);
    UNPROTECT(1);
    return out;
  }
  SEXP out = profile_to_list(profile);
  fennow_profile_free(profile);
  return out;
}

/* The built-in species of a code as the list of fennow_r_profile_parse. */
SEXP fennow_r_profile_builtin(SEXP code) {
  fennow_profile* profile = fennow_profile_builtin((int32_t)Rf_asInteger(code));
  if (profile == NULL) Rf_error("fennow: no built-in species %d", Rf_asInteger(code));
  SEXP out = profile_to_list(profile);
  fennow_profile_free(profile);
  return out;
}

/*
 * The profile of the R object as text (JSON, or CSV with csv TRUE): the built-in species `code` with
 * the name, the preference record (when given) and every value that differs in its bits. Returns
 * list(text) or list(error).
 */
SEXP fennow_r_profile_text(SEXP code, SEXP name, SEXP preference, SEXP values, SEXP csv) {
  fennow_profile* profile = fennow_profile_builtin((int32_t)Rf_asInteger(code));
  if (profile == NULL) Rf_error("fennow: no built-in species %d", Rf_asInteger(code));
  char message[1024] = "";
  int ok = fennow_profile_set_name(profile, Rf_translateCharUTF8(STRING_ELT(name, 0)), message, sizeof message) ==
           FENNOW_OK;
  const char* record = Rf_translateCharUTF8(STRING_ELT(preference, 0));
  if (ok && record[0] != '\0') ok = fennow_profile_set_preference(profile, record, message, sizeof message) == FENNOW_OK;
  SEXP keys = Rf_getAttrib(values, R_NamesSymbol);
  for (R_xlen_t i = 0; ok && i < Rf_xlength(values); ++i) {
    const char* key = Rf_translateCharUTF8(STRING_ELT(keys, i));
    const double value = REAL(values)[i];
    double current = 0.0;
    /* Unchanged values are left as they are, so that an unchanged preference row keeps its record. */
    if (fennow_profile_get(profile, key, &current) == FENNOW_OK && memcmp(&current, &value, sizeof value) == 0) continue;
    ok = fennow_profile_set(profile, key, value, message, sizeof message) == FENNOW_OK;
  }
  SEXP out;
  if (ok) {
    int (*write)(const fennow_profile*, char*, size_t) =
        Rf_asLogical(csv) == TRUE ? fennow_profile_to_csv : fennow_profile_to_json;
    const int length = write(profile, NULL, 0);
    char* buffer = R_alloc((size_t)length + 1, 1);
    write(profile, buffer, (size_t)length + 1);
    const char* names[] = {"text"};
    SEXP parts[1] = {PROTECT(scalar_string(buffer))};
    out = named_list(1, names, parts);
  } else {
    const char* names[] = {"error"};
    SEXP parts[1] = {PROTECT(scalar_string(message))};
    out = named_list(1, names, parts);
  }
  fennow_profile_free(profile);
  UNPROTECT(1);
  return out;
}

/* The settings' profile: NULL without one, else the parsed handle (the caller frees it). */
fennow_profile* settings_profile(SEXP settings) {
  SEXP names = Rf_getAttrib(settings, R_NamesSymbol);
  for (R_xlen_t i = 0; i < Rf_xlength(settings); ++i) {
    if (strcmp(CHAR(STRING_ELT(names, i)), "profile") != 0) continue;
    SEXP text = VECTOR_ELT(settings, i);
    if (Rf_isNull(text)) return NULL;
    const char* chars = Rf_translateCharUTF8(STRING_ELT(text, 0));
    char message[1024];
    fennow_profile* profile = fennow_profile_parse(chars, strlen(chars), message, sizeof message);
    if (profile == NULL) Rf_error("fennow: the profile cannot be used: %s", message);
    return profile;
  }
  return NULL;
}
