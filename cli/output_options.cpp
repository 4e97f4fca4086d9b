/*
 * Registers the --csv and --plot options, checks their targets and sends a command's results out.
 * Parsing fills a CsvChoice and a plot path; a command can then pass both to the checks before its
 * long work, and hand its print callback to showTableOrCsv at the end.
 */
#include "output_options.h"

#include <filesystem>
#include <iostream>
#include <sstream>

#include "chart.h"

namespace fennow_cli {

void addCsvOption(CLI::App& command, CsvChoice& csv, const std::string& what) {
  // The option pointer is kept because the path alone cannot tell a bare `--csv` from no `--csv`:
  // both leave it empty, and only the option's count differs.
  csv.option = command
                   .add_option("--csv", csv.path,
                               "comma-separated values, " + what +
                                   ": into FILE, the table still shown; alone or with '-' on standard output "
                                   "instead of the table")
                   ->expected(0, 1)
                   ->type_name("[FILE]");
}

void addPlotOption(CLI::App& command, std::string& path, const std::string& what) {
  command.add_option("--plot", path, "draw " + what + " as an SVG chart into FILE")->type_name("FILE.svg");
}

std::optional<std::string> outputFileProblem(const std::string& option, const std::string& path) {
  if (path.empty() || path == "-") return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare name such as "a.csv" has an empty parent and means the current directory, so only a
  // named folder is looked up.
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    return option + ": there is no directory " + folder.string() + " for " + path;
  }
  if (std::filesystem::is_directory(path)) return option + ": " + path + " is a directory; give the name of a file in it";
  return std::nullopt;
}

std::optional<std::string> outputFilesProblem(const CsvChoice& csv, const std::string& plotPath) {
  // Without a CSV file an empty string goes in, which passes at once. The plot path is looked at
  // only when the CSV path has no problem, so one problem is reported at a time.
  if (auto problem = outputFileProblem("--csv", csv.toFile() ? csv.path : std::string())) return problem;
  return outputFileProblem("--plot", plotPath);
}

void checkOutputFiles(const CsvChoice& csv, const std::string& plotPath) {
  if (const std::optional<std::string> problem = outputFilesProblem(csv, plotPath)) throw CLI::ValidationError(*problem);
}

bool showTableOrCsv(const CsvChoice& csv, const std::function<void(std::ostream&, bool)>& print) {
  bool written = true;
  if (csv.toFile()) {
    // With a file, print runs twice: first into memory as CSV, then below as the table, since
    // instead() is false whenever toFile() is true. A failed write still shows the table and only
    // changes the return value.
    std::ostringstream text;
    print(text, true);
    if (const std::optional<std::string> reason = chart::writeFile(csv.path, text.str())) {
      std::cerr << "fennow: cannot write the CSV " << csv.path << ": " << *reason << "\n";
      written = false;
    } else {
      std::cerr << "fennow: CSV written to " << csv.path << "\n";
    }
  }
  print(std::cout, csv.instead());
  std::cout.flush();
  return written;
}

}  // namespace fennow_cli
