/*
 * Runs the rows of a comma-separated batch file as members of one library batch, and joins the
 * directories of separately run shares. The whole file is read and checked into BatchRow values
 * before any directory is made. The rows of the chosen share are then added in file order, so a
 * member's index is its row minus the share's first row, and the share's record is written after
 * everything else. Merging trusts the records, not the row directories, to tell which rows lie
 * where: both sides work out ranges and directory names with rowsOf and rowDirectory, so these
 * must stay in step.
 */
#include "batch_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "evaluate_commands.h"
#include "fennow/engine.h"
#include "interrupt.h"
#include "options.h"
#include "settings.h"
#include "sweep_run.h"

namespace fennow_cli {
namespace {

namespace fs = std::filesystem;

// 1 ends a run or a merge that broke off, 2 a batch file whose contents were refused, whether
// while reading it or by the library before anything ran.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The kinds of row a batch file holds, by the word of its kind column (a row without one is a sweep),
// and the file a row that is not a sweep writes into its directory, as `fennow evaluate --csv` or
// `fennow grid --lever ... --csv` prints its results.
enum class RowKind { Sweep, Regulations, Grid };
// resultFile is empty for a sweep, whose files go straight into the directory given to the
// library; runBatchFile skips sweeps before it looks at this field.
struct RowKindWords {
  RowKind kind;
  std::string_view word;
  std::string_view resultFile;
};
// Each RowKind needs an entry here, because kindWords dereferences what it finds without testing
// for the end. A new kind also needs its case in misplacedCells and addRow.
constexpr std::array<RowKindWords, 3> kRowKinds{{
    {RowKind::Sweep, "sweep", ""},
    {RowKind::Regulations, "regulations", "regulations.csv"},
    {RowKind::Grid, "grid", "grid.csv"},
}};
// The columns besides the settings. regulations: "name: field=value, ..." separated by ";" (for a grid
// row at most one, the regulation its levers change); status-quo: the name of the regulation the others
// are measured against (the first by default); levers: one or two "field=values" separated by ";",
// the values as `fennow grid --values` takes them ("30:70:5" or "30,45,60").
constexpr std::string_view kRegulationsColumn = "regulations";
constexpr std::string_view kStatusQuoColumn = "status-quo";
constexpr std::string_view kLeversColumn = "levers";

// One row of a batch file: where it is, what it says, and the sweep or evaluation it asks for.
struct BatchRow {
  // Counted from 1 over the physical lines of the file, comments and blank lines included, so that
  // messages point to the line an editor shows.
  int line = 0;
  std::string words;  // "species=pike, licences=5"
  RunChoice choice;
  RowKind kind = RowKind::Sweep;
  std::vector<std::string> names;              // of the regulations, in their order
  std::vector<fennow_regulation> evaluation;   // names are set when the row is added to a batch
  // Index into names and evaluation, which run in parallel.
  int statusQuo = 0;
  // leverFields[l] goes with leverValues[l]; readGrid adds to both together.
  std::vector<std::string> leverFields;
  std::vector<std::vector<double>> leverValues;
};

std::string kindList() {
  std::string words;
  for (const RowKindWords& kind : kRowKinds) words += (words.empty() ? "" : ", ") + std::string(kind.word);
  return words;
}

const RowKindWords& kindWords(RowKind kind) {
  return *std::find_if(kRowKinds.begin(), kRowKinds.end(), [kind](const RowKindWords& k) { return k.kind == kind; });
}

// A whole batch file: its rows and a fingerprint of its bytes that every share records.
struct BatchFile {
  std::vector<BatchRow> rows;
  std::string fingerprint;
};

// FNV-1a over the file's bytes, as 16 hexadecimal digits: enough to tell one batch file from another.
std::string fingerprintOf(const std::string& bytes) {
  // The hash relies on unsigned arithmetic wrapping modulo 2^64. Changing the constants or the
  // order of the two steps below would make records already on disk look like shares of another
  // batch.
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // 16 digits and the terminating zero; the leading zeros of %016llx keep the length fixed, which
  // the %16s in readRecord counts on.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Text of blanks alone gives an empty string, as first then meets last. The casts to unsigned char
// are needed because std::isspace is undefined for negative char values, such as bytes of UTF-8
// text where char is signed.
std::string trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}


// Splits at any run of white space, so that one cell can give an option several values: "30 45"
// becomes two arguments.
std::vector<std::string> wordsOf(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// The settings of `fennow run`, as a subcommand of its own that a row's cells are parsed with.
struct RowParser {
  CLI::App app{"row"};
  // Starting from the values at load is what lets an empty cell keep its setting: no argument is
  // passed for it, so nothing replaces the value.
  RunChoice choice = choiceAtLoad();
  GivenSettings settings;
  RowParser() { addSweepOptions(app, choice, settings); }
};

// The columns a header may name: the long names of the settings options, and "kind".
std::string acceptedColumns() {
  // The names are asked of a real parser, so a new settings option becomes a column without a
  // change here.
  RowParser parser;
  std::string names = "kind, " + std::string(kRegulationsColumn) + ", " + std::string(kStatusQuoColumn) + ", " +
                      std::string(kLeversColumn);
  for (const CLI::Option* option : parser.app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      if (name != "help" && name != "licence-density") names += ", " + name;
    }
  }
  return names;
}

// Accepts a long option name without its dashes. The no_throw lookup gives null for an unknown
// name, which leaves it to readBatchFile to report the line and the accepted columns.
bool knownColumn(const std::string& name) {
  if (name == "kind" || name == kRegulationsColumn || name == kStatusQuoColumn || name == kLeversColumn) return true;
  RowParser parser;
  const CLI::Option* option = parser.app.get_option_no_throw("--" + name);
  return option != nullptr && name != "help";
}

// The regulations of a row ("today: min_size_cm=45, bag=3; strict: min_size_cm=60") and its status quo
// (a name; the first when empty), read and checked by the library.
bool readRegulations(const std::string& cell, const std::string& statusQuo, BatchRow& row, std::string& problem) {
  // A ";" at the very end adds no piece, since getline finds nothing after it, but an empty piece
  // between two separators does reach the parser.
  std::istringstream in(cell);
  std::string text;
  char message[512] = "";
  while (std::getline(in, text, ';')) {
    fennow_regulation regulation;
    char name[256] = "";
    if (fennow_regulation_parse(trim(text).c_str(), &regulation, name, sizeof name, message, sizeof message) !=
        FENNOW_OK) {
      problem = message;
      return false;
    }
    row.names.emplace_back(name);
    row.evaluation.push_back(regulation);
  }
  // The pointers are set only after the last push_back: a growing vector moves its strings, and
  // the address of a short string's characters can change with it. They serve the check below;
  // addRow sets them again for the batch.
  for (std::size_t i = 0; i < row.evaluation.size(); ++i) row.evaluation[i].name = row.names[i].c_str();
  row.statusQuo = 0;
  // The match is exact, case included. With regulations "today; strict" and the status quo
  // "strict" the index becomes 1; an empty cell leaves it 0.
  if (!statusQuo.empty()) {
    const auto found = std::find(row.names.begin(), row.names.end(), statusQuo);
    if (found == row.names.end()) {
      problem = std::string(kStatusQuoColumn) + ": '" + statusQuo + "' is not one of the row's regulations";
      return false;
    }
    row.statusQuo = static_cast<int>(found - row.names.begin());
  }
  // The set is checked as a whole once the status quo is known, because the library's check takes
  // its index too.
  const auto count = static_cast<int32_t>(row.evaluation.size());
  if (fennow_regulations_check(row.evaluation.data(), count, row.statusQuo, message, sizeof message) != FENNOW_OK) {
    problem = message;
    return false;
  }
  return true;
}

// Which of the columns beside the settings a row of this kind fills, or the problem.
std::optional<std::string> misplacedCells(RowKind kind, const std::string& regulations, const std::string& statusQuo,
                                          const std::string& levers) {
  // Copies as std::string, so that the messages below can be joined with +.
  const std::string regulationsColumn(kRegulationsColumn);
  const std::string statusQuoColumn(kStatusQuoColumn);
  const std::string leversColumn(kLeversColumn);
  switch (kind) {
    case RowKind::Sweep:
      if (regulations.empty() && statusQuo.empty() && levers.empty()) return std::nullopt;
      return "a sweep row leaves " + regulationsColumn + ", " + statusQuoColumn + " and " + leversColumn + " empty";
    // statusQuo is not tested, as a row may give it or leave the first regulation to serve.
    case RowKind::Regulations:
      if (!regulations.empty() && levers.empty()) return std::nullopt;
      return "a row of kind regulations names its regulations in the " + regulationsColumn + " column (and may name its " +
             statusQuoColumn + "), and leaves " + leversColumn + " empty";
    // regulations is not tested here, since an empty cell is allowed and means the unregulated
    // lake; readGrid looks at its contents.
    case RowKind::Grid:
      if (!levers.empty() && statusQuo.empty()) return std::nullopt;
      return "a row of kind grid names one or two levers in the " + leversColumn + " column (and may give the " +
             "regulation they change in " + regulationsColumn + "), and leaves " + statusQuoColumn + " empty";
  }
  return std::nullopt;
}

// The levers of a grid row ("min_size_cm=30:70:5; bag=1,2,3") and the regulation they change (none: the
// unregulated lake), read by the library; the values' ranges are checked when the batch runs.
bool readGrid(const std::string& regulation, const std::string& levers, BatchRow& row, std::string& problem) {
  if (!regulation.empty()) {
    // Tested before readRegulations, which would split the cell and accept several regulations.
    // Any ";" is refused, even one at the end.
    if (regulation.find(';') != std::string::npos) {
      problem = std::string(kRegulationsColumn) + ": a grid row changes one regulation; give at most one";
      return false;
    }
    if (!readRegulations(regulation, "", row, problem)) return false;
  }
  std::istringstream in(levers);
  std::string text;
  while (std::getline(in, text, ';')) {
    const std::string lever = trim(text);
    // The first "=" divides the field from its values; a later one stays in the values for the
    // library to judge.
    const std::size_t equals = lever.find('=');
    if (equals == std::string::npos) {
      problem = std::string(kLeversColumn) + ": '" + lever + "' is not field=values";
      return false;
    }
    const std::string values = trim(lever.substr(equals + 1));
    char message[512] = "";
    int32_t count = 0;
    // The first parse has room for no values and is made for its verdict and the count; probe only
    // gives it an address to point at. The vector is then sized to that count and a second parse
    // fills it.
    double probe = 0.0;
    if (fennow_lever_values_parse(values.c_str(), &probe, 0, &count, message, sizeof message) != FENNOW_OK) {
      problem = std::string(kLeversColumn) + ": " + message;
      return false;
    }
    // The field's name is stored as written; this function neither compares it with the known
    // fields nor limits how many levers the cell holds.
    row.leverFields.push_back(trim(lever.substr(0, equals)));
    row.leverValues.emplace_back(static_cast<std::size_t>(count));
    fennow_lever_values_parse(values.c_str(), row.leverValues.back().data(), count, &count, message, sizeof message);
  }
  return true;
}

// Reads the batch file: '#' starts a comment line, the first other line names the columns, every
// later line is one row; an empty cell keeps the setting's value at load.
std::optional<BatchFile> readBatchFile(const std::string& path, std::string& problem) {
  // Binary mode keeps line endings as they are on disk, so the fingerprint covers the file's
  // actual bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot read the batch file " + path;
    return std::nullopt;
  }
  // Fingerprint and rows both come from this one read, so they describe the same contents even if
  // the file changes meanwhile. The extra parentheses keep the line from being parsed as a
  // function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BatchFile file;
  file.fingerprint = fingerprintOf(bytes);
  std::istringstream lines(bytes);
  std::string line;
  std::vector<std::string> header;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string content = trim(line);
    // The test is on the trimmed line, so an indented "#" starts a comment too. As lines are split
    // before their cells, a quoted cell cannot run over a line end.
    if (content.empty() || content[0] == '#') continue;
    const std::string where = path + " line " + std::to_string(number);
    std::vector<std::string> cells = csvFields(content);
    // An empty header means that none has been read yet; the first line with content fills it.
    if (header.empty()) {
      for (const std::string& name : cells) {
        if (!knownColumn(name)) {
          problem = where + ": '" + name + "' is not a column; accepted columns: " + acceptedColumns();
          return std::nullopt;
        }
        // A column named twice would give two cells for one setting, with no rule for which one
        // counts.
        if (std::count(cells.begin(), cells.end(), name) > 1) {
          problem = where + ": the column '" + name + "' is named twice";
          return std::nullopt;
        }
      }
      header = cells;
      continue;
    }
    // Cells are paired with columns by position, so a missing or extra comma would shift values
    // into the wrong settings.
    if (cells.size() != header.size()) {
      problem = where + ": " + std::to_string(cells.size()) + " cells for the " + std::to_string(header.size()) +
                " columns of the header";
      return std::nullopt;
    }
    BatchRow row;
    row.line = number;
    std::vector<std::string> args;
    std::string regulations;
    std::string statusQuo;
    std::string levers;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // Skipping the cell passes no argument at all, which differs from passing an empty value:
      // the parser keeps the value at load.
      if (cells[c].empty()) continue;
      // Keeps the cells as the user wrote them, for naming the row if it fails much later, when
      // the batch runs.
      row.words += (row.words.empty() ? "" : ", ") + header[c] + "=" + cells[c];
      if (header[c] == "kind") {
        const auto kind = std::find_if(kRowKinds.begin(), kRowKinds.end(),
                                       [&](const RowKindWords& k) { return k.word == cells[c]; });
        if (kind == kRowKinds.end()) {
          problem = where + ": kind '" + cells[c] + "' is not a kind of row; accepted: " + kindList();
          return std::nullopt;
        }
        row.kind = kind->kind;
      } else if (header[c] == kRegulationsColumn) {
        regulations = cells[c];
      } else if (header[c] == kStatusQuoColumn) {
        statusQuo = cells[c];
      } else if (header[c] == kLeversColumn) {
        levers = cells[c];
      } else {
        // The column name becomes an option and the cell its values: species with "pike" gives
        // "--species", "pike".
        args.push_back("--" + header[c]);
        for (const std::string& word : wordsOf(cells[c])) args.push_back(word);
      }
    }
    // This waits until all cells are read, because the kind column may stand after the columns it
    // governs.
    if (const std::optional<std::string> misplaced = misplacedCells(row.kind, regulations, statusQuo, levers)) {
      problem = where + ": " + *misplaced;
      return std::nullopt;
    }
    // A sweep row has nothing to read beyond its settings. The helpers describe only the problem;
    // the file and line are put in front below.
    const bool read = row.kind == RowKind::Regulations ? readRegulations(regulations, statusQuo, row, problem)
                      : row.kind == RowKind::Grid      ? readGrid(regulations, levers, row, problem)
                                                       : true;
    if (!read) {
      problem = where + ": " + problem;
      return std::nullopt;
    }
    // A parser for each row, so that no setting given in one row carries over into the next.
    RowParser parser;
    std::reverse(args.begin(), args.end());  // CLI11 takes the arguments last first
    try {
      parser.app.parse(args);
    } catch (const CLI::ParseError& error) {
      problem = where + ": " + error.what();
      return std::nullopt;
    }
    // crossCheck gets the choice after the given settings have been applied to it, so the two
    // checks must keep this order.
    if (const std::optional<std::string> settingProblem = applyGivenSettings(parser.settings, parser.choice)) {
      problem = where + ": " + *settingProblem;
      return std::nullopt;
    }
    if (const std::optional<std::string> crossProblem = crossCheck(parser.choice)) {
      problem = where + ": " + *crossProblem;
      return std::nullopt;
    }
    row.choice = parser.choice;
    file.rows.push_back(std::move(row));
  }
  // Reached by an empty file, by one of comments alone and by one with a header but no row under
  // it.
  if (file.rows.empty()) {
    problem = path + " holds no rows: give a header line naming the columns (" + acceptedColumns() +
              ") and one line per sweep";
    return std::nullopt;
  }
  return file;
}

