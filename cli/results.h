// The series a read-back loaded, with the titles of the result table they came from, and their
// text forms: a readable table and comma-separated values.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "settings.h"

namespace fennow_cli {

using LevelValues = std::array<double, kLevels>;

struct Series {
  int scenario = 0;                 // the scenario's block in the table, from 0
  Lever lever = 0;                  // the lever the scenario sweeps
  std::string xLabel;               // header label of the chosen column
  std::vector<std::string> yLabels; // header labels of the repetitions
  std::string legendTitle;          // the repeated setting in words ("fry stocking"), if any
  std::vector<std::string> legend;  // each repetition's value ("158.65 per ha"), else its label
  LevelValues x{};
  std::vector<LevelValues> y;       // one per repetition; NaN marks an absent or a missing value
  bool readBack = false;            // whether the table held the series' rows at all
};

struct ResultSet {
  std::string title;         // species and variable
  std::string settings;      // angler class, reproduction, scenario type, licences
  std::string tablePath;     // the result table the series were read from
  std::string yTitle;        // the variable as labelled in the table
  std::string species;       // the species' name
  std::string variable;      // the variable's catalogue label ("Nd_lake", "WTP")
  std::string factorNote;    // " x 100" when the values are scaled, else empty
  std::vector<Series> series;
};

// One final output table as the series are taken from it: the file's header fields (ten settings
// labels, the axis name, one label per repetition), the repetition cell of each 11-row block, and the
// numbers of every row (the ten settings values, then one value per repetition).
struct TableData {
  std::vector<std::string> header;
  struct Block {
    std::string axisName;
    std::vector<std::string> axisValues;
  };
  std::vector<Block> blocks;
  std::vector<std::vector<double>> rows;
  std::vector<double> axisCell;  // per row, the repetition cell as a number (0 for a name or nothing)
};
// The table of the label from an engine that has run the sweep; nothing when it has no such table.
std::optional<TableData> tableFromEngine(const fennow_engine* engine, const std::string& label);
// The table as an earlier sweep wrote it, up to the rows of the largest plan; nothing when the file
// does not open or is empty, and nothing with the reason in problem when it opens but cannot be read
// (a directory, a failed read, a line longer than 1 MiB).
std::optional<TableData> tableFromFile(const std::string& path, std::string& problem);

// The series of the choice, titled from the table.
ResultSet collectResults(const RunChoice& choice, const TableData& table);

void printTable(const ResultSet& results, std::ostream& out);
void printCsv(const ResultSet& results, std::ostream& out);

}  // namespace fennow_cli
