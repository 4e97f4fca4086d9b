#include "settings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "fennow/FennowModel.h"

namespace fennow_cli {

const std::vector<SpeciesChoice>& speciesChoices() {
  static const std::vector<SpeciesChoice> choices{
      {5, "pike", "Pike", "pike"},
      {9, "zander", "Zander", "zander"},
      {3, "perch", "Perch", "perch"},
      {2, "brown", "Brown", "brown trout"},
      {6, "carp", "Carp", "carp"},
      {7, "rainbow", "Rainbow", "rainbow trout"},
      {1, "eel", "Eel", "eel"},
      {8, "roach", "Roach", "roach"},
      {4, "bream", "Bream", "bream"},
      {11, "eel-stocked", "Eel", "eel in a lake without natural reproduction, kept up by stocking"},
      {12, "carp-stocked", "Carp", "carp in a lake without natural reproduction, kept up by stocking"},
      {13, "rainbow-stocked", "Rainbow",
       "rainbow trout in a lake without natural reproduction, kept up by stocking"},
  };
  return choices;
}

const SpeciesChoice* findSpeciesByCode(int code) {
  for (const SpeciesChoice& choice : speciesChoices()) {
    if (choice.code == code) return &choice;
  }
  return nullptr;
}

const std::vector<VariableChoice>& variableChoices() {
  static const std::vector<VariableChoice> choices{
      {1, "Nd_lake", "Nd_lake", false, "fish density, fish per ha"},
      {2, "Nd_interest", "Nd_interest", false, "density of adult fish, fish per ha"},
      {3, "BiomassD", "BiomassD", false, "fish biomass, kg per ha"},
      {4, "Bd_interest", "Bd_interest", false, "biomass of adult fish, kg per ha"},
      {6, "Harvest_D", "Harvest_D", false, "harvest, fish per ha"},
      {7, "Harvest_Bd", "Harvest_Bd", false, "harvest, kg per ha"},
      {8, "CPUE_angler", "CPUE_angler", true, "catch per unit of effort of the angler class"},
      {9, "CPUE_angler_x3", "CPUE_angler", true, "the same catch per unit of effort times 3"},
      {10, "trophy_catch", "trophy_catch", true, "trophies caught per effort day of the angler class"},
      {11, "WTP", "WTP", true, "willingness to pay of the angler class"},
      {13, "Cost_Long_Surv_Ind", "Cost_Long_Surv_Ind", false,
       "stocking cost per stocked fish that lives to maturity"},
      {14, "Net_Benefit", "Net_Benefit", false, "net benefit of the fishery"},
  };
  return choices;
}

const VariableChoice* findVariable(int number) {
  for (const VariableChoice& choice : variableChoices()) {
    if (choice.number == number) return &choice;
  }
  return nullptr;
}

int hostAnglerClassNumber(int classIndex) {
  if (classIndex == 2) return 3;
  if (classIndex == 3) return 2;
  return classIndex;
}

std::string_view leverLabel(Lever lever) {
  switch (lever) {
    case Lever::Msl: return "MSL";
    case Lever::Usl: return "USL";
    case Lever::Bag: return "Bag";
    case Lever::StkFry: return "Stk_fry";
    case Lever::StkFinger: return "Stk_finger";
    case Lever::StkAdult: return "Stk_adult";
  }
  return "";
}

std::string_view leverWords(Lever lever) {
  switch (lever) {
    case Lever::Msl: return "minimum size limit";
    case Lever::Usl: return "upper size limit";
    case Lever::Bag: return "bag limit";
    case Lever::StkFry: return "fry stocking";
    case Lever::StkFinger: return "fingerling stocking";
    case Lever::StkAdult: return "adult stocking";
  }
  return "";
}

int columnShowingLever(Lever lever) {
  switch (lever) {
    case Lever::Msl: return 4;
    case Lever::Usl: return 5;
    case Lever::Bag: return 2;
    case Lever::StkFry:
    case Lever::StkFinger: return 6;
    case Lever::StkAdult: return 7;
  }
  return 1;
}

const std::vector<ColumnChoice>& columnChoices() {
  static const std::vector<ColumnChoice> choices{
      {1, "Lic_cost", "price of a licence"},
      {2, "Bag_Limit", "bag limit, fish per angler and day"},
      {3, "Prop_MSL", "minimum size limit as a share of the maximum length"},
      {4, "MSL_cm", "minimum size limit, cm"},
      {5, "USL_cm", "upper size limit, cm"},
      {6, "YOY_stock_density_Nha", "fry or fingerlings stocked per ha"},
      {7, "NonYOY_stock_density_Nha", "older fish stocked per ha"},
      {8, "Habitat_type", "habitat change in force"},
      {9, "Exclude_stk", "whether stocked fish are left out of the angler statistics"},
      {10, "", "the repetition cell (name and values of the repeated setting)"},
      {11, "", "the first repetition's value"},
  };
  return choices;
}

SweepPlan sweepPlan(int scenarioType) {
  using enum Lever;
  switch (scenarioType) {
    case 0: return {{Msl, Usl, Bag, StkFry, StkFinger, StkAdult}, 1};
    case 1: return {{Msl, Msl, Msl}, 3};
    case 2: return {{Usl, Usl, Usl}, 3};
    case 3: return {{Bag, Bag, Bag}, 3};
    case 4:
    case 5:
    case 6: return {{StkFry, StkFinger, StkAdult}, 4};
    case 7: return {{Msl, Usl, Msl}, 4};
    default: return {{}, 0};
  }
}

std::string scenarioTypeWords(int scenarioType) {
  switch (scenarioType) {
    case 0:
      return "one sweep of each lever: minimum size limit, upper size limit, bag limit, fry, "
             "fingerling and adult stocking; no repetitions (66 simulations)";
    case 1: return "minimum size limit sweeps, repeated with fry, fingerling, adult stocking (99)";
    case 2: return "upper size limit sweeps, repeated with fry, fingerling, adult stocking (99)";
    case 3: return "bag limit sweeps, repeated with fry, fingerling, adult stocking (99)";
    case 4: return "fry, fingerling, adult stocking sweeps, each repeated over 4 minimum size limits (132)";
    case 5: return "fry, fingerling, adult stocking sweeps, each repeated over 4 upper size limits (132)";
    case 6: return "fry, fingerling, adult stocking sweeps, each repeated over 4 bag limits (132)";
    case 7:
      return "minimum size limit, upper size limit, minimum size limit sweeps, each repeated over 4 "
             "bag limits (132)";
    default: return "";
  }
}

int effectiveSeriesCount(const RunChoice& choice) {
  if (choice.seriesCount > 0) return choice.seriesCount;
  return static_cast<int>(sweepPlan(choice.scenarioType).levers.size());
}

std::array<int, 6> effectiveColumns(const RunChoice& choice) {
  const SweepPlan plan = sweepPlan(choice.scenarioType);
  std::array<int, 6> columns{1, 1, 1, 1, 1, 1};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i < choice.seriesColumns.size()) {
      columns[i] = choice.seriesColumns[i];
    } else if (i < plan.levers.size()) {
      columns[i] = columnShowingLever(plan.levers[i]);
    }
  }
  return columns;
}

