// What the user chooses on the command line, the library's numbering of it, and the plan of the
// sweep that follows from it (levers, repetitions, level count, result file names).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennow_cli {

// One species choice: the library's species code, the word the user types, the capitalised name
// that starts the result file names, and a few words for the help text.
struct SpeciesChoice {
  int code;
  std::string_view key;
  std::string_view fileName;
  std::string_view words;
};
const std::vector<SpeciesChoice>& speciesChoices();
const SpeciesChoice* findSpeciesByCode(int code);

// One result table that can be read back: the library's output-variable number, the name the user
// types, the file-name part and what it measures.
struct VariableChoice {
  int number;
  std::string_view key;
  std::string_view fileVariable;  // as written in the file name, before the class name
  bool perAnglerClass;
  std::string_view words;
};
const std::vector<VariableChoice>& variableChoices();
const VariableChoice* findVariable(int number);

// The angler classes by name; index n is the class whose name ends in n (0 "Generic").
inline constexpr std::array<std::string_view, 4> kClassNames{"Generic", "Class1", "Class2", "Class3"};
// The number the settings call expects for class n: the library swaps the host's 2 and 3.
int hostAnglerClassNumber(int classIndex);

// The six levers a scenario sweeps over its 11 levels (the library's lever numbers).
enum class Lever { Msl = 0, Usl = 1, Bag = 2, StkFry = 3, StkFinger = 4, StkAdult = 5 };
std::string_view leverLabel(Lever lever);  // "MSL", "USL", ... as in the result tables
std::string_view leverWords(Lever lever);  // "minimum size limit", ...
// The result-table column (1..11) whose values show the lever's level.
int columnShowingLever(Lever lever);

// The x columns 1..11 of a result table: column c is field c + 1 of a row (field 1 is the licence
// count, which no series can use).
struct ColumnChoice {
  int column;
  std::string_view label;  // header label, empty for columns 10 and 11 whose label varies
  std::string_view words;
};
const std::vector<ColumnChoice>& columnChoices();

// The plan of one scenario type: the levers of its scenarios in order and the number of repetitions
// of each (the result tables name the repeated setting themselves).
struct SweepPlan {
  std::vector<Lever> levers;
  int repetitions;
  int levelSimulations() const { return static_cast<int>(levers.size()) * repetitions * 11; }
};
SweepPlan sweepPlan(int scenarioType);
// One line per scenario type for the help text.
std::string scenarioTypeWords(int scenarioType);

// Multiplier choices of the index settings, in index order.
inline constexpr std::array<double, 4> kHabitatMultipliers{0.5, 0.75, 1.0, 2.0};
inline constexpr std::array<double, 4> kGrowthMultipliers{0.6, 0.8, 1.0, 1.2};
inline constexpr std::array<double, 4> kSurvivalMultipliers{0.5, 0.75, 0.9, 1.0};

// Everything a run or a read-back needs; sendSettings turns it into the library's numbering.
struct RunChoice {
  int speciesCode = 5;
  double licenceDensity = 5.0;
  int scenarioType = 0;
  int stockingIntervalYears = 1;
  int habitatProductivityIndex = 2;
  int habitatCapacityIndex = 2;
  int growthIndex = 2;
  int survivalIndex = 3;
  bool classMix = false;
  std::array<int, 3> classPercent{0, 0, 0};
  int anglerClassIndex = 0;  // 0 Generic .. 3 Class3, by name
  int outputVariable = 1;
  int seriesCount = 0;                 // 0: one per scenario of the sweep
  std::vector<int> seriesColumns;      // given by the user; the rest follow the levers
};

// The series count and the six columns actually sent, after the defaults are filled in.
int effectiveSeriesCount(const RunChoice& choice);
std::array<int, 6> effectiveColumns(const RunChoice& choice);

// Sends the choice to the library with setParams.
void sendSettings(const RunChoice& choice);

// "_Harv_regs" + "var" + type + "lic" + density, as the library composes it.
std::string resultSuffix(int scenarioType, double licenceDensity);
// "output/<Species>_final_output_<variable>[<class>]<suffix>.txt"
std::string resultTablePath(const RunChoice& choice);
// The output directory the library writes into, below the working directory.
inline constexpr std::string_view kOutputDirectory = "output";

// Checks that concern several options at once; returns the message of the first problem.
std::optional<std::string> crossCheck(const RunChoice& choice);

// The shortest text that reads back as the same double, for scripts; empty for an absent value.
std::string formatPrecise(double value);
// Six significant digits, as the result tables are written; "-" for an absent value.
std::string formatValue(double value);

}  // namespace fennow_cli
