// The series a read-back loaded, with the titles of the result table they came from, and their
// text forms: a readable table and comma-separated values.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "settings.h"

namespace fennow_cli {

inline constexpr int kLevels = 11;
using LevelValues = std::array<double, kLevels>;

struct Series {
  int number = 0;                   // 1-based, the scenario's block in the table
  Lever lever = Lever::Msl;         // the lever the scenario sweeps
  std::string xLabel;               // header label of the chosen column
  std::vector<std::string> yLabels; // header labels of the repetitions
  std::string legendTitle;          // the repeated setting in words ("fry stocking"), if any
  std::vector<std::string> legend;  // each repetition's value ("158.65 per ha"), else its label
  LevelValues x{};
  std::vector<LevelValues> y;       // one per repetition; NaN marks an absent value
};

struct ResultSet {
  std::string title;         // species and variable
  std::string settings;      // angler class, reproduction, scenario type, licences
  std::string tablePath;     // the result table the series were read from
  std::string yTitle;        // the variable as labelled in the table
  std::vector<Series> series;
};

// The titles of a result table: the header fields and, per 11-row block, the name and the values
// of the repeated setting. Empty when the file does not read.
struct TableTitles {
  std::vector<std::string> header;
  struct Block {
    std::string axisName;
    std::vector<std::string> axisValues;
  };
  std::vector<Block> blocks;
};
TableTitles readTableTitles(const std::string& path);

// Reads the loaded series from the library (getSeries) and titles them from the table.
ResultSet collectResults(const RunChoice& choice);

void printTable(const ResultSet& results, std::ostream& out);
void printCsv(const ResultSet& results, std::ostream& out);

}  // namespace fennow_cli
