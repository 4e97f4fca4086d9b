#include "results.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>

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

// The repeated setting in words and the unit of its values, from the lever of that name.
struct AxisWords {
  std::string words;
  std::string unit;
};
AxisWords axisWords(const std::string& axisName) {
  for (int32_t l = 0; l < fennow_lever_count(); ++l) {
    fennow_lever_info lever{};
    if (fennow_lever(l, &lever) == FENNOW_OK && axisName == lever.name) {
      return {lever.words, std::string(" ") + lever.unit};
    }
  }
  return {axisName, ""};
}

// The leading number of a field as the desktop read-back takes it: 0 when there is none.
double leadingNumber(const std::string& field) {
  return std::strtod(field.c_str(), nullptr);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A row of a result file: the settings columns, the repetition cell, then one field per repetition.
std::size_t axisField() { return static_cast<std::size_t>(fennow_settings_column_count()); }
std::size_t firstRepetitionField() { return axisField() + 1; }

// The longest line a result table is read with, without its line end. The tables' lines are a few
// hundred bytes; the bound stops the reading of a file that is no table (a link to /dev/zero).
constexpr std::size_t kMaxLine = std::size_t{1} << 20;

// The most rows a result table has: 11 per scenario of the largest plan. Rows beyond are not read.
std::size_t maxRows() {
  int32_t scenarios = 0;
  for (int32_t type = 0; type < fennow_scenario_type_count(); ++type) {
    fennow_plan_info plan{};
    if (fennow_plan(type, &plan) == FENNOW_OK) scenarios = std::max(scenarios, plan.scenarios);
  }
  return static_cast<std::size_t>(scenarios) * kLevels;
}

enum class LineRead { Line, End, TooLong, Failed };

// One line up to '\n' (a '\r' before it is taken off by splitFields); a last line without a line end
// counts.
LineRead readLine(std::FILE* in, std::string& line) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) {
      if (std::ferror(in)) return LineRead::Failed;
      return line.empty() ? LineRead::End : LineRead::Line;
    }
    if (c == '\n') return LineRead::Line;
    if (line.size() > kMaxLine) return LineRead::TooLong;  // one byte more may be the '\r'
    line.push_back(static_cast<char>(c));
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The species' maximum length, the scale of "no upper limit": the profile's, else the built-in's.
double maximumLength(const RunChoice& choice) {
  double length = 0.0;
  if (choice.profile) {
    fennow_profile_get(choice.profile.get(), "lengthMax", &length);
  } else if (const std::optional<fennow_species_info> species = speciesByCode(choice.speciesCode)) {
    length = species->max_length_cm;
  }
  return length;
}

}  // namespace

std::optional<TableData> tableFromFile(const std::string& path, std::string& problem) {
  problem.clear();
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  if (!in) return std::nullopt;
  std::string line;
  // A read that fails (a directory, a disk error) or a line over the bound is no table.
  const auto readable = [&](LineRead status) {
    if (status == LineRead::TooLong) problem = "a line is longer than " + std::to_string(kMaxLine) + " bytes";
    if (status == LineRead::Failed) problem = std::strerror(errno != 0 ? errno : EIO);
    return problem.empty();
  };
  errno = 0;
  const LineRead head = readLine(in.get(), line);
  if (!readable(head) || head == LineRead::End) return std::nullopt;
  TableData table;
  table.header = splitFields(line);
  std::vector<std::vector<std::string>> fields;
  for (const std::size_t rows = maxRows(); fields.size() < rows;) {
    const LineRead status = readLine(in.get(), line);
    if (!readable(status)) return std::nullopt;
    if (status == LineRead::End) break;
    fields.push_back(splitFields(line));
  }

  const std::size_t axis = axisField();
  const std::size_t firstRepetition = firstRepetitionField();
  const std::size_t repetitions = table.header.size() > firstRepetition ? table.header.size() - firstRepetition : 0;
  static const std::string empty;
  for (const std::vector<std::string>& row : fields) {
    std::vector<double> values;
    for (std::size_t f = 0; f < firstRepetition + repetitions; ++f) {
      if (f != axis) values.push_back(leadingNumber(fieldOr(row, f, empty)));
    }
    table.rows.push_back(std::move(values));
    table.axisCell.push_back(leadingNumber(fieldOr(row, axis, empty)));
  }
  for (std::size_t first = 0; first < fields.size(); first += kLevels) {
    TableData::Block block;
    // The first block's repetition values stand below the header's name; every later block names
    // its setting in its first row and lists the values below it.
    const std::size_t valueRow = first == 0 ? 0 : first + 1;
    block.axisName = first == 0 ? fieldOr(table.header, axis, empty) : fieldOr(fields[first], axis, empty);
    for (std::size_t r = 0; r < repetitions && valueRow + r < fields.size(); ++r) {
      block.axisValues.push_back(fieldOr(fields[valueRow + r], axis, empty));
    }
    table.blocks.push_back(block);
  }
  return table;
}

