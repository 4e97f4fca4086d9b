// The run call: validates the settings, composes the result suffix, runs the sweep if asked to, and reads
// the mean length of stocked fish and one final output table back for the host. The progress counter
// moves through fixed values that the host polls from another thread.
#include "host/run_entry.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/angler_tables.h"
#include "host/validation.h"
#include "engine/sweep_run.h"
#include "output/catalogue.h"
#include "output/file_names.h"

namespace fennow {

namespace {

constexpr int32_t kCounterStarted = 1;
constexpr int32_t kCounterSweepDone = 1001;
constexpr int32_t kCounterDone = -1;
constexpr int32_t kCounterFailed = -100;
constexpr int kRowsPerSeries = 11;

// The NaN of 0.0 / 0.0 as the hardware produces it (sign bit set on x86-64), not a constant-folded one.
double hardwareNaN() {
  volatile double zero = 0.0;
  return zero / zero;
}

// The table label that outputVariable selects (the variable, then the class name for an angler
// table); empty when it selects none.
std::string resultTableLabel(int32_t outputVariable, int32_t anglerClass) {
  const auto table = readBackTable(outputVariable);
  if (!table) return {};
  std::string label(table->name);
  if (table->perAnglerClass) {
    if (anglerClass < 0 || anglerClass >= kAnglerClassCount) return {};
    label += kAnglerClassNames[static_cast<std::size_t>(anglerClass)];
  }
  return label;
}

// The capitalised species name that the writers begin every file name with; empty without a row.
std::string_view fileSpeciesName(int32_t speciesCode) {
  const auto row = speciesRowForCode(speciesCode);
  return row ? kSpeciesTable[static_cast<std::size_t>(*row)].name : std::string_view{};
}

// Replaces every ",," found from the left by ",0,", resuming three characters after the replaced text,
// so a run of three commas keeps one empty field (the tables never hold one).
void fillEmptyFields(std::string& line) {
  std::size_t pos = line.find(",,");
  while (pos != std::string::npos) {
    line.replace(pos, 2, ",0,");
    pos = line.find(",,", pos + 3);
  }
}

// Fields are the maximal runs of characters other than a comma.
void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (start < line.size()) {
    if (line[start] == ',') {
      ++start;
      continue;
    }
    std::size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
}

struct LeadingNumber {
  double value = 0.0;
  std::string_view rest;  // what follows the number; the whole field when it holds none
};

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The longest leading part of the field that reads as a decimal floating-point number, after leading
// white space, as strtod reads it but independent of the host's locale; 0.0 when there is none.
LeadingNumber readLeadingNumber(std::string_view field) {
  LeadingNumber result{0.0, field};
  std::size_t pos = 0;
  while (pos < field.size() && isCSpace(field[pos])) ++pos;
  if (pos < field.size() && field[pos] == '+') {
    ++pos;
    if (pos < field.size() && field[pos] == '-') return result;
  }
  const char* first = field.data() + pos;
  const char* last = field.data() + field.size();
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr == first) return result;
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range: an infinity, or zero when the exponent is negative.
    const std::string_view number(first, static_cast<std::size_t>(ptr - first));
    const std::size_t e = number.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
    if (*first == '-') value = -value;
  }
  result.value = value;
  result.rest = std::string_view(ptr, static_cast<std::size_t>(last - ptr));
  return result;
}

// Field n (1-based) as a number; a missing field reads as 0.0, text as 0.0.
double fieldValue(const std::vector<std::string_view>& fields, std::size_t n) {
  return n <= fields.size() ? readLeadingNumber(fields[n - 1]).value : 0.0;
}

double& seriesAt(SeriesStore& series, int a, int b, int index) {
  return series.values[static_cast<std::size_t>(seriesPosition(a, b, index))];
}

// The level of the mean-length table that the host shows: line 60 for type 0 (level 3 of the adult
// stocking scenario), line 30 otherwise (level 6 of the third scenario); field 12 or 13.
double readMeanLength(const std::string& fileName, int32_t scenarioType) {
  std::ifstream in(fileName);
  if (!in.is_open()) return 0.0;
  const int lines = scenarioType == 0 ? 60 : 30;
  std::string line;
  std::string last;
  for (int n = 0; n < lines && std::getline(in, line); ++n) last = line;
  fillEmptyFields(last);
  std::vector<std::string_view> fields;
  splitFields(last, fields);
  return fieldValue(fields, scenarioType == 0 ? 12 : 13);
}

