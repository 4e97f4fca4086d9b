// Compares the result files of two runs of the same sweeps, one from the Linux build and one from the
// Windows build, as the README states their relation:
//   - both directories hold the same files; the reference's lines end with LF, the other's with
//     CR LF (or LF, with --other-line-end lf);
//   - after turning CR LF into LF every line has the same cells, and every cell is the same text,
//     except numeric cells that differ by at most --limit (1e-12) times the largest magnitude in their
//     column of the reference table.
// Prints how many numeric cells were compared, how many differ and the largest difference; exits 1
// when a file, a line, a text cell or a difference beyond the limit does not match.
//
//   fennow_compare_results [--other-line-end crlf|lf] [--limit X] REFERENCE OTHER
// REFERENCE and OTHER are two directories (every file below them) or two files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string otherLineEnd = "\r\n";
  double limit = 1e-12;
  fs::path reference;
  fs::path other;
};

struct Largest {
  double difference = 0.0;  // absolute
  double relative = 0.0;    // of the column's largest magnitude
  std::string where;
};

struct Totals {
  long files = 0;
  long numericCells = 0;
  long differing = 0;
  long beyondLimit = 0;
  long faults = 0;  // structure, line ends, text cells
  Largest largest;
};

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a file whose every line ends with lineEnd; nothing when one does not.
std::optional<std::vector<std::string>> splitLines(const std::string& text, std::string_view lineEnd) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;  // no line end after the last line
    const std::size_t contentEnd = end + 1 - lineEnd.size();
    if (end + 1 < start + lineEnd.size() || text.compare(contentEnd, lineEnd.size(), lineEnd) != 0) {
      return std::nullopt;
    }
    std::string line = text.substr(start, contentEnd - start);
    if (line.find('\r') != std::string::npos) return std::nullopt;
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> splitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(',', start);
    cells.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return cells;
    start = end + 1;
  }
}

// The whole cell as a finite number, or nothing.
std::optional<double> number(const std::string& cell) {
  if (cell.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(cell.c_str(), &end);
  if (end != cell.c_str() + cell.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

void fault(Totals& totals, const std::string& text) {
  if (totals.faults < 20) std::cerr << "compare: " << text << '\n';
  ++totals.faults;
}

void compareFile(const Options& options, const fs::path& name, Totals& totals) {
  const auto reference = splitLines(readBytes(options.reference / name), "\n");
  const auto other = splitLines(readBytes(options.other / name), options.otherLineEnd);
  if (!reference) return fault(totals, name.string() + ": the reference does not end every line with LF");
  if (!other) {
    return fault(totals, name.string() + ": the other file does not end every line with " +
                             (options.otherLineEnd == "\n" ? "LF" : "CR LF"));
  }
  if (reference->size() != other->size()) {
    return fault(totals, name.string() + ": " + std::to_string(reference->size()) + " lines against " +
                             std::to_string(other->size()));
  }
  std::vector<std::vector<std::string>> referenceCells;
  std::vector<double> columnLargest;
  for (const std::string& line : *reference) {
    referenceCells.push_back(splitCells(line));
    const auto& cells = referenceCells.back();
    if (columnLargest.size() < cells.size()) columnLargest.resize(cells.size(), 0.0);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (const auto value = number(cells[c])) {
        columnLargest[c] = std::max(columnLargest[c], std::fabs(*value));
      }
    }
  }
  for (std::size_t r = 0; r < other->size(); ++r) {
    const auto& expected = referenceCells[r];
    const auto cells = splitCells((*other)[r]);
    const std::string line = name.string() + " line " + std::to_string(r + 1);
    if (cells.size() != expected.size()) {
      fault(totals, line + ": " + std::to_string(cells.size()) + " cells against " +
                        std::to_string(expected.size()));
      continue;
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const auto a = number(expected[c]);
      const auto b = number(cells[c]);
      if (!a || !b) {
        if (expected[c] != cells[c]) {
          fault(totals, line + " cell " + std::to_string(c + 1) + ": '" + cells[c] + "' against '" +
                            expected[c] + "'");
        }
        continue;
      }
      ++totals.numericCells;
      if (expected[c] == cells[c]) continue;
      ++totals.differing;
      const double difference = std::fabs(*a - *b);
      const double relative = columnLargest[c] > 0.0 ? difference / columnLargest[c] : HUGE_VAL;
      if (relative > options.limit) ++totals.beyondLimit;
      if (relative > totals.largest.relative ||
          (relative == totals.largest.relative && difference > totals.largest.difference)) {
        totals.largest = {difference, relative,
                          line + " cell " + std::to_string(c + 1) + " (" + cells[c] + " against " +
                              expected[c] + ")"};
      }
    }
  }
}

std::set<fs::path> filesBelow(const fs::path& directory) {
  std::set<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), directory));
  }
  return files;
}

void compareDirectories(const Options& options, Totals& totals) {
  const auto referenceFiles = filesBelow(options.reference);
  const auto otherFiles = filesBelow(options.other);
  for (const auto& name : referenceFiles) {
    if (!otherFiles.count(name)) {
      fault(totals, name.string() + " is missing from " + options.other.string());
      continue;
    }
    ++totals.files;
    compareFile(options, name, totals);
  }
  for (const auto& name : otherFiles) {
    if (!referenceFiles.count(name)) {
      fault(totals, name.string() + " is not in " + options.reference.string());
    }
  }
}

void compareTwoFiles(Options options, Totals& totals) {
  const fs::path name = options.reference.filename();
  if (options.other.filename() != name) return fault(totals, "the two files have different names");
  options.reference = options.reference.parent_path();
  options.other = options.other.parent_path();
  ++totals.files;
  compareFile(options, name, totals);
}

int usage() {
  std::cerr << "usage: fennow_compare_results [--other-line-end crlf|lf] [--limit X] REFERENCE OTHER\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> directories;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--other-line-end" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      if (value != "crlf" && value != "lf") return usage();
      options.otherLineEnd = value == "crlf" ? "\r\n" : "\n";
    } else if (argument == "--limit" && i + 1 < argc) {
      options.limit = std::strtod(argv[++i], nullptr);
    } else {
      directories.emplace_back(argument);
    }
  }
  if (directories.size() != 2) return usage();
  options.reference = directories[0];
  options.other = directories[1];

  Totals totals;
  if (fs::is_regular_file(options.reference) && fs::is_regular_file(options.other)) {
    compareTwoFiles(options, totals);
  } else {
    compareDirectories(options, totals);
  }

  std::printf("compare: %ld files, %ld numeric cells, %ld differ", totals.files, totals.numericCells,
              totals.differing);
  if (totals.differing > 0) {
    std::printf(", largest difference %.3g (%.3g of its column's largest magnitude) in %s",
                totals.largest.difference, totals.largest.relative, totals.largest.where.c_str());
  }
  std::printf("\n");
  if (totals.beyondLimit > 0) {
    std::printf("compare: %ld cells differ by more than %g of their column's largest magnitude\n",
                totals.beyondLimit, options.limit);
  }
  if (totals.faults > 0) std::printf("compare: %ld other mismatches (see above)\n", totals.faults);
  return totals.beyondLimit == 0 && totals.faults == 0 && totals.files > 0 ? 0 : 1;
}
