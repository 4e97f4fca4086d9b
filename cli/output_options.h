// --csv [FILE] and --plot FILE, alike on every command that shows a table or a chart.
//
// `--csv` alone or `--csv -` prints comma-separated values on standard output instead of the table
// (the older flag form, kept for scripts); `--csv FILE` writes them into FILE and still shows the
// table. `--plot FILE` draws the command's chart into FILE as SVG.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace fennow_cli {

struct CsvChoice {
  std::string path;                    // after --csv: empty or "-" for standard output, else a file
  const CLI::Option* option = nullptr;

  bool given() const { return option != nullptr && option->count() > 0; }
  // The CSV replaces the table on standard output.
  bool instead() const { return given() && (path.empty() || path == "-"); }
  bool toFile() const { return given() && !instead(); }
};

// what: the CSV's rows, e.g. "one row per scenario, repetition and level".
void addCsvOption(CLI::App& command, CsvChoice& csv, const std::string& what);
// what: the chart, e.g. "the heat map".
void addPlotOption(CLI::App& command, std::string& path, const std::string& what);

// Why a file an option is to write cannot be written there (no such directory, a directory), or
// nothing; found before a sweep runs, not after it.
std::optional<std::string> outputFileProblem(const std::string& option, const std::string& path);
// The same for the files of --csv and --plot.
std::optional<std::string> outputFilesProblem(const CsvChoice& csv, const std::string& plotPath);
// The same, thrown as CLI::ValidationError.
void checkOutputFiles(const CsvChoice& csv, const std::string& plotPath);

// Shows a command's results as --csv asks: print(out, true) writes the CSV, print(out, false) the
// table. With a CSV file the table goes to standard output and the CSV into the file, which is said on
// standard error; false when the file cannot be written (said as well).
bool showTableOrCsv(const CsvChoice& csv, const std::function<void(std::ostream&, bool)>& print);

}  // namespace fennow_cli