// ---- Shares --------------------------------------------------------------------------------------

struct Share {
  // The defaults, share 1 of 1, stand for the whole batch: runBatchFile keeps them when no --shard
  // is given, and mergeShares writes the same into the joined record.
  int index = 1;  // 1..count
  int count = 1;
};

// The rows of a share: share I of N takes rows floor((I-1)R/N) to floor(IR/N) - 1 (0-based).
std::pair<std::size_t, std::size_t> rowsOf(const Share& share, std::size_t rows) {
  // The end of one share is computed exactly as the start of the next, so shares neither overlap
  // nor leave gaps. 10 rows in 3 shares give [0,3), [3,6) and [6,10). With more shares than rows
  // some are empty: 2 rows in 3 shares give [0,0), [0,1) and [1,2). The count must be at least 1.
  const auto from = static_cast<std::size_t>(share.index - 1) * rows / static_cast<std::size_t>(share.count);
  const auto to = static_cast<std::size_t>(share.index) * rows / static_cast<std::size_t>(share.count);
  return {from, to};
}

// Padded to the digits of the row count, so that names sort in row order: of 12 rows, index 0 is
// row01 and index 11 is row12. rows must be the whole batch's count, not the share's, or shares
// would name their directories differently and could not be joined.
std::string rowDirectory(std::size_t row, std::size_t rows) {
  const int width = static_cast<int>(std::to_string(rows).size());
  char name[32];
  std::snprintf(name, sizeof name, "row%0*zu", width, row + 1);
  return name;
}