std::optional<TableData> tableFromEngine(const fennow_engine* engine, const std::string& label) {
  fennow_table source{};
  if (fennow_engine_find_table(engine, label.c_str(), &source) != FENNOW_OK) return std::nullopt;
  const int32_t settingsColumns = fennow_settings_column_count();
  TableData table;
  const int32_t scenarios = source.rows / kLevels;
  for (int32_t s = 0; s < scenarios; ++s) {
    fennow_axis axis{};
    if (fennow_engine_axis(engine, s, &axis) != FENNOW_OK) return std::nullopt;
    TableData::Block block;
    block.axisName = axis.name;
    for (int32_t r = 0; r < axis.repetitions && !block.axisName.empty(); ++r) {
      block.axisValues.push_back(formatValue(axis.values[r]));
    }
    table.blocks.push_back(block);
    // The repetition cell as the file holds it: below the header's name in the first block, below the
    // block's own name in later ones.
    for (int32_t k = 0; k < kLevels; ++k) {
      const int32_t r = s == 0 ? k : k - 1;
      table.axisCell.push_back(r >= 0 && r < axis.repetitions ? axis.values[r] : 0.0);
    }
  }
  for (int32_t c = 0; c < source.columns; ++c) {
    if (c == settingsColumns) table.header.push_back(table.blocks.empty() ? "" : table.blocks[0].axisName);
    table.header.push_back(source.column_labels[c]);
  }
  for (int32_t row = 0; row < source.rows; ++row) {
    const double* first = source.values + static_cast<std::ptrdiff_t>(row) * source.columns;
    table.rows.emplace_back(first, first + source.columns);
  }
  return table;
}

