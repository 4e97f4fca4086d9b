// The exported calls of the species profiles: handles, the two file forms, fields by key, the checks
// and the survey converters. Nothing crosses the boundary as an exception.
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/api_support.h"
#include "engine/profile_check.h"
#include "engine/profile_fields.h"
#include "engine/profile_handle.h"
#include "engine/profile_io.h"
#include "engine/profile_survey.h"
#include "fennow/engine.h"

namespace {

using namespace fennow;

// Runs body; a failure to allocate gives FENNOW_E_MEMORY, any other exception FENNOW_E_INTERNAL.
template <typename Body>
int guarded(const Body& body) {
  try {
    // The body's own value passes through unchanged, be it a status, a count of errors or what
    // copyName returns.
    return body();
  } catch (const std::bad_alloc&) {
    return FENNOW_E_MEMORY;
  } catch (...) {
    return FENNOW_E_INTERNAL;
  }
}

// Takes the profile by value, so a caller either moves one in or has it copied. The nothrow new
// turns a failed allocation of the handle into nullptr, but copying the texts into the parameter
// can still throw, which is why callers keep a try around it. The handle belongs to the host until
// fennow_profile_free.
fennow_profile* newHandle(SpeciesProfile profile) {
  return new (std::nothrow) fennow_profile{std::move(profile)};
}

// Translates to the public constants by name, so the engine's enumerators can be reordered without
// changing what hosts see. A kind without a case of its own is reported as a plain number.
int32_t kindNumber(ProfileValueKind kind) {
  switch (kind) {
    case ProfileValueKind::Whole:
      return FENNOW_PROFILE_WHOLE;
    case ProfileValueKind::Flag:
      return FENNOW_PROFILE_FLAG;
    default:
      return FENNOW_PROFILE_NUMBER;
  }
}

}  // namespace