// mergeShares finds records by this prefix and the .txt extension, so a change here needs one
// there.
std::string recordName(const Share& share) {
  return "batch-share-" + std::to_string(share.index) + "-of-" + std::to_string(share.count) + ".txt";
}

// What a share's record says: the batch file it came from, which share it is and its rows.
struct ShareRecord {
  std::string fingerprint;
  Share share;
  // The rows of the whole batch; those of the share follow from rowsOf.
  std::size_t rows = 0;
  // Where the record lies and its row directories beside it. It is not part of the record's text,
  // so a share's directory can be moved before merging.
  fs::path directory;
};

// readRecord scans this same layout and compares the text exactly, so the two change together.
// Share 2 of 3 over 10 rows reads "rows 4 to 6 of 10", counted from 1 with both ends included; an
// empty share shows an end one below its start.
std::string recordText(const ShareRecord& record) {
  const auto [from, to] = rowsOf(record.share, record.rows);
  std::string text = "fennow batch share\n";
  text += "batch file " + record.fingerprint + "\n";
  text += "share " + std::to_string(record.share.index) + " of " + std::to_string(record.share.count) + "\n";
  text += "rows " + std::to_string(from + 1) + " to " + std::to_string(to) + " of " + std::to_string(record.rows) + "\n";
  return text;
}

