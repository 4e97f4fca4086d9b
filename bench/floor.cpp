/*
 * Prices a piece of work by replaying what it did. measureFloor runs the work with the math calls
 * counted, times each function again on the arguments kept from that run, then reads the numbers
 * back out of the written files and times formatting them again. Each cost is a count times a
 * per-call time, summed in nanoseconds. Separately, the file holds the list of summary figures
 * that the benchmarks register.
 */
#include "floor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "math_counts.h"
#include "output/number_format.h"

namespace fennow::bench {

namespace {


// Every field of the files in directory that reads as a number, as the writers formatted it: those
// written as whole numbers apart (the writers' integers among them), priced as integers.
struct Numbers {
  std::vector<double> reals;
  std::vector<int32_t> integers;
};

// Subdirectories are not entered, and an empty directory name gives no numbers.
Numbers numbersIn(const std::string& directory) {
  Numbers numbers;
  if (directory.empty()) return numbers;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of(",\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) {
        const std::string field = text.substr(start, end - start);
        char* parsed = nullptr;
        const double value = std::strtod(field.c_str(), &parsed);
        // The whole field must parse, so headings and text such as "5 cm" are left out.
        if (parsed == field.c_str() + field.size()) {
          // At most nine characters keeps the cast within int32_t: "999999999" is an integer,
          // while "1234567890" goes to the reals.
          const bool whole = field.find_first_not_of("-0123456789") == std::string::npos && field.size() < 10;
          if (whole) {
            numbers.integers.push_back(static_cast<int32_t>(value));
          } else {
            numbers.reals.push_back(value);
          }
        }
      }
      start = end + 1;
    }
  }
  return numbers;
}

// The per-call cost of formatting, on (a spread sample of) the numbers themselves, appended to a line
// buffer as the writers do.
template <typename Number, typename Append>
double formattingPerCall(const std::vector<Number>& numbers, Append append) {
  constexpr std::size_t kSample = 1 << 17;
  std::vector<Number> sample;
  // The division rounds down, so the sample can exceed kSample: 300,000 numbers give step 2 and
  // 150,000 samples.
  const std::size_t step = std::max<std::size_t>(1, numbers.size() / kSample);
  for (std::size_t i = 0; i < numbers.size(); i += step) sample.push_back(numbers[i]);
  std::string line;
  line.reserve(1 << 16);
  return nanosecondsPerCall(sample.size(), [&](std::size_t i) {
    // Clearing at 32 KiB keeps the reserved 64 KiB, so the timing doesn't include the buffer
    // growing.
    if (line.size() > (1 << 15)) line.clear();
    append(line, sample[i]);
    line += ',';
  });
}

// The calls of one implementation at their per-call costs, in nanoseconds, added to floor's counts.
double priceCalls(const FunctionCalls& calls, Floor& floor) {
  const MathFunctions& f = calls.functions;
  floor.exps += calls.exps.calls.load();
  floor.pows += calls.pows.calls.load();
  floor.logs += calls.logs.calls.load() + calls.log10s.calls.load();
  double ns = 0.0;
  // The platform table is null without glibc; its counts are then zero and there is nothing to
  // time.
  if (f.exp == nullptr) return ns;
  ns += static_cast<double>(calls.exps.calls.load()) * perCall(calls.exps, [&](const auto& a) { return f.exp(a[0]); });
  ns += static_cast<double>(calls.pows.calls.load()) *
        perCall(calls.pows, [&](const auto& a) { return f.pow(a[0], a[1]); });
  ns += static_cast<double>(calls.logs.calls.load()) * perCall(calls.logs, [&](const auto& a) { return f.log(a[0]); });
  ns += static_cast<double>(calls.log10s.calls.load()) *
        perCall(calls.log10s, [&](const auto& a) { return f.log10(a[0]); });
  return ns;
}

}  // namespace

// Counting stops before any pricing, so the timed calls neither add to the counts nor overwrite
// the kept arguments.
Floor measureFloor(const std::function<void()>& work, const std::string& directory) {
  startCounting();
  work();
  stopCounting();

  Floor floor;
  floor.counted = platformCallsCounted();
  double ns = priceCalls(mathCalls().platform, floor) + priceCalls(mathCalls().project, floor);
  const Numbers numbers = numbersIn(directory);
  floor.numbers = numbers.reals.size() + numbers.integers.size();
  ns += static_cast<double>(numbers.reals.size()) *
        formattingPerCall(numbers.reals, [](std::string& out, double value) { appendReal(out, value); });
  ns += static_cast<double>(numbers.integers.size()) *
        formattingPerCall(numbers.integers, [](std::string& out, int32_t value) { appendInteger(out, value); });
  floor.milliseconds = ns * 1e-6;
  return floor;
}

namespace {

// The list is built on first use, so static initialisers in other files can register figures
// whatever order they run in.
std::vector<RatioFigure>& figures() {
  static std::vector<RatioFigure> list;
  return list;
}

}  // namespace

void addRatioFigure(RatioFigure figure) { figures().push_back(std::move(figure)); }

const std::vector<RatioFigure>& ratioFigures() { return figures(); }

}  // namespace fennow::bench
