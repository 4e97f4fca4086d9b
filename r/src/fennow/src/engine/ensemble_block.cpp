/*
 * Writes an ensemble's draws as a CSV text and joins several such texts back into one ensemble, so
 * that ranges of draws run separately can be put together. blockText lays out the records in a
 * fixed order, and BlockReader takes the records split by readRecords in that same order, so a
 * change to one side needs the same change to the other. joinBlocks then checks that the blocks
 * agree on everything but their draws, sorts them by first draw and demands a range without gaps
 * or overlaps. Numbers pass through numberText and readNumber, which keep a double's exact bits,
 * because blocks are compared bit for bit.
 */
#include "engine/ensemble_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace fennow {
namespace {

// The reader compares the whole first record with these two cells, so changing either one makes
// blocks written before unreadable.
constexpr std::string_view kMagic = "fennow ensemble block";
constexpr std::string_view kFormat = "1";

constexpr uint64_t kSignBit = uint64_t{1} << 63;
const uint64_t kQuietNan = std::bit_cast<uint64_t>(std::numeric_limits<double>::quiet_NaN());

// The shortest text that reads back as the same double; a NaN other than the quiet one (of either
// sign) by its bits, so that every value comes back bit for bit.
std::string numberText(double value) {
  if (std::isnan(value)) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    if ((bits & ~kSignBit) == kQuietNan) return (bits & kSignBit) != 0 ? "-nan" : "nan";
    // A 64-bit pattern has at most 16 hexadecimal digits, so this is room enough. to_chars writes
    // no terminator, which is why the string is built from the range up to its end pointer.
    char hex[17];
    const auto end = std::to_chars(hex, hex + sizeof hex, bits, 16).ptr;
    return "nan:" + std::string(hex, end);
  }
  char text[32];
  // Without a precision argument to_chars gives the shortest text that round-trips: 0.1 becomes
  // "0.1", not a string of 17 digits. An infinity becomes "inf", which from_chars reads back.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::vector<std::string> numbersText(const std::vector<double>& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (double value : values) out.push_back(numberText(value));
  return out;
}