// Replaces path with text: written under a temporary name and moved into place, so that the file is
// there only when whole.
std::optional<std::string> writeWhole(const fs::path& path, const std::string& text) {
  // The temporary file lies in the same directory, so the rename stays within one file system. Its
  // leading dot and .tmp ending keep a leftover from being taken for a record by mergeShares.
  const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
  {
    // The inner block closes the stream before the file is renamed. A failed open needs no test of
    // its own: it leaves the stream in a failed state, which the test after flush also catches.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return "cannot write " + temporary.string();
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) return "cannot write " + path.string() + ": " + error.message();
  return std::nullopt;
}

// An evaluation's results as `fennow evaluate --csv` prints them.
std::optional<std::string> writeEvaluation(const fennow_engine* engine, const fs::path& path) {
  if (fennow_engine_evaluation_count(engine) == 0) return "the evaluation has no results";
  std::ostringstream text;
  writeEvaluationCsv(engine, text);
  return writeWhole(path, text.str());
}

// A record is there only when whole.
std::optional<std::string> writeRecord(const fs::path& directory, const ShareRecord& record) {
  return writeWhole(directory / recordName(record.share), recordText(record));
}

std::optional<ShareRecord> readRecord(const fs::path& path, std::string& problem) {
  // A file that cannot be opened gives empty text, which then fails the scan below.
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ShareRecord record;
  record.directory = path.parent_path();
  char fingerprint[17] = {};
  unsigned long long from = 0;
  unsigned long long to = 0;
  unsigned long long rows = 0;
  // All six values must be read. The range tests come before recordText is called, because rowsOf
  // divides by the share count.
  if (std::sscanf(text.c_str(), "fennow batch share\nbatch file %16s\nshare %d of %d\nrows %llu to %llu of %llu\n",
                  fingerprint, &record.share.index, &record.share.count, &from, &to, &rows) != 6 ||
      record.share.count < 1 || record.share.index < 1 || record.share.index > record.share.count) {
    problem = path.string() + " is not the record of a share of a batch";
    return std::nullopt;
  }
  record.fingerprint = fingerprint;
  record.rows = static_cast<std::size_t>(rows);
  // sscanf is lenient about white space and ignores what follows the last number, so the record is
  // written anew from the values read and must match byte for byte. This also checks from and to,
  // which are not used otherwise: "rows 4 to 7 of 10" for share 2 of 3 is refused, as rowsOf gives
  // 4 to 6.
  if (recordText(record) != text) {
    problem = path.string() + " is not the record of a share of a batch";
    return std::nullopt;
  }
  return record;
}