void sendSettings(const RunChoice& choice) {
  const std::array<int, 6> columns = effectiveColumns(choice);
  setParams(choice.speciesCode, choice.licenceDensity, choice.scenarioType,
            choice.stockingIntervalYears - 1, choice.habitatProductivityIndex,
            choice.habitatCapacityIndex, choice.growthIndex, choice.survivalIndex,
            choice.classMix ? 1 : 0, choice.classPercent[0], choice.classPercent[1],
            choice.classPercent[2], hostAnglerClassNumber(choice.anglerClassIndex),
            choice.outputVariable, effectiveSeriesCount(choice), columns[0], columns[1], columns[2],
            columns[3], columns[4], columns[5]);
}

std::string resultSuffix(int scenarioType, double licenceDensity) {
  std::string suffix = "_Harv_regsvar" + std::to_string(scenarioType) + "lic";
  const bool fitsInt32 = licenceDensity >= -2147483648.0 && licenceDensity <= 2147483647.0;
  if (fitsInt32 && licenceDensity == static_cast<double>(static_cast<int32_t>(licenceDensity))) {
    suffix += std::to_string(static_cast<int32_t>(licenceDensity));
  } else {
    char text[400];
    std::snprintf(text, sizeof text, "%f", licenceDensity);
    suffix += text;
  }
  return suffix;
}

std::string resultTablePath(const RunChoice& choice) {
  const SpeciesChoice* species = findSpeciesByCode(choice.speciesCode);
  const VariableChoice* variable = findVariable(choice.outputVariable);
  std::string path(kOutputDirectory);
  path += '/';
  if (species != nullptr) path += species->fileName;
  path += "_final_output_";
  if (variable != nullptr) {
    path += variable->fileVariable;
    if (variable->perAnglerClass) path += kClassNames[static_cast<std::size_t>(choice.anglerClassIndex)];
  }
  path += resultSuffix(choice.scenarioType, choice.licenceDensity);
  path += ".txt";
  return path;
}

std::optional<std::string> crossCheck(const RunChoice& choice) {
  if (choice.habitatProductivityIndex != 2 && choice.habitatCapacityIndex != 2) {
    return "--habitat-productivity and --habitat-capacity: the model applies one habitat change at a "
           "time; give only one of them";
  }
  const int scenarios = static_cast<int>(sweepPlan(choice.scenarioType).levers.size());
  if (choice.seriesCount > scenarios) {
    return "--series: scenario type " + std::to_string(choice.scenarioType) + " has " +
           std::to_string(scenarios) + " scenarios, so at most " + std::to_string(scenarios) +
           " series can be read";
  }
  const int series = effectiveSeriesCount(choice);
  if (static_cast<int>(choice.seriesColumns.size()) > series) {
    return "--columns: " + std::to_string(choice.seriesColumns.size()) + " columns given for " +
           std::to_string(series) + " series";
  }
  const VariableChoice* variable = findVariable(choice.outputVariable);
  if (choice.classMix && variable != nullptr && variable->perAnglerClass && choice.anglerClassIndex == 0) {
    return "--angler-class: with --class-mix the anglers are Class1, Class2 and Class3; choose one "
           "of them (class1, class2, class3) for " + std::string(variable->key);
  }
  return std::nullopt;
}

std::string formatPrecise(double value) {
  if (std::isnan(value)) return "";
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string formatValue(double value) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace fennow_cli
