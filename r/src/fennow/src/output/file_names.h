// The names of the result files: one rule for the writers, the read-back and the engine's catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fennow {

// "_Harv_regs" + "var" + scenario type + "lic" + licence density: the density as a decimal integer when
// it is one within the int32 range, otherwise with six decimals ("%f"). Ends every result file name
// before ".txt" (and before "_line<j>" for the detail files).
std::string resultSuffix(int32_t scenarioType, double licenceDensity);

// speciesName + "_final_output_" + label + suffix + ".txt"; label is the variable name, followed by
// the class name for an angler table.
std::string tableFileName(std::string_view speciesName, std::string_view label, std::string_view suffix);

// speciesName + "_final_output_" + detailName + suffix + "_line" + repetition + ".txt".
std::string detailFileName(std::string_view speciesName, std::string_view detailName, std::string_view suffix,
                           int32_t repetition);

}  // namespace fennow
