/*
 * Builds the names of the result files by joining text pieces; nothing here touches the disk.
 * resultSuffix makes the ending that tells scenario type and licence density apart, and the two
 * name functions insert the suffix they are given unchanged.
 */
#include "output/file_names.h"

#include <cstddef>
#include <cstdio>

#include "output/number_format.h"

namespace fennow {

namespace {

constexpr std::string_view kNamePart = "_final_output_";

}  // namespace

std::string resultSuffix(int32_t scenarioType, double licenceDensity) {
  std::string suffix = "_Harv_regs";
  suffix += "var";
  suffix += std::to_string(scenarioType);
  suffix += "lic";
  // Only a density inside the int32 range can be truncated to int32 without overflow; NaN fails both.
  const bool fitsInt32 = licenceDensity > -2147483649.0 && licenceDensity < 2147483648.0;
  // The range test comes first because it guards the cast: 15.0 gives "lic15", while 1e10 takes
  // the other branch and gives "lic10000000000.000000".
  if (fitsInt32 && licenceDensity == static_cast<double>(static_cast<int32_t>(licenceDensity))) {
    suffix += std::to_string(static_cast<int32_t>(licenceDensity));
  } else {
    // The first call only measures, as "%f" can need over 300 characters for a large double; the
    // extra byte holds the terminator and is cut off again.
    const int length = std::snprintf(nullptr, 0, "%f", licenceDensity);
    if (length > 0) {
      std::string text(static_cast<std::size_t>(length) + 1, '\0');
      std::snprintf(text.data(), text.size(), "%f", licenceDensity);
      text.resize(static_cast<std::size_t>(length));
      suffix += text;
    }
  }
  return suffix;
}

std::string tableFileName(std::string_view speciesName, std::string_view label, std::string_view suffix) {
  std::string name(speciesName);
  name.append(kNamePart).append(label).append(suffix).append(".txt");
  return name;
}

std::string detailFileName(std::string_view speciesName, std::string_view detailName, std::string_view suffix,
                           int32_t repetition) {
  std::string name(speciesName);
  name.append(kNamePart).append(detailName).append(suffix).append("_line");
  appendInteger(name, repetition);
  name.append(".txt");
  return name;
}

}  // namespace fennow