std::optional<Share> parseShare(const std::string& text) {
  int index = 0;
  int count = 0;
  char end = 0;
  // The trailing %c catches leftover text: "2/4" converts two values and passes, "2/4x" converts
  // three and is refused. "0/4" and "5/4" fail the range tests.
  if (std::sscanf(text.c_str(), "%d/%d%c", &index, &count, &end) != 2 || count < 1 || index < 1 || index > count) {
    return std::nullopt;
  }
  return Share{index, count};
}

// ---- Running -------------------------------------------------------------------------------------

struct BatchFree {
  void operator()(fennow_batch* batch) const { fennow_batch_free(batch); }
};

// Adds the row to the batch as the member of its kind, writing into directory; levels grows by the level
// simulations it runs. The member's index, or a negative code.
int32_t addRow(fennow_batch* batch, const BatchRow& row, const fs::path& directory, int& levels) {
  const fennow_settings settings = engineSettings(row.choice, false);
  // A copy, because the row is const while the name pointers must be set to the strings the row
  // holds now.
  std::vector<fennow_regulation> evaluation = row.evaluation;
  for (std::size_t i = 0; i < evaluation.size(); ++i) evaluation[i].name = row.names[i].c_str();
  switch (row.kind) {
    case RowKind::Sweep:
      // levels becomes the total of the progress display, so each kind adds what it will run: a
      // sweep its level simulations, a set one per regulation, a grid one per cell.
      levels += sweepPlan(row.choice.scenarioType).levelSimulations;
      return fennow_batch_add_sweep(batch, &settings, directory.string().c_str());
    case RowKind::Regulations:
      levels += static_cast<int>(evaluation.size());
      return fennow_batch_add_regulations(batch, &settings, evaluation.data(), static_cast<int32_t>(evaluation.size()),
                                          row.statusQuo);
    case RowKind::Grid: {
      std::vector<fennow_lever_values> levers;
      int cells = 1;
      for (std::size_t l = 0; l < row.leverFields.size(); ++l) {
        levers.push_back({row.leverFields[l].c_str(), row.leverValues[l].data(),
                          static_cast<int32_t>(row.leverValues[l].size())});
        // A grid runs every combination of its levers' values: 3 values of one and 4 of another
        // make 12 cells.
        cells *= static_cast<int>(row.leverValues[l].size());
      }
      levels += cells;
      // A null regulation stands for the unregulated lake, so an empty vector's data() is not
      // passed in its place.
      return fennow_batch_add_levers(batch, &settings, evaluation.empty() ? nullptr : evaluation.data(), levers.data(),
                                     static_cast<int32_t>(levers.size()));
    }
  }
  return FENNOW_E_ARGUMENT;
}