void rejectRun(std::atomic<int32_t>& progress, const std::string& problem) {
  std::cerr << "runModelFile: " << problem << "; nothing was run or read\n";
  progress.store(kCounterFailed, std::memory_order_release);
}

}  // namespace

std::string composeResultSuffix(const RunSettings& settings) {
  return resultSuffix(settings.scenarioType, settings.licenceDensity);
}

int32_t runModelFile(Model& model, HostRecords& host, bool run, const SleepFor& sleep) {
  const RunSettings& settings = model.settings;
  std::atomic<int32_t>& progress = host.progress;

  progress.store(kCounterStarted, std::memory_order_relaxed);
  sleep(200);

  // Settings a sweep or the read-back cannot use are rejected before anything is written or read; the
  // line names the first offending setting.
  if (run) {
    if (const auto problem = sweepSettingsProblem(settings)) {
      rejectRun(progress, *problem);
      return -1;
    }
  }
  if (const auto problem = readBackSettingsProblem(settings)) {
    rejectRun(progress, *problem);
    return -1;
  }

  model.sweep.resultSuffix = composeResultSuffix(settings);
  const std::string& suffix = model.sweep.resultSuffix;
  const std::string_view species = fileSpeciesName(settings.speciesCode);
  const std::string meanLengthName = model.output.outputDirectory + tableFileName(species, "aveL_stk", suffix);
  const std::string tableLabel = resultTableLabel(settings.outputVariable, settings.anglerClass);
  // Without a table the name is the species name alone, which names no result file.
  const std::string resultName = model.output.outputDirectory +
                                 (tableLabel.empty() ? std::string(species) + ".txt"
                                                     : tableFileName(species, tableLabel, suffix));

  if (run) {
    progress.store(kCounterStarted, std::memory_order_relaxed);
    runSweep(model, progress);
    progress.store(kCounterSweepDone, std::memory_order_relaxed);
    sleep(100);
  }

  // 0.0 when the mean-length table does not open.
  host.meanLengthStocked = readMeanLength(meanLengthName, settings.scenarioType);

  std::ifstream in(resultName);
  std::cout << "reading file: " << resultName << "\n" << std::flush;
  if (!in.is_open()) {
    progress.store(kCounterFailed, std::memory_order_release);
    return -1;
  }
  progress.fetch_add(1, std::memory_order_relaxed);

  const double factor = settings.outputVariable == kReadBackTripledCatch ? 3.0 : 1.0;
  const bool stockedOnlyLake = (settings.scenarioType == 0 || settings.scenarioType == 7) &&
                               isStockedOnlyCode(settings.speciesCode);
  const double nan = hardwareNaN();
  SeriesStore& series = host.series;

  std::string line;
  std::vector<std::string_view> fields;
  bool ended = !std::getline(in, line);  // the header
  int missingRows = 0;
  for (int a = 1; a <= settings.seriesCount; ++a) {
    const int32_t c = settings.seriesColumn[static_cast<std::size_t>(a - 1)];
    for (int r = 0; r < kRowsPerSeries; ++r) {
      if (ended || !std::getline(in, line)) {
        // The table ends early: the rows it lacks read as not a number.
        ended = true;
        ++missingRows;
        for (int b = 0; b <= 4; ++b) seriesAt(series, a, b, r) = nan;
        continue;
      }
      progress.fetch_add(1, std::memory_order_relaxed);
      fillEmptyFields(line);
      splitFields(line, fields);
      const LeadingNumber first = readLeadingNumber(fields.empty() ? std::string_view{} : fields[0]);
      if (!first.rest.empty()) {
        // A row that does not start with a number ends its series; the next series starts below it.
        std::cout << "error ''" << first.rest << "'\n" << std::flush;
        break;
      }
      // A row too short to hold a value leaves it not a number, as a missing row does.
      const std::size_t xField = static_cast<std::size_t>(c) + 1;
      seriesAt(series, a, 0, r) = xField <= fields.size() ? fieldValue(fields, xField) : nan;
      for (int b = 1; b <= 4; ++b) seriesAt(series, a, b, r) = nan;
      if (stockedOnlyLake && a <= 3) continue;
      for (std::size_t n = 12; n <= 15 && n <= fields.size(); ++n) {
        seriesAt(series, a, static_cast<int>(n) - 11, r) = fieldValue(fields, n) * factor;
      }
    }
  }
  in.close();
  if (missingRows > 0) {
    std::cerr << "runModelFile: " << resultName << " ended before all requested rows were read; "
              << missingRows << " rows read as not a number\n";
  }

  sleep(100);
  progress.store(kCounterDone, std::memory_order_release);
  return 0;
}

}  // namespace fennow
