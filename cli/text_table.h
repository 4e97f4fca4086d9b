// Text tables and chart files of the command line's views.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chart.h"

namespace fennow_cli {

// Right-aligned columns, at least as wide as their titles; the first `leftAligned` columns (names)
// are aligned to the left.
class TextTable {
 public:
  explicit TextTable(std::vector<std::string> titles, std::size_t leftAligned = 0)
      : rows_{std::move(titles)}, leftAligned_(leftAligned) {}
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void print(std::ostream& out) const {
    std::vector<std::size_t> widths(rows_.front().size(), 0);
    for (const auto& row : rows_) {
      for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows_) {
      std::string line;
      for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
        const std::string pad(widths[c] - row[c].size(), ' ');
        line += (c == 0 ? "" : "  ") + (c < leftAligned_ ? row[c] + pad : pad + row[c]);
      }
      line.erase(line.find_last_not_of(' ') + 1);
      out << line << "\n";
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  std::size_t leftAligned_;
};

// Writes the chart and says so on standard error; false (with the reason said) when it cannot.
inline bool writeChart(const chart::Page& page, const std::string& path) {
  if (const std::optional<std::string> reason = chart::writeSvg(page, path)) {
    std::cerr << "fennow: cannot write the chart " << path << ": " << *reason << "\n";
    return false;
  }
  std::cerr << "fennow: chart written to " << path << "\n";
  return true;
}

}  // namespace fennow_cli
