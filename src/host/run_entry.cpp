// The run call: validates the settings, composes the result suffix, runs the sweep if asked to, and reads
// the mean length of stocked fish and one final output table back for the host. The progress counter
// moves through fixed values that the host polls from another thread.
#include "host/run_entry.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "core/angler_tables.h"
#include "host/read_back.h"
#include "host/validation.h"
#include "engine/engine_run.h"
#include "output/catalogue.h"
#include "output/file_names.h"
#include "output/result_directory.h"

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

double& seriesAt(SeriesStore& series, int a, int b, int index) {
  return series.values[static_cast<std::size_t>(seriesPosition(a, b, index))];
}

// The level of the mean-length table that the host shows: line 60 for type 0 (level 3 of the adult
// stocking scenario), line 30 otherwise (level 6 of the third scenario); field 12 or 13. The value is
// 0.0 when the table does not open; problem says why a table that opened could not be read.
struct MeanLengthRead {
  double value = 0.0;
  std::string problem;
};

MeanLengthRead readMeanLength(const std::string& fileName, int32_t scenarioType) {
  MeanLengthRead result;
  const TableFile file = openTable(fileName);
  if (!file) return result;
  LineReader reader(fileBytes(file.get()));
  const int lines = scenarioType == 0 ? 60 : 30;
  std::string line;
  std::string last;
  for (int n = 0; n < lines; ++n) {
    const LineRead status = reader.next(line);
    if (status == LineRead::End) break;
    if (status != LineRead::Line) {
      result.problem = lineReadProblem(status, reader.error());
      return result;
    }
    last.swap(line);
  }
  fillEmptyFields(last);
  std::vector<std::string_view> fields;
  splitFields(last, fields);
  result.value = fieldValue(fields, scenarioType == 0 ? 12 : 13);
  return result;
}

// A table that opened but could not be read: one line naming it and the reason, counter -100.
void failRead(std::atomic<int32_t>& progress, const std::string& fileName, const std::string& problem) {
  std::cerr << "runModelFile: cannot read " << fileName << ": " << problem << "; the read-back failed\n";
  progress.store(kCounterFailed, std::memory_order_release);
}

void rejectRun(std::atomic<int32_t>& progress, const std::string& problem) {
  std::cerr << "runModelFile: " << problem << "; nothing was run or read\n";
  progress.store(kCounterFailed, std::memory_order_release);
}

// The first setting this call cannot use: with run, the sweep's; in both modes, the read-back's.
std::optional<std::string> runSettingsProblem(const RunSettings& settings, bool run) {
  if (run) {
    if (auto problem = sweepSettingsProblem(settings)) return problem;
  }
  return readBackSettingsProblem(settings);
}

// The files the call reads back: the mean-length table and the table outputVariable selects.
struct ResultNames {
  std::string meanLength;
  std::string table;
};
ResultNames resultNames(const fennow_engine& engine, const RunSettings& settings) {
  const std::string& suffix = engine.model->sweep.resultSuffix;
  const std::string_view species = fileSpeciesName(settings.speciesCode);
  const std::string directory = engine.outputDirectory.value_or(std::string());
  const std::string tableLabel = resultTableLabel(settings.outputVariable, settings.anglerClass);
  // Without a table the name is the species name alone, which names no result file.
  return {directory + tableFileName(species, "aveL_stk", suffix),
          directory + (tableLabel.empty() ? std::string(species) + ".txt" : tableFileName(species, tableLabel, suffix))};
}

}  // namespace

DesktopConsole standardConsole() {
  DesktopConsole console;
  console.line = [](const std::string& line) { std::cout << line << "\n" << std::flush; };
  console.fileFailed = [](const std::string& problem) { std::cerr << "FennowModel: " << problem << '\n'; };
  console.notice = [](const std::string& line) { std::cerr << "FennowModel: " << line << '\n'; };
  return console;
}