// Inverse of numberText. The whole text has to be used up, so "1.5x", " 1.5" and an empty cell are
// refused instead of being read in part.
bool readNumber(std::string_view text, double& value) {
  if (text == "nan" || text == "-nan") {
    value = std::bit_cast<double>(kQuietNan | (text[0] == '-' ? kSignBit : 0));
    return true;
  }
  if (text.starts_with("nan:")) {
    uint64_t bits = 0;
    const auto [end, error] = std::from_chars(text.data() + 4, text.data() + text.size(), bits, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.size() == 4) return false;
    value = std::bit_cast<double>(bits);
    // Bits that are not a NaN, as in "nan:0", are refused: numberText uses this form for NaNs
    // alone.
    return std::isnan(value);
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The range of Integer is checked by from_chars: "3000000000" fails for an int32_t, and a minus
// sign fails for an unsigned type. As in readNumber, leftover characters are a failure.
template <typename Integer>
bool readWhole(std::string_view text, Integer& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b is written as "a""b". readRecords undoes exactly this.
std::string cell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// The key is written as it stands, without quoting, so it must not hold a comma, a quote or a line
// break. With no cells the record is the key alone on its line.
void addRecord(std::string& out, std::string_view key, const std::vector<std::string>& cells) {
  out += key;
  for (const std::string& c : cells) out += "," + cell(c);
  out += "\n";
}

std::string_view distributionName(Distribution kind) {
  switch (kind) {
    case Distribution::Uniform: return "uniform";
    case Distribution::Normal: return "normal";
    case Distribution::Lognormal: return "lognormal";
  }
  return "uniform";
}

// One record of a block: its cells and the line it starts on.
struct Record {
  std::size_t line = 0;
  std::vector<std::string> cells;
};

// The records of a CSV text (quoted cells may hold commas, quotes and line breaks); false when a
// quote is not closed.
bool readRecords(std::string_view text, std::vector<Record>& records) {
  // Counts physical lines from 1 for the messages; it runs ahead of the number of records when a
  // quoted cell spans several lines.
  std::size_t line = 1;
  std::size_t at = 0;
  // Each pass reads one record. A blank line becomes a record with one empty cell, while the line
  // break that ends the text adds no further record.
  while (at < text.size()) {
    Record record;
    record.line = line;
    std::string current;
    bool done = false;
    while (!done) {
      // A quote opens a quoted cell only as the cell's first character; further on it is kept as
      // an ordinary character.
      if (at < text.size() && text[at] == '"') {
        ++at;
        for (;;) {
          if (at >= text.size()) return false;
          if (text[at] == '"') {
            // Two quotes in a row inside a quoted cell stand for one quote; a single one closes
            // the cell.
            if (at + 1 < text.size() && text[at + 1] == '"') {
              current += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          if (text[at] == '\n') ++line;
          current += text[at++];
        }
      }
      while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') current += text[at++];
      record.cells.push_back(std::move(current));
      current.clear();
      // After a comma there is another cell even at the very end of the text, so "a," gives two
      // cells, the second one empty.
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      // A carriage return with a line feed counts as one line end, so a block whose line ends were
      // converted on the way still reads the same and keeps its line numbers.
      if (at < text.size() && text[at] == '\r') ++at;
      if (at < text.size() && text[at] == '\n') ++at;
      ++line;
      done = true;
    }
    records.push_back(std::move(record));
  }
  return true;
}

// A block read back.
struct Block {
  std::string origin;
  uint64_t seed = 0;
  int32_t statusQuo = -1;
  std::vector<std::string> names;
  std::vector<std::string> fieldNames;
  std::vector<std::string> columnLabels;
  // One value per regulation and column, regulation by regulation: column c of regulation r is at
  // r * columns + c. The values of each draw are laid out in the same way.
  std::vector<double> central;
  int32_t scenarioType = -1;  // a sweep's; -1 for regulations
  std::vector<SweepRow> sweepRows;
  // At -1 no trajectory is kept, and the block then has neither trajectory labels nor a trajectory
  // record after each draw.
  int32_t trajectoryRow = -1;
  std::vector<std::string> trajectoryLabels;
  std::vector<double> centralTrajectory;
  int32_t firstDraw = 1;
  std::vector<EnsembleDraw> draws;
};

// Reads the records of a block in the order blockText writes them.
class BlockReader {
 public:
  explicit BlockReader(const std::vector<Record>& records) : records_(records) {}

  // Returns a sentence on the first thing that does not fit, or nothing when the block was read to
  // its end. After a problem the block is only partly filled and is not to be used.
  std::optional<std::string> read(Block& block) {
    if (records_.empty() || records_[0].cells != std::vector<std::string>{std::string(kMagic), std::string(kFormat)}) {
      return std::string("it is not a block of ensemble draws (its first line is not '") + std::string(kMagic) + "," +
             std::string(kFormat) + "')";
    }
    // From here on next_ is the one position in the records. Optional parts are recognised by
    // looking at the key before taking the record, required ones go through expect.
    next_ = 1;
    const Record* seed = expect("seed", 1);
    if (seed == nullptr) return problem_;
    if (!readWhole(seed->cells[1], block.seed)) return at(*seed, "the seed is not a whole number");
    // The origin is put together again with addRecord rather than cut from the text, so other line
    // ends or needless quotes in a file do not make two equal origins differ. The field and
    // recruitment records that follow are carried over without being interpreted.
    block.origin += joined(*seed);
    while (next_ < records_.size() && (key() == "field" || key() == "recruitment")) block.origin += joined(records_[next_++]);
    const Record* statusQuo = expect("status_quo", 1);
    if (statusQuo == nullptr) return problem_;
    if (!readWhole(statusQuo->cells[1], block.statusQuo)) return at(*statusQuo, "the status quo is not a whole number");
    while (next_ < records_.size() && key() == "regulation") {
      const Record& r = records_[next_++];
      if (r.cells.size() != 2) return at(r, "a regulation line holds one name");
      block.names.push_back(r.cells[1]);
    }
    // The number of names fixes how many sweep rows and central rows must follow and how long each
    // draw is, so it has to be known and above zero first.
    if (block.names.empty()) return "it names no regulation";
    if (next_ < records_.size() && key() == "sweep") {
      const Record& sweep = records_[next_++];
      if (sweep.cells.size() != 2 || !readWhole(sweep.cells[1], block.scenarioType) || block.scenarioType < 0) {
        return at(sweep, "the scenario type is not a whole number 0 or more");
      }
      // A sweep has exactly one row for each regulation name, numbered from 0 in the same order.
      for (std::size_t r = 0; r < block.names.size(); ++r) {
        const Record* row = expect("row", 5 + kSettingsColumnCount);
        if (row == nullptr) return problem_;
        SweepRow& out = block.sweepRows.emplace_back();
        std::size_t index = 0;
        // The cells are the key, the row number, scenario, repetition and level, then the settings
        // and last the axis value: 6 more than there are settings. expect only sets a lower bound,
        // so the exact count is tested here.
        if (row->cells.size() != 6 + kSettingsColumnCount || !readWhole(row->cells[1], index) || index != r ||
            !readWhole(row->cells[2], out.scenario) || !readWhole(row->cells[3], out.repetition) ||
            !readWhole(row->cells[4], out.level)) {
          return at(*row, "expected the sweep row " + std::to_string(r));
        }
        std::vector<double> values;
        if (auto problem = numbers(*row, 5, row->cells.size(), values)) return problem;
        // The numbers read are the settings followed by one more, the axis value, so the copy
        // stops short of the last.
        std::copy(values.begin(), values.begin() + kSettingsColumnCount, out.settings.begin());
        out.axisValue = values.back();
      }
    }
    const Record* fields = expect("fields", 0);
    if (fields == nullptr) return problem_;
    // The first cell is the key. An ensemble without uncertain fields has no cells after it, which
    // is accepted here, whereas at least one column label is required below.
    block.fieldNames.assign(fields->cells.begin() + 1, fields->cells.end());
    const Record* columns = expect("columns", 1);
    if (columns == nullptr) return problem_;
    block.columnLabels.assign(columns->cells.begin() + 1, columns->cells.end());
    const std::size_t width = block.columnLabels.size();
    const std::size_t regulations = block.names.size();
    for (std::size_t r = 0; r < regulations; ++r) {
      const Record* central = expect("central", 1 + width);
      if (central == nullptr) return problem_;
      std::size_t row = 0;
      if (!readWhole(central->cells[1], row) || row != r) return at(*central, "expected the central row " + std::to_string(r));
      // numbers appends, so reading the rows in order builds the whole central table row after
      // row.
      if (auto problem = numbers(*central, 2, central->cells.size(), block.central)) return problem;
    }
    if (next_ < records_.size() && key() == "trajectory") {
      const Record& trajectory = records_[next_++];
      // The key, the row and at least one label make three cells.
      if (trajectory.cells.size() < 3 || !readWhole(trajectory.cells[1], block.trajectoryRow) ||
          block.trajectoryRow < 0 || static_cast<std::size_t>(block.trajectoryRow) >= regulations) {
        return at(trajectory, "the kept trajectory's row is not one of the rows");
      }
      block.trajectoryLabels.assign(trajectory.cells.begin() + 2, trajectory.cells.end());
      const Record* central = expect("central_trajectory", 0);
      if (central == nullptr) return problem_;
      if (auto problem = numbers(*central, 1, central->cells.size(), block.centralTrajectory)) return problem;
    }
    const Record* first = expect("first_draw", 1);
    if (first == nullptr) return problem_;
    if (!readWhole(first->cells[1], block.firstDraw) || block.firstDraw < 1) {
      return at(*first, "the first draw is not a whole number 1 or more");
    }
    const Record* count = expect("draws", 1);
    if (count == nullptr) return problem_;
    int32_t draws = 0;
    // The test for fewer than 1 draw has to come before firstDrawProblem, whose arithmetic would
    // overflow for a count of 0.
    if (!readWhole(count->cells[1], draws) || draws < 1 || firstDrawProblem(block.firstDraw, draws)) {
      return at(*count, "the number of draws is not a whole number 1 or more within the draw numbers");
    }
    const std::size_t fieldCount = block.fieldNames.size();
    for (int32_t d = 0; d < draws; ++d) {
      if (next_ >= records_.size() || key() != "draw") {
        return "it ends after " + std::to_string(d) + " of its " + std::to_string(draws) + " draws";
      }
      const Record& r = records_[next_++];
      // A draw line has the key, its number, its problem and the field values, then either all
      // outcome values or none. With 2 fields, 3 regulations and 4 columns that is 5 cells for a
      // draw that gave no values and 5 + 12 = 17 for one that did.
      const std::size_t without = 3 + fieldCount;
      if (r.cells.size() != without && r.cells.size() != without + regulations * width) {
        return at(r, "a draw line has " + std::to_string(r.cells.size()) + " cells, expected " + std::to_string(without) +
                         " or " + std::to_string(without + regulations * width));
      }
      int64_t number = 0;
      // Draws must come in order without gaps, as only the first number is kept and the others
      // follow from a draw's position. The sum is taken in 64 bits.
      if (!readWhole(r.cells[1], number) || number != static_cast<int64_t>(block.firstDraw) + d) {
        return at(r, "expected draw " + std::to_string(static_cast<int64_t>(block.firstDraw) + d));
      }
      EnsembleDraw draw;
      draw.problem = r.cells[2];
      if (auto problem = numbers(r, 3, without, draw.fieldValues)) return problem;
      if (auto problem = numbers(r, without, r.cells.size(), draw.values)) return problem;
      // The reverse is allowed: a draw may hold values and a problem too, as checkFinite leaves it
      // when a result is not finite.
      if (draw.values.empty() && draw.problem.empty()) return at(r, "a draw without values must say why");
      // When a trajectory is kept, each draw has this record, even a failed one, for which it is
      // the key alone.
      if (block.trajectoryRow >= 0) {
        const Record* trajectory = expect("draw_trajectory", 0);
        if (trajectory == nullptr) return problem_;
        if (auto problem = numbers(*trajectory, 1, trajectory->cells.size(), draw.trajectory)) return problem;
      }
      block.draws.push_back(std::move(draw));
    }
    // The closing record shows that the text was not cut off after a complete draw, and nothing
    // may follow it.
    if (expect("end", 0) == nullptr) return problem_;
    if (next_ != records_.size()) return at(records_[next_], "there is more after the end");
    return std::nullopt;
  }

 private:
  // The caller has to make sure that next_ is still inside the records.
  std::string_view key() const {
    return records_[next_].cells.empty() ? std::string_view() : std::string_view(records_[next_].cells[0]);
  }

  static std::string at(const Record& record, const std::string& sentence) {
    return "line " + std::to_string(record.line) + ": " + sentence;
  }

  static std::string joined(const Record& record) {
    std::string out;
    addRecord(out, record.cells[0], std::vector<std::string>(record.cells.begin() + 1, record.cells.end()));
    return out;
  }

  // The next record when it has this key and at least `cells` cells after it; nullptr with problem_.
  const Record* expect(std::string_view name, std::size_t cells) {
    if (next_ >= records_.size()) {
      problem_ = "it ends before its '" + std::string(name) + "' line (cut short?)";
      return nullptr;
    }
    const Record& record = records_[next_];
    if (key() != name || record.cells.size() < cells + 1) {
      problem_ = at(record, "expected a '" + std::string(name) + "' line");
      return nullptr;
    }
    // The position moves on only when the record fits. The pointer returned goes into records_,
    // which is not changed while reading, so it stays valid as later records are taken.
    ++next_;
    return &record;
  }

  // Appends cells from `from` up to but not including `to`; an empty range adds nothing and is no
  // problem, which is how a draw without values passes.
  static std::optional<std::string> numbers(const Record& record, std::size_t from, std::size_t to,
                                            std::vector<double>& out) {
    for (std::size_t c = from; c < to; ++c) {
      double value = 0.0;
      if (!readNumber(record.cells[c], value)) return at(record, "'" + record.cells[c] + "' is not a number");
      out.push_back(value);
    }
    return std::nullopt;
  }

  // Held by reference: the records must outlive the reader.
  const std::vector<Record>& records_;
  std::size_t next_ = 0;
  std::string problem_;
};

// Compares bits instead of values, so that a NaN equals the same NaN and two blocks with missing
// results still match; 0 and -0 count as different. The test for empty keeps memcmp from being
// given the null pointer an empty vector may have.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameRows(const std::vector<SweepRow>& a, const std::vector<SweepRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].scenario != b[r].scenario || a[r].repetition != b[r].repetition || a[r].level != b[r].level ||
        std::memcmp(a[r].settings.data(), b[r].settings.data(), sizeof a[r].settings) != 0 ||
        std::memcmp(&a[r].axisValue, &b[r].axisValue, sizeof(double)) != 0) {
      return false;
    }
  }
  return true;
}

// What differs between two blocks that makes them parts of different ensembles; nothing when both are
// of one.
std::optional<std::string> difference(const Block& a, const Block& b) {
  // The seed is part of the origin too, but testing it first gives a message with both numbers.
  // First draw and draws are left out, as these are what may differ between parts.
  if (a.seed != b.seed) return "its seed is " + std::to_string(b.seed) + ", not " + std::to_string(a.seed);
  if (a.origin != b.origin) return std::string("its uncertainty differs");
  if (a.names != b.names || a.statusQuo != b.statusQuo) return std::string("its regulations differ");
  if (a.fieldNames != b.fieldNames || a.columnLabels != b.columnLabels) return std::string("its columns differ");
  if (!sameBits(a.central, b.central) || !sameRows(a.sweepRows, b.sweepRows) || a.scenarioType != b.scenarioType) {
    return std::string("its run without uncertainty differs (other settings)");
  }
  if (a.trajectoryRow != b.trajectoryRow || a.trajectoryLabels != b.trajectoryLabels ||
      !sameBits(a.centralTrajectory, b.centralTrajectory)) {
    return std::string("it keeps another trajectory");
  }
  return std::nullopt;
}

// Both ends are included: first 5 and count 3 give "draws 5 to 7".
std::string drawRange(int64_t first, int64_t count) {
  if (count == 1) return "draw " + std::to_string(first);
  return "draws " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

}  // namespace

// Gives the records that tell which random draws an ensemble is made of: the seed, one line for
// each uncertain field, and the recruitment when it varies. blockText puts this text into the
// block as it is and BlockReader rebuilds it, so its records have to keep the keys and the order
// that read expects.
std::string ensembleOrigin(uint64_t seed, const Uncertainty& uncertainty) {
  std::string out;
  addRecord(out, "seed", {std::to_string(seed)});
  for (const UncertainField& field : uncertainty.fields) {
    const FieldDistribution& d = field.distribution;
    addRecord(out, "field", {uncertainFieldName(field), std::string(distributionName(d.kind)), numberText(d.mean),
                             numberText(d.cv), numberText(d.lower), numberText(d.upper)});
  }
  if (uncertainty.recruitmentSd != 0.0) {
    addRecord(out, "recruitment",
              {numberText(uncertainty.recruitmentSd), numberText(uncertainty.recruitmentAutocorrelation)});
  }
  return out;
}

// The counterpart of BlockReader::read, record for record. The reader takes the number of rows
// from the regulation lines, so names, rowNames and, for a sweep, sweepRows must have the same
// length, or the block cannot be read back.
std::string blockText(const EnsembleResults& results) {
  const Ensemble& e = results.ensemble;
  const std::size_t columns = e.columnLabels.size();
  std::string out;
  addRecord(out, kMagic, {std::string(kFormat)});
  out += results.origin;
  addRecord(out, "status_quo", {std::to_string(results.statusQuo)});
  for (const std::string& name : results.names) addRecord(out, "regulation", {name});
  std::vector<std::string> cells;
  if (results.scenarioType >= 0) {
    addRecord(out, "sweep", {std::to_string(results.scenarioType)});
    for (std::size_t r = 0; r < e.sweepRows.size(); ++r) {
      const SweepRow& row = e.sweepRows[r];
      cells = {std::to_string(r), std::to_string(row.scenario), std::to_string(row.repetition), std::to_string(row.level)};
      for (double value : row.settings) cells.push_back(numberText(value));
      cells.push_back(numberText(row.axisValue));
      addRecord(out, "row", cells);
    }
  }
  addRecord(out, "fields", e.fieldNames);
  addRecord(out, "columns", e.columnLabels);
  for (std::size_t r = 0; r < e.rowNames.size(); ++r) {
    cells = {std::to_string(r)};
    for (std::size_t c = 0; c < columns; ++c) cells.push_back(numberText(e.central[r * columns + c]));
    addRecord(out, "central", cells);
  }
  const bool trajectory = e.trajectoryRow >= 0;
  if (trajectory) {
    cells = {std::to_string(e.trajectoryRow)};
    cells.insert(cells.end(), e.trajectoryLabels.begin(), e.trajectoryLabels.end());
    addRecord(out, "trajectory", cells);
    addRecord(out, "central_trajectory", numbersText(e.centralTrajectory));
  }
  addRecord(out, "first_draw", {std::to_string(e.firstDraw)});
  addRecord(out, "draws", {std::to_string(e.draws.size())});
  for (std::size_t d = 0; d < e.draws.size(); ++d) {
    const EnsembleDraw& draw = e.draws[d];
    cells = {std::to_string(static_cast<int64_t>(e.firstDraw) + static_cast<int64_t>(d)), draw.problem};
    // A draw that failed may have fewer field values than there are fields. The rest is filled
    // with NaN so that the cell count stays the one the reader requires.
    for (std::size_t f = 0; f < e.fieldNames.size(); ++f) {
      cells.push_back(numberText(f < draw.fieldValues.size() ? draw.fieldValues[f] : std::nan("")));
    }
    for (double value : draw.values) cells.push_back(numberText(value));
    addRecord(out, "draw", cells);
    if (trajectory) addRecord(out, "draw_trajectory", numbersText(draw.trajectory));
  }
  addRecord(out, "end", {});
  return out;
}

// Returns a sentence when the blocks do not make one complete ensemble, or nothing on success.
// names runs parallel to texts and serves the messages; results is written only once all checks
// have passed.
std::optional<std::string> joinBlocks(const std::vector<std::string_view>& texts, const std::vector<std::string>& names,
                                      const BlockExpectation& expected, EnsembleResults& results) {
  if (texts.empty()) return std::string("there is no block to join");
  std::vector<Block> blocks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& name = names[i];
    std::vector<Record> records;
    if (!readRecords(texts[i], records)) return name + ": a quoted cell is not closed (cut short?)";
    if (auto problem = BlockReader(records).read(blocks[i])) return name + ": " + *problem;
    // Comparing each block with the first is enough, since all those equal to it are equal to each
    // other.
    if (i > 0) {
      if (auto problem = difference(blocks[0], blocks[i])) {
        return name + " is not of the ensemble of " + names[0] + ": " + *problem;
      }
    }
  }
  // Sorts indexes rather than the blocks, so that an index still fits both blocks and names. The
  // blocks may be given in any order.
  std::vector<std::size_t> order(blocks.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return blocks[a].firstDraw < blocks[b].firstDraw; });
  // next is the draw number the following block has to start with. Blocks of draws 1 to 100 and
  // 101 to 200 move it from 1 to 101 to 201. A second block starting at 90 would overlap, and one
  // starting at 111 would leave draws 101 to 110 missing.
  int64_t next = blocks[order[0]].firstDraw;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Block& block = blocks[order[k]];
    // This cannot hold for the first block, whose first draw is next itself, so order[k - 1]
    // exists. By the sorting, the draw named does lie in the block before.
    if (block.firstDraw < next) {
      return names[order[k - 1]] + " and " + names[order[k]] + " both hold draw " + std::to_string(block.firstDraw);
    }
    if (block.firstDraw > next) {
      const int64_t missing = block.firstDraw - next;
      return drawRange(next, missing) + (missing == 1 ? " is" : " are") + " in none of the blocks";
    }
    next += static_cast<int64_t>(block.draws.size());
  }
  const int64_t first = blocks[order[0]].firstDraw;
  const int64_t total = next - first;
  if (expected.seed && *expected.seed != blocks[0].seed) {
    return "the blocks are of seed " + std::to_string(blocks[0].seed) + ", expected " + std::to_string(*expected.seed);
  }
  // An expected first draw or count of 0 or less means that the caller has no expectation, and
  // what the blocks hold is taken.
  const int64_t wantFirst = expected.firstDraw > 0 ? expected.firstDraw : first;
  const int64_t wantDraws = expected.draws > 0 ? expected.draws : total;
  if (wantFirst != first || wantDraws != total) {
    std::string sentence = "the blocks hold " + drawRange(first, total) + ", expected " + drawRange(wantFirst, wantDraws);
    // With draws 1 to 200 held and 1 to 300 expected, the sentence ends with "(draws 201 to 300
    // missing)".
    if (wantFirst + wantDraws > next && first <= wantFirst) {
      sentence += " (" + drawRange(next, wantFirst + wantDraws - next) + " missing)";
    }
    return sentence;
  }

  results = EnsembleResults{};
  Block& head = blocks[order[0]];
  Ensemble& e = results.ensemble;
  e.fieldNames = head.fieldNames;
  e.columnLabels = head.columnLabels;
  e.rowNames = head.names;
  e.central = head.central;
  e.sweepRows = head.sweepRows;
  e.trajectoryRow = head.trajectoryRow;
  e.trajectoryLabels = head.trajectoryLabels;
  e.centralTrajectory = head.centralTrajectory;
  e.firstDraw = head.firstDraw;
  e.draws.reserve(static_cast<std::size_t>(total));
  // Going through the blocks in sorted order makes the draw at position d the one numbered
  // firstDraw + d. The draws are moved, not copied, so the blocks are of no use for them
  // afterwards.
  for (std::size_t k : order) {
    for (EnsembleDraw& draw : blocks[k].draws) e.draws.push_back(std::move(draw));
  }
  results.names = head.names;
  results.statusQuo = head.statusQuo;
  results.scenarioType = head.scenarioType;
  results.origin = head.origin;
  return std::nullopt;
}

}  // namespace fennow
