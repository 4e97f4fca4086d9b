// The exported calls of the settings' rule table and the return codes in words.
#include "fennow/engine.h"

namespace {

struct CodeText {
  int code;
  const char* text;
};

constexpr CodeText kCodeTexts[] = {
    {FENNOW_OK, "success"},
    {FENNOW_E_SETTING, "a setting is outside its accepted values; nothing ran"},
    {FENNOW_E_IO, "a result file could not be written"},
    {FENNOW_E_CANCELLED, "the run was cancelled"},
    {FENNOW_E_BUSY, "the engine is running a sweep"},
    {FENNOW_E_MEMORY, "out of memory"},
    {FENNOW_E_ARGUMENT, "a null pointer, an unknown name or an index outside its range"},
    {FENNOW_E_NO_RESULT, "the engine has no results (no run yet, or the last run failed)"},
    {FENNOW_E_INTERNAL, "an unexpected failure inside the library"},
};

}  // namespace

FENNOW_API const char* fennow_strerror(int code) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) return entry.text;
  }
  return "not a return code of this library";
}
