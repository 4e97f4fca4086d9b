#include "results.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

#include "fennow/FennowModel.h"

namespace fennow_cli {
namespace {

// Fields of one table line. Every field is followed by a comma, so the piece after the last comma
// is not a field; empty fields in between are kept (the repetition cell may be empty).
std::vector<std::string> splitFields(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma = line.find(','); comma != std::string::npos; comma = line.find(',', start)) {
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
  if (start < line.size()) fields.push_back(line.substr(start));
  return fields;
}

const std::string& fieldOr(const std::vector<std::string>& fields, std::size_t index,
                           const std::string& fallback) {
  return index < fields.size() ? fields[index] : fallback;
}

// The repeated setting in words and the unit of its values.
struct AxisWords {
  std::string words;
  std::string unit;
};
AxisWords axisWords(const std::string& axisName) {
  for (Lever lever : {Lever::Msl, Lever::Usl, Lever::Bag, Lever::StkFry, Lever::StkFinger, Lever::StkAdult}) {
    if (axisName != leverLabel(lever)) continue;
    if (lever == Lever::Msl || lever == Lever::Usl) return {std::string(leverWords(lever)), " cm"};
    if (lever == Lever::Bag) return {std::string(leverWords(lever)), " fish per day"};
    return {std::string(leverWords(lever)), " per ha"};
  }
  return {axisName, ""};
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

TableTitles readTableTitles(const std::string& path) {
  TableTitles titles;
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return titles;
  titles.header = splitFields(line);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) rows.push_back(splitFields(line));

  const std::size_t repetitions = titles.header.size() > 11 ? titles.header.size() - 11 : 0;
  static const std::string empty;
  for (std::size_t first = 0; first < rows.size(); first += kLevels) {
    TableTitles::Block block;
    // The first block's repetition values stand below the header's name; every later block names
    // its setting in its first row and lists the values below it.
    const std::size_t valueRow = first == 0 ? 0 : first + 1;
    block.axisName = first == 0 ? fieldOr(titles.header, 10, empty) : fieldOr(rows[first], 10, empty);
    for (std::size_t r = 0; r < repetitions && valueRow + r < rows.size(); ++r) {
      block.axisValues.push_back(fieldOr(rows[valueRow + r], 10, empty));
    }
    titles.blocks.push_back(block);
  }
  return titles;
}

ResultSet collectResults(const RunChoice& choice) {
  const SweepPlan plan = sweepPlan(choice.scenarioType);
  const int count = effectiveSeriesCount(choice);
  const std::array<int, 6> columns = effectiveColumns(choice);
  const SpeciesChoice* species = findSpeciesByCode(choice.speciesCode);
  const VariableChoice* variable = findVariable(choice.outputVariable);

  ResultSet results;
  results.tablePath = resultTablePath(choice);
  const TableTitles titles = readTableTitles(results.tablePath);
  const std::vector<std::string>& header = titles.header;

  const int repetitions =
      header.size() > 11 ? std::min(4, static_cast<int>(header.size()) - 11) : plan.repetitions;
  static const std::string empty;
  const std::string headerAxis = fieldOr(header, 10, empty);

  // The variable's label: the first repetition's label without "_<axis>0".
  const std::string variableKey = variable != nullptr ? std::string(variable->fileVariable) : "value";
  std::string variableLabel = variableKey;
  const std::string firstLabel = fieldOr(header, 11, empty);
  const std::string labelEnd = "_" + headerAxis + "0";
  if (firstLabel.size() > labelEnd.size() && firstLabel.ends_with(labelEnd)) {
    variableLabel = firstLabel.substr(0, firstLabel.size() - labelEnd.size());
  }
  results.yTitle = variableLabel;
  if (choice.outputVariable == 9) results.yTitle += " x 3";
  if (variable != nullptr && variable->perAnglerClass) {
    results.yTitle += " (" + std::string(kClassNames[static_cast<std::size_t>(choice.anglerClassIndex)]) + ")";
  }

  results.title = std::string(species != nullptr ? species->fileName : "?") + ": " +
                  (variable != nullptr ? std::string(variable->key) + " (" + std::string(variable->words) + ")"
                                       : variableKey);
  if (variable != nullptr && variable->perAnglerClass) {
    results.settings = std::string(kClassNames[static_cast<std::size_t>(choice.anglerClassIndex)]) + " anglers; ";
  }
  if (choice.speciesCode > 10) results.settings += "no natural reproduction; ";
  results.settings += "scenario type " + std::to_string(choice.scenarioType) + ", " +
                      formatValue(choice.licenceDensity) + " licences per ha";

  for (int a = 1; a <= count; ++a) {
    Series series;
    series.number = a;
    series.lever = plan.levers[static_cast<std::size_t>(a - 1)];
    const int column = columns[static_cast<std::size_t>(a - 1)];
    series.xLabel = trimmed(fieldOr(header, static_cast<std::size_t>(column), empty));
    if (series.xLabel.empty()) series.xLabel = "column " + std::to_string(column);

    const TableTitles::Block* block =
        static_cast<std::size_t>(a - 1) < titles.blocks.size() ? &titles.blocks[static_cast<std::size_t>(a - 1)]
                                                               : nullptr;
    const bool named = repetitions > 1 && block != nullptr && !block->axisName.empty();
    const AxisWords axis = named ? axisWords(block->axisName) : AxisWords{};
    series.legendTitle = axis.words;
    for (int r = 0; r < repetitions; ++r) {
      std::string label;
      if (a == 1 || block == nullptr) {
        label = fieldOr(header, static_cast<std::size_t>(11 + r), empty);
        if (label.empty()) label = variableLabel + "_" + std::to_string(r);
      } else {
        label = variableLabel + "_" + block->axisName + std::to_string(r);
      }
      series.yLabels.push_back(label);
      const auto index = static_cast<std::size_t>(r);
      series.legend.push_back(named && index < block->axisValues.size() ? block->axisValues[index] + axis.unit
                                                                        : label);
    }

    for (int k = 0; k < kLevels; ++k) series.x[static_cast<std::size_t>(k)] = getSeries(a, 0, k);
    for (int r = 0; r < repetitions; ++r) {
      LevelValues values{};
      for (int k = 0; k < kLevels; ++k) values[static_cast<std::size_t>(k)] = getSeries(a, r + 1, k);
      series.y.push_back(values);
    }
    results.series.push_back(std::move(series));
  }
  return results;
}

void printTable(const ResultSet& results, std::ostream& out) {
  out << results.title << "\n" << results.settings << "\n";
  out << "table: " << results.tablePath << "\n";
  for (const Series& series : results.series) {
    out << "\nSeries " << series.number << " of " << results.series.size() << ": "
        << leverWords(series.lever) << " sweep\n";
    if (series.yLabels.size() > 1) {
      for (std::size_t r = 0; r < series.yLabels.size(); ++r) {
        out << "  " << series.yLabels[r] << ": " << series.legendTitle << (series.legendTitle.empty() ? "" : " ")
            << series.legend[r] << "\n";
      }
    }
    std::vector<std::string> titles{"level", series.xLabel};
    titles.insert(titles.end(), series.yLabels.begin(), series.yLabels.end());
    std::vector<std::size_t> widths;
    for (const std::string& title : titles) widths.push_back(std::max<std::size_t>(title.size(), 10));
    widths[0] = 5;
    const auto cell = [&](std::size_t column, const std::string& text) {
      out << (column == 0 ? "" : "  ") << std::string(widths[column] - std::min(widths[column], text.size()), ' ')
          << text;
    };
    const bool empty = std::all_of(series.y.begin(), series.y.end(), [](const LevelValues& values) {
      return std::all_of(values.begin(), values.end(), [](double y) { return std::isnan(y); });
    });
    if (empty) out << "  (the library read back no values for this series)\n";
    for (std::size_t c = 0; c < titles.size(); ++c) cell(c, titles[c]);
    out << "\n";
    for (int k = 0; k < kLevels; ++k) {
      const auto level = static_cast<std::size_t>(k);
      cell(0, std::to_string(k));
      cell(1, formatValue(series.x[level]));
      for (std::size_t r = 0; r < series.y.size(); ++r) cell(2 + r, formatValue(series.y[r][level]));
      out << "\n";
    }
  }
}

void printCsv(const ResultSet& results, std::ostream& out) {
  out << "series,lever,level,x_label,x,repetition,y_label,y\n";
  for (const Series& series : results.series) {
    for (int k = 0; k < kLevels; ++k) {
      const auto level = static_cast<std::size_t>(k);
      for (std::size_t r = 0; r < series.y.size(); ++r) {
        out << series.number << ',' << leverLabel(series.lever) << ',' << k << ',' << series.xLabel << ','
            << formatPrecise(series.x[level]) << ',' << r << ',' << series.yLabels[r] << ','
            << formatPrecise(series.y[r][level]) << '\n';
      }
    }
  }
}

}  // namespace fennow_cli