extern "C" {

// An unknown code and a failed allocation both come back as nullptr, with no message to tell them
// apart.
FENNOW_API fennow_profile* fennow_profile_builtin(int32_t code) {
  try {
    auto profile = builtinProfile(code);
    return profile ? newHandle(std::move(*profile)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Reads first and checks second: a text that parses is still refused when a value is out of range
// or two fields contradict each other. Warnings are dropped here; a host gets them from
// fennow_profile_check.
FENNOW_API fennow_profile* fennow_profile_parse(const char* text, size_t length, char* message, size_t size) {
  try {
    if (text == nullptr) {
      copyName("the profile text is NULL", message, size);
      return nullptr;
    }
    std::string problem;
    // The view carries its length, so the text need not end in NUL.
    auto profile = readProfile(std::string_view(text, length), problem);
    if (profile) {
      // Without the dry run, so loading a profile never simulates 150 years.
      const ProfileReport report = checkProfile(*profile, false);
      if (!report.errors.empty()) {
        problem = report.errors.front();
        // Dropping the profile sends a failed check down the same path as a failed read, with the
        // first error as its message.
        profile.reset();
      }
    }
    if (!profile) {
      copyName(problem, message, size);
      return nullptr;
    }
    copyName("", message, size);
    return newHandle(std::move(*profile));
  } catch (...) {
    copyName("out of memory", message, size);
    return nullptr;
  }
}

// The new handle holds its own copy, so a later change to one of the two does not show in the
// other.
FENNOW_API fennow_profile* fennow_profile_copy(const fennow_profile* profile) {
  if (profile == nullptr) return nullptr;
  try {
    return newHandle(profile->profile);
  } catch (...) {
    return nullptr;
  }
}

// Ends the life of the texts returned by the name, based-on and preference calls, which point into
// the handle. A null handle is fine, as delete ignores it.
FENNOW_API void fennow_profile_free(fennow_profile* profile) { delete profile; }

FENNOW_API int fennow_profile_to_json(const fennow_profile* profile, char* buffer, size_t size) {
  if (profile == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] { return copyName(profileJson(profile->profile), buffer, size); });
}

FENNOW_API int fennow_profile_to_csv(const fennow_profile* profile, char* buffer, size_t size) {
  if (profile == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] { return copyName(profileCsv(profile->profile), buffer, size); });
}

// The pointer is borrowed from the handle's string: it goes stale once the name is set again or
// the handle is freed, so a host that keeps the text has to copy it.
FENNOW_API const char* fennow_profile_name(const fennow_profile* profile) {
  return profile == nullptr ? nullptr : profile->profile.name.c_str();
}

FENNOW_API const char* fennow_profile_based_on(const fennow_profile* profile) {
  return profile == nullptr ? nullptr : profile->profile.basedOn.c_str();
}

// Tries the name on a copy, by writing that copy as JSON and reading it back, and touches the
// handle after that has worked. A refused name therefore leaves the profile as it was.
FENNOW_API int fennow_profile_set_name(fennow_profile* profile, const char* name, char* message, size_t size) {
  if (profile == nullptr || name == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    // The readers' rules for a name: a profile with this name written out must read back.
    SpeciesProfile changed = profile->profile;
    changed.name = name;
    std::string problem;
    if (changed.name.empty()) {
      problem = "name is empty, accepted a text that names the profile";
    } else if (!readProfile(profileJson(changed), problem)) {
      // problem says what is wrong with the name
    } else {
      // Moves the name alone; the rest of the copy is thrown away.
      profile->profile.name = std::move(changed.name);
      copyName("", message, size);
      return FENNOW_OK;
    }
    copyName(problem, message, size);
    return FENNOW_E_SETTING;
  });
}

// Gives "" once a single coefficient has been set by key, since preferenceSet clears the name
// then. Borrowed like the profile's name.
FENNOW_API const char* fennow_profile_preference(const fennow_profile* profile) {
  return profile == nullptr ? nullptr : profile->profile.preferenceName.c_str();
}

FENNOW_API int fennow_profile_set_preference(fennow_profile* profile, const char* record, char* message,
                                             size_t size) {
  if (profile == nullptr || record == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    // Looked up before anything is written, so an unknown record leaves the profile's preference
    // untouched.
    const auto index = preferenceIndexForName(record);
    if (!index) {
      copyName(std::string("preference is '") + record +
                   "', accepted one of Pike, Zander, Brown, Carp, Rainbow, Eel, Other",
               message, size);
      return FENNOW_E_SETTING;
    }
    usePreferenceRecord(profile->profile, *index);
    copyName("", message, size);
    return FENNOW_OK;
  });
}

FENNOW_API int fennow_profile_get(const fennow_profile* profile, const char* key, double* value) {
  if (profile == nullptr || key == nullptr || value == nullptr) return FENNOW_E_ARGUMENT;
  // Accepts "gsi" as well as "biology.gsi". Flags come back as 0 or 1 and whole numbers as
  // doubles, through the one getter type of the table.
  const ProfileField* field = findProfileField(key);
  if (field == nullptr) return FENNOW_E_ARGUMENT;
  *value = field->get(profile->profile);
  return FENNOW_OK;
}

// Refuses unknown keys, values that are not finite, and fractions in whole or flag fields, but
// does not test the range: gsi = 5 is stored, and fennow_profile_check reports it. Fields that
// depend on each other can thus be set in any order.
FENNOW_API int fennow_profile_set(fennow_profile* profile, const char* key, double value, char* message,
                                  size_t size) {
  if (profile == nullptr || key == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    if (auto problem = setProfileField(profile->profile, key, value)) {
      copyName(*problem, message, size);
      return FENNOW_E_SETTING;
    }
    copyName("", message, size);
    return FENNOW_OK;
  });
}