int runBatchFile(const BatchOptions& options) {
  std::string problem;
  // Nothing has been created yet, so a refused file leaves no directories behind.
  const std::optional<BatchFile> file = readBatchFile(options.file, problem);
  if (!file) {
    std::cerr << "fennow: " << problem << "\n";
    return kExitUsage;
  }
  Share share;
  // Dereferenced without a test: the validator of --shard has already run parseShare on this text.
  // A caller that fills BatchOptions by other means must do the same.
  if (!options.shard.empty()) share = *parseShare(options.shard);
  const std::size_t total = file->rows.size();
  const auto [from, to] = rowsOf(share, total);

  std::error_code error;
  // A failure is not reported at this point. It shows at the first row's directory, or, for a
  // share without rows, when the record cannot be written.
  fs::create_directories(options.out, error);
  const std::unique_ptr<fennow_batch, BatchFree> batch(fennow_batch_new());
  if (!batch) {
    std::cerr << "fennow: out of memory\n";
    return kExitFailed;
  }
  int levels = 0;
  for (std::size_t r = from; r < to; ++r) {
    const fs::path directory = fs::path(options.out) / rowDirectory(r, total);
    // A directory that already exists is no error, so a batch can be run again into the same
    // place.
    fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory)) {
      std::cerr << "fennow: cannot create the result directory " << directory.string() << ": " << error.message()
                << "\n";
      return kExitFailed;
    }
    const BatchRow& row = file->rows[r];
    // Rows are added in order and none is skipped; the loops after the run take member r - from to
    // be row r.
    if (addRow(batch.get(), row, directory, levels) < 0) {
      std::cerr << "fennow: out of memory\n";
      return kExitFailed;
    }
  }

  const auto start = std::chrono::steady_clock::now();
  Progress progress(levels, stderrIsTerminal());
  // The batch keeps only the address of watch, so watch and progress must live until the run has
  // ended.
  ProgressWatch watch{&progress, start};
  fennow_batch_set_progress(batch.get(), onProgress, &watch);
  fennow_batch_set_notice(batch.get(), printNotice, nullptr);
  int code = FENNOW_OK;
  int interrupted = 0;
  {
    // Interrupts cancel the batch only within this block. The signal is read before the guard is
    // destroyed and decides the messages and the exit status below.
    const CancelOnInterrupt cancelOnInterrupt(batch.get());
    code = fennow_batch_run(batch.get(), options.jobs);
    interrupted = cancelOnInterrupt.signal();
  }
  int32_t done = 0;
  // Asked of the batch rather than taken from levels, because a run that was cancelled or failed
  // may have done fewer.
  fennow_batch_progress(batch.get(), &done, nullptr);
  progress.finish(done, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

  const std::string shareWords = options.shard.empty() ? "" : " (share " + options.shard + ")";
  if (code != FENNOW_OK) {
    // Every member that did not finish, by its row.
    bool named = false;
    for (std::size_t r = from; r < to; ++r) {
      const auto member = static_cast<int32_t>(r - from);
      const int status = fennow_batch_status(batch.get(), member);
      const std::string reason = fennow_batch_member_error(batch.get(), member);
      // After an interrupt the cancelled rows are passed over, as the closing message covers them.
      // A row cancelled for another reason is still named if it has one to give.
      if (status == FENNOW_OK || (status == FENNOW_E_CANCELLED && interrupted != 0) || reason.empty()) continue;
      std::cerr << "fennow: row " << r + 1 << " (line " << file->rows[r].line << ": " << file->rows[r].words
                << ") did not run: " << reason << "\n";
      named = true;
    }
    // With no row to blame, the batch's own message is the only explanation left.
    if (!named && interrupted == 0) std::cerr << "fennow: " << fennow_batch_error(batch.get()) << "\n";
    // A row the library refused before anything ran is a bad batch file.
    if (code == FENNOW_E_SETTING) return kExitUsage;
    std::cerr << "fennow: the batch" << shareWords << " did not run to its end"
              << (interrupted != 0 ? " (" + interruptedWords(interrupted) + ")" : "") << "; the rows that finished have their result files in "
              << options.out << "/, and no record of the share was written\n";
    return interrupted != 0 ? exitStatusAfter(interrupted) : kExitFailed;
  }
  for (std::size_t r = from; r < to; ++r) {
    // A sweep was given its directory when it was added. The other kinds hold their results in the
    // member's engine, so their files are written from there after the run.
    if (file->rows[r].kind == RowKind::Sweep) continue;
    const fs::path path = fs::path(options.out) / rowDirectory(r, total) / std::string(kindWords(file->rows[r].kind).resultFile);
    if (const std::optional<std::string> failed =
            writeEvaluation(fennow_batch_engine(batch.get(), static_cast<int32_t>(r - from)), path)) {
      std::cerr << "fennow: row " << r + 1 << " (line " << file->rows[r].line << "): " << *failed << "\n";
      return kExitFailed;
    }
  }
  // Written last, so that a record stands only for a share whose rows are all done and whose files
  // are written. mergeShares depends on this, as it does not look inside the row directories.
  const ShareRecord record{file->fingerprint, share, total, options.out};
  if (const std::optional<std::string> failed = writeRecord(options.out, record)) {
    std::cerr << "fennow: " << *failed << "\n";
    return kExitFailed;
  }
  std::cerr << "fennow: " << to - from << " of " << total << " rows" << shareWords << " done; result files in "
            << options.out << "/";
  // A share may hold no rows, and then there is no first or last directory to name.
  if (to > from) std::cerr << rowDirectory(from, total) << (to - from > 1 ? " to " + rowDirectory(to - 1, total) : "");
  std::cerr << "\n";
  return 0;
}

