// Which values of a final output table are stand-ins for "nothing": the files write -1 for what
// describes stocked fish where nothing is stocked, and an upper size limit of twice the species'
// maximum length, which no fish reaches, for "no upper limit". Hosts show these as missing.
#include <cstdint>
#include <cstring>

#include "fennow/engine.h"

namespace {

bool describesStockedFish(const char* label) {
  fennow_variable_info info{};
  for (int32_t i = 0; i < fennow_variable_count(); ++i) {
    if (fennow_variable(i, &info) == FENNOW_OK && std::strcmp(info.label, label) == 0) {
      return std::strstr(info.words, "stocked") != nullptr;
    }
  }
  return false;
}

double settingsValue(const double* row, const char* label) {
  for (int32_t c = 0; c < fennow_settings_column_count(); ++c) {
    if (std::strcmp(fennow_settings_column_label(c), label) == 0) return row[c];
  }
  return 0.0;
}

}  // namespace

extern "C" FENNOW_API int32_t fennow_value_is_missing(const char* label, double value, const double* row_settings,
                                                      double max_length_cm) {
  if (label == nullptr || row_settings == nullptr) return 0;
  if (std::strcmp(label, "USL_cm") == 0) return max_length_cm > 0.0 && value >= 2.0 * max_length_cm ? 1 : 0;
  if (value != -1.0 || !describesStockedFish(label)) return 0;
  return settingsValue(row_settings, "YOY_stock_density_Nha") == 0.0 &&
                 settingsValue(row_settings, "NonYOY_stock_density_Nha") == 0.0
             ? 1
             : 0;
}
