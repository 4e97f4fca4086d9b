// libFuzzer harness of the read-back: the input is a result table. The parser's pieces are checked
// against their references (the empty-field repair against the repeated search, every field's number
// against strtod in the "C" locale), and the whole read-back of runModelFile reads the table as a file
// with settings taken from the input's first bytes. Any difference aborts; the sanitizers do the rest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "host/read_back.h"
#include "host/run_entry.h"
#include "engine/engine_run.h"
#include "engine/model.h"
#include "core/species.h"

namespace {

using namespace fennow;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "read_back_fuzz: %s\n", what);
    std::abort();
  }
}

std::string fillByReplacing(std::string line) {
  std::size_t pos = line.find(",,");
  while (pos != std::string::npos) {
    line.replace(pos, 2, ",0,");
    pos = line.find(",,", pos + 3);
  }
  return line;
}

void checkNumber(std::string_view field) {
  const std::string text(field);  // NUL-terminated for strtod, which stops at an embedded NUL as well
  char* end = nullptr;
  const double expected = std::strtod(text.c_str(), &end);
  const std::size_t consumed = static_cast<std::size_t>(end - text.c_str());
  const LeadingNumber read = readLeadingNumber(field);
  require(read.rest.size() == (consumed == 0 ? field.size() : field.size() - consumed), "number ends elsewhere");
  if (std::isnan(expected)) {
    require(std::isnan(read.value) && std::signbit(read.value) == std::signbit(expected), "NaN differs");
  } else {
    require(std::memcmp(&read.value, &expected, sizeof expected) == 0, "number differs from strtod");
  }
}

void checkLines(const uint8_t* data, std::size_t size) {
  // Chunks of varying size, so line ends fall on chunk borders.
  std::size_t handedOut = 0;
  const std::size_t step = size == 0 ? 1 : 1 + data[0] % 17;
  LineReader reader([&](char* buffer, std::size_t room, int&) {
    const std::size_t n = std::min({room, step, size - handedOut});
    std::memcpy(buffer, data + handedOut, n);
    handedOut += n;
    return n;
  });
  std::string line;
  std::vector<std::string_view> fields;
  std::size_t lineBytes = 0;
  int count = 0;
  LineRead status;
  while ((status = reader.next(line)) == LineRead::Line) {
    require(line.find('\n') == std::string::npos, "line holds a line end");
    lineBytes += line.size();
    ++count;
    if (line.size() < 4096) {
      std::string filled = line;
      fillEmptyFields(filled);
      require(filled == fillByReplacing(line), "empty-field repair differs from the repeated search");
    }
    fillEmptyFields(line);
    splitFields(line, fields);
    for (const std::string_view field : fields) {
      require(!field.empty() && field.find(',') == std::string_view::npos, "bad field");
      checkNumber(field);
    }
  }
  require(status == LineRead::End, "the reader did not reach the end");
  require(lineBytes <= size && lineBytes + 2 * static_cast<std::size_t>(count) >= size, "bytes lost or made up");
}

struct Target {
  std::string directory;
  std::unique_ptr<fennow_engine> engine;
  std::unique_ptr<HostRecords> host = std::make_unique<HostRecords>();
  std::ostringstream discarded;
};

Target& target() {
  static Target* const t = [] {
    auto* created = new Target();
    // In memory where there is a file system for it: the tables are written for every input.
    char name[] = "/dev/shm/fennow_fuzz_XXXXXX";
    char fallback[] = "/tmp/fennow_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    if (made == nullptr) made = mkdtemp(fallback);
    require(made != nullptr, "no temporary directory");
    created->directory = std::string(made) + "/";
    created->engine = makeEngine(created->directory);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(target().directory, ignored);
    });
    std::cout.rdbuf(created->discarded.rdbuf());
    std::cerr.rdbuf(created->discarded.rdbuf());
    return created;
  }();
  return *t;
}

void checkReadBack(const uint8_t* data, std::size_t size) {
  Target& t = target();
  RunSettings& s = t.host->stored;
  const auto at = [&](std::size_t i) { return i < size ? data[i] : 0; };
  s.speciesCode = 1 + at(0) % 13;
  s.scenarioType = at(1) % 8;
  s.outputVariable = 1;
  s.seriesCount = at(2) % 7;
  for (int a = 0; a < 6; ++a) s.seriesColumn[static_cast<std::size_t>(a)] = 1 + at(3 + a) % 11;
  // The same bytes as the result table and as the mean-length table.
  const auto row = speciesRowForCode(s.speciesCode);
  const std::string prefix =
      t.directory + std::string(row ? kSpeciesTable[static_cast<std::size_t>(*row)].name : std::string_view{});
  for (const char* part : {"_final_output_Nd_lake", "_final_output_aveL_stk"}) {
    std::ofstream(prefix + part + composeResultSuffix(s) + ".txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const int32_t result = runModelFile(*t.engine, *t.host, false, [](int32_t) {});
  require(result == 0, "a readable table failed the read-back");
  require(t.host->progress.load() == -1, "the counter did not end at -1");
  t.discarded.str({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  checkLines(data, size);
  checkReadBack(data, size);
  return 0;
}
