// What the user chooses on the command line, in the library's numbering, and what the library's
// catalogue says about it (species, plans, levers, output variables, result file names). Nothing of
// the catalogue is kept here: every answer comes from the engine header's catalogue calls.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennow/engine.h"

namespace fennow_cli {

// ---- Catalogue ---------------------------------------------------------------------------------

// The levels of every scenario: the rows of a scenario's block in a result table.
inline constexpr int kLevels = FENNOW_LEVELS;

// The species in the order users see them, and one by its code.
std::vector<fennow_species_info> catalogueSpecies();
std::optional<fennow_species_info> speciesByCode(int code);

// The angler class name of the stored class 0..3 ("Generic", "Class1", ...); "?" otherwise.
std::string className(int anglerClass);
// The classes of the three angler groups of a class mix, in group order ("Class1", "Class2", "Class3").
std::vector<std::string> mixedClassNames();
// The same as read in a sentence: "Class1, Class2 and Class3".
std::string mixedClassList();

// A lever 0..5: its table label ("MSL"), its words ("minimum size limit") and the result-table
// column that shows its level (see ColumnChoice).
using Lever = int;
std::string leverLabel(Lever lever);
std::string leverWords(Lever lever);
int columnShowingLever(Lever lever);

// One result table that `run` and `read` can show: its number (the desktop read-back's numbering;
// 0 for a table without one), the name the user types, the table's variable label, and what it
// measures. Number 9 shows the catch per unit of effort times 3, as the desktop read-back does.
struct VariableChoice {
  int number = 0;
  std::string key;
  std::string label;
  bool perAnglerClass = false;
  std::string words;
  double factor = 1.0;
};
// The numbered tables in number order, then every other variable of the catalogue.
const std::vector<VariableChoice>& variableChoices();
const VariableChoice* findVariable(int index);  // by position in variableChoices()

// The x columns 1..11 of a result table: column c is field c + 1 of a row of the file (field 1 is the
// licence count, which no series uses); 1..9 are the table's settings columns, 10 the repetition cell
// and 11 the first repetition's value.
struct ColumnChoice {
  int column;
  std::string label;  // header label, empty for columns 10 and 11 whose label varies
  std::string words;
};
std::vector<ColumnChoice> columnChoices();

// The plan of one scenario type: the levers of its scenarios in order, the repetitions of each and
// its description.
struct SweepPlan {
  std::vector<Lever> levers;
  int repetitions = 0;
  int levelSimulations = 0;
  std::string words;
};
SweepPlan sweepPlan(int scenarioType);
// The most scenarios a plan has: the most series a table shows.
int mostScenarios();
// The scenario types whose plans repeat their scenarios, as a user reads them: "1 to 7".
std::string typesWithRepetitions();

// ---- The user's choice ---------------------------------------------------------------------------

// What an index setting selects, in index order: the multipliers of "habitat_dd_index",
// "growth_index", ..., the years of "stocking_interval_index"; empty for another field.
std::vector<double> settingMultipliers(std::string_view field);
// The multipliers as a user reads them: "0.5, 0.75, 1 or 2", with unchanged after the value 1.
std::string multiplierList(std::string_view field, std::string_view unchanged = "");

// Everything a run or a read-back needs. The settings start at the library's values at load
// (choiceAtLoad).
struct RunChoice {
  int speciesCode = 0;
  double licenceDensity = 0.0;
  int scenarioType = 0;
  int stockingIntervalYears = 0;
  int habitatProductivityIndex = 0;
  int habitatCapacityIndex = 0;
  int growthIndex = 0;
  int survivalIndex = 0;
  bool classMix = false;
  std::array<int, 3> classPercent{0, 0, 0};
  int anglerClassIndex = 0;  // the stored class: 0 Generic .. 3 Class3
  int variable = 0;          // position in variableChoices(); 0 is Nd_lake
  int seriesCount = 0;                 // 0: one per scenario of the sweep
  std::vector<int> seriesColumns;      // given by the user; the rest follow the levers
  int jobs = 0;                        // threads the sweep simulates on; 0: every core
  // The species as a profile read from a file (--profile); none: the built-in of speciesCode.
  std::shared_ptr<const fennow_profile> profile;
};

// The settings of fennow_settings_init, and no series or columns chosen.
RunChoice choiceAtLoad();

// The species' name as results show it: the profile's name, else the built-in species' ("?" for none).
std::string speciesName(const RunChoice& choice);
// Whether the lake of the choice has no natural reproduction (the profile's, else the species code's).
bool withoutReproduction(const RunChoice& choice);

// The series count and the six columns actually shown, after the defaults are filled in.
int effectiveSeriesCount(const RunChoice& choice);
std::array<int, 6> effectiveColumns(const RunChoice& choice);

// The engine's settings record for the choice.
fennow_settings engineSettings(const RunChoice& choice, bool trajectories);

// The label of the chosen table: the variable, followed by the class name for an angler table.
std::string tableLabel(const RunChoice& choice);
// "output/" + the file name the library gives the chosen table.
std::string resultTablePath(const RunChoice& choice);
// The output directory `run` writes into and `read` reads from, below the working directory.
inline constexpr std::string_view kOutputDirectory = "output";

// Checks of the host's own options that concern several at once (series, columns, the angler class of
// a table); the settings themselves are the library's to check. Returns the message of the first problem.
std::optional<std::string> crossCheck(const RunChoice& choice);

// The text in lower case ("Class1" -> "class1"), as users type names.
std::string lowerCase(std::string_view text);

// The shortest text that reads back as the same double, for scripts; empty for an absent value.
std::string formatPrecise(double value);
// Six significant digits, as the result tables are written; "-" for an absent value.
std::string formatValue(double value);

}  // namespace fennow_cli