// Returns the number of errors, so 0 means accepted even when the report lists warnings. Errors
// come first in the report, one line each.
FENNOW_API int fennow_profile_check(const fennow_profile* profile, int dry_run, char* report, size_t size) {
  if (profile == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    const ProfileReport checked = checkProfile(profile->profile, dry_run != 0);
    std::string lines;
    for (const std::string& error : checked.errors) lines += "error: " + error + "\n";
    for (const std::string& warning : checked.warnings) lines += "warning: " + warning + "\n";
    copyName(lines, report, size);
    return static_cast<int>(checked.errors.size());
  });
}

FENNOW_API int32_t fennow_profile_field_count(void) { return static_cast<int32_t>(profileFields().size()); }

// Indexes run from 0 to the count less one, in table order. The pointers handed out need no
// freeing.
FENNOW_API int fennow_profile_field(int32_t index, fennow_profile_field_info* out) {
  if (out == nullptr || index < 0 || index >= fennow_profile_field_count()) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    // The accepted ranges in words, made once for every field.
    static const std::vector<std::string> accepted = [] {
      // Filled completely before the first c_str() is taken below. Growing it afterwards would
      // move the strings and leave hosts with dangling pointers.
      std::vector<std::string> words;
      for (const ProfileField& field : profileFields()) words.push_back(acceptedRange(field));
      return words;
    }();
    const auto n = static_cast<std::size_t>(index);
    const ProfileField& field = profileFields()[n];
    // The table's texts are literals or built once for the program's life, so they end in NUL.
    *out = {field.section.data(), field.key.data(), kindNumber(field.kind), field.minimum, field.maximum,
            field.minimumExcluded ? 1 : 0, field.usualLow, field.usualHigh, accepted[n].c_str(),
            field.unit.data(), field.words.data(), field.process.data()};
    return FENNOW_OK;
  });
}

// To be called before a host fills in what it has measured. A struct that was merely zeroed would
// pass its zeros on as measurements.
FENNOW_API void fennow_survey_init(fennow_survey* survey) {
  if (survey == nullptr) return;
  // NaN marks a value as not given; the 10 and the 0 preset a log10 relation with lengths in
  // centimetres.
  const double none = std::numeric_limits<double>::quiet_NaN();
  *survey = {none, none, none, none, 10, 0, none};
}

FENNOW_API int fennow_profile_from_survey(fennow_profile* profile, const fennow_survey* survey, char* notes,
                                          size_t size) {
  if (profile == nullptr || survey == nullptr) return FENNOW_E_ARGUMENT;
  return guarded([&] {
    // Infinity is not NaN, so it counts as given and is passed on to applySurvey.
    const auto given = [](double value) { return std::isnan(value) ? std::nullopt : std::optional<double>(value); };
    SurveyValues values;
    values.linf = given(survey->linf);
    values.k = given(survey->k);
    values.lwA = given(survey->lw_a);
    values.lwB = given(survey->lw_b);
    // Tested by hand because the choice of base below would silently treat any other number as no
    // logarithm.
    if (survey->lw_log != 10 && survey->lw_log != 1 && survey->lw_log != 0) {
      copyName("lw_log is " + std::to_string(survey->lw_log) + ", accepted 10 (log10), 1 (natural log) or 0 (none)",
               notes, size);
      return FENNOW_E_SETTING;
    }
    values.lwBase = survey->lw_log == 10 ? LogBase::Log10 : survey->lw_log == 1 ? LogBase::Natural : LogBase::None;
    values.lwLength = survey->lw_length_mm != 0 ? LengthUnit::Millimetre : LengthUnit::Centimetre;
    values.l50 = given(survey->l50);
    std::vector<std::string> lines;
    // The same buffer serves both outcomes: the problem on failure, otherwise the lines
    // applySurvey gathered, one per row.
    if (auto problem = applySurvey(profile->profile, values, lines)) {
      copyName(*problem, notes, size);
      return FENNOW_E_SETTING;
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    copyName(text, notes, size);
    return FENNOW_OK;
  });
}

}  // extern "C"