ResultSet collectResults(const RunChoice& choice, const TableData& table) {
  const SweepPlan plan = sweepPlan(choice.scenarioType);
  const int count = effectiveSeriesCount(choice);
  const std::array<int, 6> columns = effectiveColumns(choice);
  const VariableChoice* variable = findVariable(choice.variable);

  ResultSet results;
  results.tablePath = resultTablePath(choice);
  const std::vector<std::string>& header = table.header;

  const std::size_t firstRepetition = firstRepetitionField();
  const int repetitions = header.size() > firstRepetition
                              ? std::min(4, static_cast<int>(header.size() - firstRepetition))
                              : plan.repetitions;
  static const std::string empty;
  const std::string headerAxis = fieldOr(header, axisField(), empty);

  // The variable's label: the first repetition's label without "_<axis>0".
  const std::string variableKey = variable != nullptr ? variable->label : "value";
  std::string variableLabel = variableKey;
  const std::string firstLabel = fieldOr(header, firstRepetition, empty);
  const std::string labelEnd = "_" + headerAxis + "0";
  if (firstLabel.size() > labelEnd.size() && firstLabel.ends_with(labelEnd)) {
    variableLabel = firstLabel.substr(0, firstLabel.size() - labelEnd.size());
  }
  const double factor = variable != nullptr ? variable->factor : 1.0;
  results.yTitle = variableLabel;
  if (factor != 1.0) results.yTitle += " x " + formatValue(factor);
  results.species = speciesName(choice);
  results.variable = variableKey;
  if (factor != 1.0) results.factorNote = " x " + formatValue(factor);
  if (variable != nullptr && variable->perAnglerClass) results.yTitle += " (" + className(choice.anglerClassIndex) + ")";

  results.title = speciesName(choice) + ": " +
                  (variable != nullptr ? variable->key + " (" + variable->words + ")" : variableKey);
  if (variable != nullptr && variable->perAnglerClass) results.settings = className(choice.anglerClassIndex) + " anglers; ";
  if (withoutReproduction(choice)) results.settings += "no natural reproduction; ";
  results.settings += "scenario type " + std::to_string(choice.scenarioType) + ", " +
                      formatValue(choice.licenceDensity) + " licences per ha";

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double maxLength = maximumLength(choice);
  for (int a = 1; a <= count; ++a) {
    Series series;
    series.scenario = a - 1;
    series.lever = static_cast<std::size_t>(a - 1) < plan.levers.size() ? plan.levers[static_cast<std::size_t>(a - 1)] : 0;
    const int column = columns[static_cast<std::size_t>(a - 1)];
    series.xLabel = trimmed(fieldOr(header, static_cast<std::size_t>(column), empty));
    if (series.xLabel.empty()) series.xLabel = "column " + std::to_string(column);

    const TableData::Block* block =
        static_cast<std::size_t>(a - 1) < table.blocks.size() ? &table.blocks[static_cast<std::size_t>(a - 1)] : nullptr;
    const bool named = repetitions > 1 && block != nullptr && !block->axisName.empty();
    const AxisWords axis = named ? axisWords(block->axisName) : AxisWords{};
    series.legendTitle = axis.words;
    for (int r = 0; r < repetitions; ++r) {
      std::string label;
      if (a == 1 || block == nullptr) {
        label = fieldOr(header, firstRepetition + static_cast<std::size_t>(r), empty);
        if (label.empty()) label = variableLabel + "_" + std::to_string(r);
      } else {
        label = variableLabel + "_" + block->axisName + std::to_string(r);
      }
      series.yLabels.push_back(label);
      const auto index = static_cast<std::size_t>(r);
      series.legend.push_back(named && index < block->axisValues.size() ? block->axisValues[index] + axis.unit
                                                                        : label);
    }

    // Column c of the choice is field c + 1 of a file row: the settings columns 1..9, the repetition
    // cell 10, the first repetition 11.
    std::vector<LevelValues> y(static_cast<std::size_t>(repetitions));
    for (int k = 0; k < kLevels; ++k) {
      const auto level = static_cast<std::size_t>(k);
      const std::size_t row = static_cast<std::size_t>(a - 1) * kLevels + level;
      const std::vector<double>* values = row < table.rows.size() ? &table.rows[row] : nullptr;
      const auto at = [&](std::size_t index) { return values != nullptr && index < values->size() ? (*values)[index] : nan; };
      series.x[level] = column == 10 ? (row < table.axisCell.size() ? table.axisCell[row] : nan)
                                     : at(static_cast<std::size_t>(column <= 9 ? column : 10));
      // The files' stand-ins for "nothing stocked" and "no upper limit" become missing values.
      const bool settingsRow = values != nullptr && values->size() >= static_cast<std::size_t>(fennow_settings_column_count());
      const double* rowSettings = settingsRow ? values->data() : nullptr;
      if (fennow_value_is_missing(series.xLabel.c_str(), series.x[level], rowSettings, maxLength) != 0) series.x[level] = nan;
      for (int r = 0; r < repetitions; ++r) {
        const double value = at(10 + static_cast<std::size_t>(r));
        if (!std::isnan(value)) series.readBack = true;
        const bool missing = fennow_value_is_missing(variableLabel.c_str(), value, rowSettings, maxLength) != 0;
        y[static_cast<std::size_t>(r)][level] = missing ? nan : value * factor;
      }
    }
    series.y = std::move(y);
    results.series.push_back(std::move(series));
  }
  return results;
}

// A missing value shows as a dash in a text table.
std::string tableValue(double value) { return std::isnan(value) ? "\u2013" : formatValue(value); }

void printTable(const ResultSet& results, std::ostream& out) {
  out << results.title << "\n" << results.settings << "\n";
  out << "table: " << results.tablePath << "\n";
  for (const Series& series : results.series) {
    out << "\nScenario " << series.scenario << ": " << leverWords(series.lever) << " sweep\n";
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
      const std::size_t shown = text == "\u2013" ? 1 : text.size();  // the dash is one character, three bytes
      out << (column == 0 ? "" : "  ") << std::string(widths[column] - std::min(widths[column], shown), ' ') << text;
    };
    if (!series.readBack) out << "  (the library read back no values for this series)\n";
    for (std::size_t c = 0; c < titles.size(); ++c) cell(c, titles[c]);
    out << "\n";
    for (int k = 0; k < kLevels; ++k) {
      const auto level = static_cast<std::size_t>(k);
      cell(0, std::to_string(k));
      cell(1, tableValue(series.x[level]));
      for (std::size_t r = 0; r < series.y.size(); ++r) cell(2 + r, tableValue(series.y[r][level]));
      out << "\n";
    }
  }
}

void printCsv(const ResultSet& results, std::ostream& out) {
  out << "scenario,lever,level,x_label,x,repetition,y_label,y\n";
  for (const Series& series : results.series) {
    for (int k = 0; k < kLevels; ++k) {
      const auto level = static_cast<std::size_t>(k);
      for (std::size_t r = 0; r < series.y.size(); ++r) {
        out << series.scenario << ',' << leverLabel(series.lever) << ',' << k << ',' << series.xLabel << ','
            << formatPrecise(series.x[level]) << ',' << r << ',' << series.yLabels[r] << ','
            << formatPrecise(series.y[r][level]) << '\n';
      }
    }
  }
}

}  // namespace fennow_cli