namespace {

// The sweep on the desktop's engine, with the counter's values around it; false when it failed.
bool runSweepStep(fennow_engine& engine, const RunSettings& settings, std::atomic<int32_t>& progress,
                  const SleepFor& sleep) {
  progress.store(kCounterStarted, std::memory_order_relaxed);
  if (runEngine(engine, settings, DesktopRun{progress, standardConsole()}) != FENNOW_OK) {
    std::cerr << "runModelFile: " << engine.error << "\n";
    progress.store(kCounterFailed, std::memory_order_release);
    return false;
  }
  progress.store(kCounterSweepDone, std::memory_order_relaxed);
  sleep(100);
  return true;
}

// Reads the selected table into the series store; false (counter -100) when it does not open or read.
bool readBackSeries(const std::string& resultName, const RunSettings& settings, HostRecords& host) {
  std::atomic<int32_t>& progress = host.progress;
  TableFile in = openTable(resultName);
  std::cout << "reading file: " << resultName << "\n" << std::flush;
  if (!in) {
    progress.store(kCounterFailed, std::memory_order_release);
    return false;
  }
  progress.fetch_add(1, std::memory_order_relaxed);

  const double factor = settings.outputVariable == kReadBackTripledCatch ? 3.0 : 1.0;
  const bool stockedOnlyLake = (settings.scenarioType == 0 || settings.scenarioType == 7) &&
                               isStockedOnlyCode(settings.speciesCode);
  const double nan = hardwareNaN();
  // Filled in a copy, so a table that fails midway leaves the store as it was.
  SeriesStore series = host.series;

  LineReader reader(fileBytes(in.get()));
  std::string line;
  std::vector<std::string_view> fields;
  // Reads the next line; false at the end of the table. A line that cannot be read fails the call.
  bool failed = false;
  const auto nextLine = [&]() {
    const LineRead status = reader.next(line);
    if (status == LineRead::Line) return true;
    if (status != LineRead::End) {
      failRead(progress, resultName, lineReadProblem(status, reader.error()));
      failed = true;
    }
    return false;
  };
  bool ended = !nextLine();  // the header
  if (failed) return false;
  int missingRows = 0;
  for (int a = 1; a <= settings.seriesCount; ++a) {
    const int32_t c = settings.seriesColumn[static_cast<std::size_t>(a - 1)];
    for (int r = 0; r < kRowsPerSeries; ++r) {
      if (ended || !nextLine()) {
        if (failed) return false;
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
  in.reset();
  {
    const std::lock_guard<std::mutex> lock(host.lock);
    host.series = series;
  }
  if (missingRows > 0) {
    std::cerr << "runModelFile: " << resultName << " ended before all requested rows were read; "
              << missingRows << " rows read as not a number\n";
  }

  return true;
}

}  // namespace

std::string composeResultSuffix(const RunSettings& settings) {
  return resultSuffix(settings.scenarioType, settings.licenceDensity);
}

int32_t runModelFile(fennow_engine& engine, HostRecords& host, bool run, const SleepFor& sleep) {
  // One call at a time: a second one touches neither the counter nor a file of the running one.
  bool idle = false;
  if (!host.running.compare_exchange_strong(idle, true, std::memory_order_acq_rel)) {
    std::cerr << "runModelFile: another runModelFile call is still running; this call did nothing\n";
    return -1;
  }
  struct Release {
    std::atomic<bool>& running;
    ~Release() { running.store(false, std::memory_order_release); }
  } const release{host.running};

  Model& model = *engine.model;
  {
    const std::lock_guard<std::mutex> lock(host.lock);
    model.settings = host.stored;
  }
  const RunSettings& settings = model.settings;
  std::atomic<int32_t>& progress = host.progress;

  progress.store(kCounterStarted, std::memory_order_relaxed);
  sleep(200);

  // Settings a sweep or the read-back cannot use are rejected before anything is written or read; the
  // line names the first offending setting.
  if (const auto problem = runSettingsProblem(settings, run)) {
    rejectRun(progress, *problem);
    return -1;
  }

  model.sweep.resultSuffix = composeResultSuffix(settings);
  const ResultNames names = resultNames(engine, settings);
  if (run && !runSweepStep(engine, settings, progress, sleep)) return -1;
  // A sweep of another process may have been cut short while it put its files in place.
  if (const auto problem = repairBeforeReading(engine.outputDirectory.value_or(std::string()),
                                               standardConsole().notice)) {
    std::cerr << "runModelFile: " << *problem << "; the read-back failed\n";
    progress.store(kCounterFailed, std::memory_order_release);
    return -1;
  }

  // 0.0 when the mean-length table does not open.
  const MeanLengthRead meanLength = readMeanLength(names.meanLength, settings.scenarioType);
  {
    const std::lock_guard<std::mutex> lock(host.lock);
    host.meanLengthStocked = meanLength.value;
  }
  if (!meanLength.problem.empty()) {
    failRead(progress, names.meanLength, meanLength.problem);
    return -1;
  }
  if (!readBackSeries(names.table, settings, host)) return -1;

  sleep(100);
  progress.store(kCounterDone, std::memory_order_release);
  return 0;
}

}  // namespace fennow