// ---- Merging -------------------------------------------------------------------------------------

int mergeShares(const BatchOptions& options) {
  std::vector<ShareRecord> records;
  std::string problem;
  for (const std::string& directory : options.mergeDirectories) {
    std::error_code error;
    std::size_t found = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
      const std::string name = entry.path().filename().string();
      // Other files and the row directories are passed over. One directory may hold the records of
      // several shares, and each is taken.
      if (name.rfind("batch-share-", 0) != 0 || entry.path().extension() != ".txt") continue;
      const std::optional<ShareRecord> record = readRecord(entry.path(), problem);
      if (!record) {
        std::cerr << "fennow: batch merge: " << problem << "\n";
        return kExitFailed;
      }
      records.push_back(*record);
      ++found;
    }
    // Counted for each directory, so a mistyped one is named here instead of showing up later as a
    // missing share.
    if (error || found == 0) {
      std::cerr << "fennow: batch merge: " << directory << " holds no share of a batch"
                << (error ? ": " + error.message() : std::string()) << "\n";
      return kExitFailed;
    }
  }
  // There is a first record, since the option requires a directory and each one without a record
  // has ended the merge above.
  const ShareRecord& first = records.front();
  // Points into records, which must not grow from here on. The map's order by share index makes
  // the copying below follow the order of the rows.
  std::map<int, const ShareRecord*> shares;
  for (const ShareRecord& record : records) {
    // The fingerprint alone is not enough: the same batch file split into 3 and into 4 shares
    // gives ranges that do not fit together.
    if (record.fingerprint != first.fingerprint || record.rows != first.rows ||
        record.share.count != first.share.count) {
      std::cerr << "fennow: batch merge: " << (record.directory / recordName(record.share)).string()
                << " is a share of another batch than " << (first.directory / recordName(first.share)).string()
                << " (batch file, rows or number of shares differ)\n";
      return kExitFailed;
    }
    // emplace leaves the earlier entry in place and returns it, so the message can name both
    // directories.
    const auto [at, added] = shares.emplace(record.share.index, &record);
    if (!added) {
      std::cerr << "fennow: batch merge: share " << record.share.index << " of " << record.share.count
                << " is there twice, in " << at->second->directory.string() << " and " << record.directory.string()
                << "\n";
      return kExitFailed;
    }
  }
  std::string missing;
  // readRecord admits only indices from 1 to the count, so once none of these is missing the
  // shares cover every row exactly once.
  for (int i = 1; i <= first.share.count; ++i) {
    if (shares.count(i) == 0) missing += (missing.empty() ? "" : ", ") + std::to_string(i);
  }
  if (!missing.empty()) {
    std::cerr << "fennow: batch merge: share " << missing << " of " << first.share.count
              << " is missing; give every share's directory\n";
    return kExitFailed;
  }

  const fs::path out = options.mergeOut;
  std::error_code error;
  // Tested after all shares have been checked and before the first copy, so that files of another
  // batch cannot mix with the joined ones.
  if (fs::exists(out) && !fs::is_empty(out, error)) {
    std::cerr << "fennow: batch merge: " << out.string() << " is not empty; give a new or empty directory\n";
    return kExitFailed;
  }
  fs::create_directories(out, error);
  for (const auto& [index, record] : shares) {
    const auto [from, to] = rowsOf(record->share, record->rows);
    for (std::size_t r = from; r < to; ++r) {
      const std::string name = rowDirectory(r, record->rows);
      // Without an overwrite option, copying onto an existing file is an error. The output starts
      // empty and the shares' rows do not overlap, so a clash means that something else is writing
      // there.
      fs::copy(record->directory / name, out / name, fs::copy_options::recursive, error);
      if (error) {
        std::cerr << "fennow: batch merge: cannot copy " << (record->directory / name).string() << ": "
                  << error.message() << "\n";
        return kExitFailed;
      }
    }
  }
  // The same record as an unsplit run of the batch file writes, "share 1 of 1". It comes after the
  // last copy, so a merge that broke off leaves no record.
  const ShareRecord whole{first.fingerprint, Share{1, 1}, first.rows, out};
  if (const std::optional<std::string> failed = writeRecord(out, whole)) {
    std::cerr << "fennow: batch merge: " << *failed << "\n";
    return kExitFailed;
  }
  std::cerr << "fennow: " << first.share.count << " shares of " << first.rows << " rows merged into "
            << out.string() << "/\n";
  return 0;
}

}  // namespace

// The options and the callback below hold references to options, which must therefore outlive the
// parsing of app.
CLI::App* addBatchCommands(CLI::App& app, BatchOptions& options) {
  CLI::App* batch = app.add_subcommand(
      "batch", "run many sweeps, regulation sets or grids from a batch file, one a row, on every core; each row "
               "writes its result files into a directory of its own (DIR/row1, ...)");
  // Not marked as required, because `batch merge` takes no FILE; the callback at the end asks for
  // it when merge was not given.
  batch->add_option("file", options.file,
                    "the batch file: comma-separated (a cell in double quotes may hold commas), a header line "
                    "naming the columns (the long names of the settings of `fennow run`, e.g. "
                    "species,licences,scenario-type,class-mix; kind: sweep, regulations or grid; regulations: "
                    "\"name: field=value, ...\" separated by ';'; status-quo: a regulation's name), then one line "
                    "per row; empty cells keep the value at load, '#' starts a comment line. kind grid: levers "
                    "\"field=values\" (one or two, separated by ';'), regulations: at most the one they change. "
                    "A regulations row writes regulations.csv as `fennow evaluate --csv` prints it, a grid row "
                    "grid.csv as `fennow grid --lever ... --csv` does")
      ->check(CLI::Validator(CLI::ExistingFile).description(""))
      ->type_name("FILE");
  batch->add_option("-o,--out", options.out, "the directory the rows' directories go into")
      ->capture_default_str()
      ->type_name("DIR");
  batch->add_option("--shard", options.shard,
                    "run only the I-th of N equal shares of the rows (e.g. one job of a job array), with a "
                    "record of the share for `fennow batch merge`")
      ->check(CLI::Validator(
          [](std::string& text) {
            return parseShare(text) ? std::string() : "'" + text + "' is not a share; give I/N with 1 <= I <= N";
          },
          "I/N"))
      ->type_name("I/N");
  batch->add_option("-j,--jobs", options.jobs, "threads to run the sweeps on; the result files are the same for any number")
      ->check(settingValidator("threads"))
      ->type_name("N")
      ->default_str("every core");

  // The pointer is kept in options so that batchCommand can ask after parsing whether merge was
  // given.
  options.merge = batch->add_subcommand(
      "merge", "check that every share of a batch is there exactly once and join them into one directory, "
               "the same as one run of the whole batch file gives");
  options.merge->add_option("dirs", options.mergeDirectories, "the directories the shares were written into")
      ->required()
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR...");
  options.merge->add_option("-o,--out", options.mergeOut, "a new or empty directory for the joined batch")
      ->required()
      ->type_name("DIR");
  batch->require_subcommand(0, 1);
  // Runs once the arguments have been parsed, when it is known whether merge was among them.
  // Throwing a ValidationError makes a missing FILE an ordinary usage error of CLI11.
  batch->callback([&options] {
    if (!options.merge->parsed() && options.file.empty()) {
      throw CLI::ValidationError("batch: give the batch FILE, or `merge DIR... --out DIR`");
    }
  });
  return batch;
}

int batchCommand(const BatchOptions& options) {
  // merge stays null if addBatchCommands has not set it, hence the test before parsed().
  if (options.merge != nullptr && options.merge->parsed()) return mergeShares(options);
  return runBatchFile(options);
}

}  // namespace fennow_cli
