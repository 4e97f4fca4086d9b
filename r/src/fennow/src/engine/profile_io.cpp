/*
 * Writes a species profile as JSON or CSV text and reads either form back. Writing walks the field
 * table in order, so both forms follow its sequence and sections. Reading checks the size, tells
 * the form by its first visible character and turns the text into a flat list of entries; one
 * shared step then applies those entries to a blank or built-in profile. The first problem stops
 * the reading: the caller gets nothing back and a sentence in problem. Accepted ranges are not
 * enforced here, so a profile that reads well can still fail the checks.
 */
#include "engine/profile_io.h"
#include "engine/uncertainty.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/catalogue.h"
#include "engine/profile_fields.h"

namespace fennow {

namespace {

// ---- Writing -----------------------------------------------------------------------------------

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    // Unsigned, because a signed char would make the bytes of a multi-byte UTF-8 character
    // negative and so below 0x20. As it is, they pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string fieldValueText(const ProfileField& field, const SpeciesProfile& profile) {
  return profileNumberText(field.get(profile));
}

// JSON reads "-0" as the integer 0: negative zero keeps its sign as "-0.0".
std::string jsonNumberText(const ProfileField& field, const SpeciesProfile& profile) {
  // The comparison with 0.0 holds for both zeros; signbit tells them apart.
  const double value = field.get(profile);
  return value == 0.0 && std::signbit(value) ? std::string("-0.0") : profileNumberText(value);
}

// A preference name that matches no built-in record means the 36 coefficients are the profile's
// own. Both writers use this to choose between writing the record's name and writing the
// coefficients.
bool ownPreference(const SpeciesProfile& profile) { return !preferenceIndexForName(profile.preferenceName); }

// Quotes a text only when it holds a comma, a quote or a line break, and doubles the quotes
// inside, so 5" net becomes "5"" net". csvFields undoes this.
std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

void appendCsvRow(std::string& out, std::string_view section, std::string_view field, std::string_view value,
                  std::string_view unit, std::string_view meaning) {
  out += csvField(section) + ',' + csvField(field) + ',' + csvField(value) + ',' + csvField(unit) + ',' +
         csvField(meaning) + '\n';
}

// ---- The entries both readers produce ------------------------------------------------------------

struct Entry {
  // What the file held, not what the field wants: CSV entries keep the default Text, and
  // profileFromEntries converts them once it knows the field's kind.
  enum class Type { Number, Boolean, Text };
  std::string section;  // "" for format, name and based_on
  std::string key;
  Type type = Type::Text;
  bool csv = false;     // a CSV value: a text that may stand for a number or a flag
  // Kept for numbers and flags too, so that a problem can quote the value as it was written.
  std::string text;     // the text, or the number as written in the file
  double number = 0.0;
  std::string where;    // " (line 12)" for a CSV row
};

// Also the identity used to find duplicates: the same key in two sections counts as two names here
// and is refused later for the wrong section.
std::string entryName(const Entry& e) { return e.section.empty() ? e.key : e.section + "." + e.key; }

// A number that fills the whole text, as from_chars reads it (locale-free and correctly rounded).
std::optional<double> numberOf(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars does not take a leading plus sign, which a hand-written table may hold.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be reached, so "12 cm" is refused rather than read as 12. Texts such as "inf" and
  // "nan" do pass here; setProfileField refuses them as not finite.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string builtinNames() {
  std::string names;
  for (const SpeciesBiology& species : kSpeciesTable) names += (names.empty() ? "" : ", ") + std::string(species.name);
  return names;
}

std::string preferenceNames() {
  std::string names;
  for (const SpeciesPreference& record : kSpeciesPreferences) {
    names += (names.empty() ? "" : ", ") + std::string(record.name);
  }
  return names;
}

// Folds A to Z only and leaves other bytes as they are, so the comparison does not depend on the
// locale.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether the bytes are UTF-8 (what JSON holds): no stray continuation bytes, overlong forms,
// surrogates or code points above U+10FFFF.
bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one. A
    // continuation byte such as 0x80 matches no pattern and gives -1.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xe ? 2 : (b >> 3) == 0x1e ? 3 : -1;
    // Also refuses a character cut off by the end of the text, before the loop below reads its
    // remaining bytes.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
    // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three further
    // bytes. For C3 A9 that is 3, and the loop makes it 3 x 64 + 41 = 233, the letter é.
    uint32_t code = extra == 0 ? b : b & (0x3fu >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c >> 6) != 0x2) return false;
      code = (code << 6) | (c & 0x3fu);
    }
    constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // A value below the smallest for its length is an overlong form: C0 80 decodes to 0, but two
    // bytes must hold at least 0x80.
    if (code < kSmallest[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Returns the sentence for an unusable name, or nothing. The limit counts bytes, not characters,
// so accented letters use up more of it.
std::optional<std::string> nameProblem(std::string_view what, std::string_view name) {
  if (!validUtf8(name)) return std::string(what) + " is not UTF-8 text, accepted UTF-8";
  if (name.size() > kProfileMaxNameBytes) {
    return std::string(what) + " has " + std::to_string(name.size()) + " bytes, accepted at most " +
           std::to_string(kProfileMaxNameBytes);
  }
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::string(what) + " holds a control character, accepted printable text";
    }
  }
  return std::nullopt;
}

// The profile the entries describe: format, based_on and name first, then every field, then the
// preference record. The first problem ends the reading.
std::optional<SpeciesProfile> profileFromEntries(const std::vector<Entry>& entries, std::string& problem) {
  const Entry* format = nullptr;
  const Entry* name = nullptr;
  const Entry* basedOn = nullptr;
  std::set<std::string> seen;
  for (const Entry& e : entries) {
    // Works for JSON as well, because the event parser reports a repeated key each time it occurs
    // instead of keeping one of the values.
    if (!seen.insert(entryName(e)).second) {
      problem = entryName(e) + " is given twice" + e.where;
      return std::nullopt;
    }
    if (!e.section.empty()) continue;
    // Points into the entries themselves, which stay unchanged for the whole function.
    const Entry** slot = e.key == "format" ? &format : e.key == "name" ? &name : e.key == "based_on" ? &basedOn : nullptr;
    if (slot == nullptr) {
      problem = "'" + e.key + "' is not a key of a profile" + e.where + ", accepted format, name, based_on, biology, "
                "stocking and angling";
      if (const std::string near = nearestProfileKey(e.key); !near.empty()) {
        problem += "; did you mean '" + near + "' (in " + std::string(findProfileField(near)->section) + ")?";
      }
      return std::nullopt;
    }
    // A JSON name of 5 without quotes is refused here. In CSV the same value is a text and is
    // accepted.
    if (e.type != Entry::Type::Text) {
      problem = e.key + " is " + e.text + e.where + ", accepted a text";
      return std::nullopt;
    }
    *slot = &e;
  }
  if (format == nullptr || format->text != kProfileFormat) {
    problem = format == nullptr ? "format is missing, accepted " + std::string(kProfileFormat)
                                : "format is '" + format->text + "'" + format->where + ", accepted " +
                                      std::string(kProfileFormat);
    return std::nullopt;
  }

  SpeciesProfile profile;
  // An empty based_on, such as a CSV row with no value, counts as no base, so the profile must
  // then give every field.
  const bool based = basedOn != nullptr && !basedOn->text.empty();
  if (based) {
    auto builtin = builtinProfileNamed(basedOn->text);
    if (!builtin) {
      problem = "based_on is '" + basedOn->text + "'" + basedOn->where + ", accepted a built-in species: " +
                builtinNames() + " (or a species key such as eel-stocked)";
      return std::nullopt;
    }
    profile = std::move(*builtin);
  } else {
    // Zeroed so that no default values show through; the check for missing fields further down
    // makes sure the file has replaced them.
    profile.biology = SpeciesBiology{};
    profile.stocking = SpeciesStocking{};
    profile.basedOn.clear();
  }
  if (name != nullptr) {
    if (auto p = nameProblem("name", name->text)) {
      problem = *p + name->where;
      return std::nullopt;
    }
    profile.name = name->text;
  }
  // Checked after both sources: the built-in species may already have brought a name, while a name
  // given as an empty text replaces it and is refused.
  if (profile.name.empty()) {
    problem = "name is missing, accepted a text that names the profile (and its result files)";
    return std::nullopt;
  }

  // The table keys that received a value, whether from a field or from a named preference record.
  // It is read only for a profile without a base.
  std::set<std::string_view> given;
  const Entry* preferenceName = nullptr;
  // The record by name first, so that coefficients given beside it change it.
  for (const Entry& e : entries) {
    // Matches a record's name only. Coefficients carry the section "preference" in both forms, so
    // they are not caught here.
    if (e.section == "angling" && e.key == "preference") preferenceName = &e;
  }
  if (preferenceName != nullptr) {
    const auto index =
        preferenceName->type == Entry::Type::Text ? preferenceIndexForName(preferenceName->text) : std::nullopt;
    if (!index) {
      problem = "angling.preference is '" + preferenceName->text + "'" + preferenceName->where +
                ", accepted one of the records " + preferenceNames() + " or the nine rows of four coefficients "
                "of its own";
      return std::nullopt;
    }
    usePreferenceRecord(profile, *index);
    // The preference coefficients are the last 36 fields of the table. The record supplies them
    // all, so none is reported as missing.
    for (std::size_t n = 0; n < 36; ++n) given.insert(profileFields()[profileFields().size() - 36 + n].key);
  }
  // Fields in the table's order: rickerRecruitment before the recruitment pair it chooses.
  for (const ProfileField& field : profileFields()) {
    for (const Entry& e : entries) {
      // Unknown keys match no field and pass through this loop in silence; the loop after it
      // reports them.
      if (e.key != field.key || e.section.empty()) continue;
      if (e.section != field.section) {
        problem = e.section + "." + e.key + e.where + ": " + e.key + " is a field of " + std::string(field.section);
        return std::nullopt;
      }
      const std::string fieldName = entryName(e);
      const bool flag = field.kind == ProfileValueKind::Flag;
      std::optional<double> value;
      // A JSON flag may be true, false or a number, but a number field does not take true. A JSON
      // text stays without a value even when it reads "45", since only CSV texts are converted.
      if (e.type == Entry::Type::Number || (e.type == Entry::Type::Boolean && flag)) {
        value = e.number;
      } else if (e.csv && flag && (e.text == "true" || e.text == "false")) {
        value = e.text == "true" ? 1.0 : 0.0;
      } else if (e.csv) {
        value = numberOf(e.text);
      }
      if (!value) {
        const std::string shown = e.type == Entry::Type::Text ? "'" + e.text + "'" : e.text;
        problem = fieldName + " is " + shown + e.where + ", accepted " + (flag ? "true or false (1 or 0)" : acceptedRange(field));
        return std::nullopt;
      }
      // Given the full name with its section. This is also where numbers that are not finite,
      // fractions in whole-number fields and flags other than 0 or 1 are refused.
      if (auto p = setProfileField(profile, fieldName, *value)) {
        problem = *p + e.where;
        return std::nullopt;
      }
      given.insert(field.key);
    }
  }
  for (const Entry& e : entries) {
    if (e.section.empty() || (e.section == "angling" && e.key == "preference")) continue;
    // A known key in the wrong section has already ended the reading, so what is left to find here
    // is a key the table does not hold.
    if (findProfileField(e.key) == nullptr) {
      problem = "'" + entryName(e) + "'" + e.where + " is not a profile field";
      if (const std::string near = nearestProfileKey(e.key); !near.empty()) problem += "; did you mean '" + near + "'?";
      return std::nullopt;
    }
  }
  // With a base, the fields left out keep the built-in species' values. Without one they would
  // still be zero, so the first gap is a problem.
  if (!based) {
    for (const ProfileField& field : profileFields()) {
      if (given.count(field.key) == 0) {
        problem = std::string(field.section) + "." + std::string(field.key) +
                  " is missing: a profile without based_on gives every field (or name a built-in species in "
                  "based_on to fill the rest)";
        return std::nullopt;
      }
    }
  }
  return profile;
}

// ---- JSON --------------------------------------------------------------------------------------

using Json = nlohmann::json;

// Turns the JSON events into entries: the profile's own keys at depth 1, the fields of a section at
// depth 2, the preference rows (arrays of four numbers) at depth 3. Anything else ends the parse with
// a problem. Numbers with a fraction or exponent are read again from their text with from_chars, so
// the value does not depend on the platform's strtod.
class EntrySax : public nlohmann::json_sax<Json> {
 public:
  std::vector<Entry> entries;
  std::string problem;

  bool null() override { return fail("null"); }
  bool boolean(bool value) override { return leaf(Entry::Type::Boolean, value ? 1.0 : 0.0, value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override {
    return leaf(Entry::Type::Number, static_cast<double>(value), std::to_string(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return leaf(Entry::Type::Number, static_cast<double>(value), std::to_string(value));
  }
  bool number_float(number_float_t, const string_t& text) override {
    // A number from_chars cannot represent becomes infinity, which setProfileField refuses as not
    // finite, so it cannot slip in as a rounded value.
    return leaf(Entry::Type::Number, numberOf(text).value_or(HUGE_VAL), text);
  }
  bool string(string_t& text) override { return leaf(Entry::Type::Text, 0.0, text); }
  bool binary(binary_t&) override { return fail("binary data"); }

  // Where an object may start depends on the objects already entered: the root, then a section,
  // then preference inside angling. Within a coefficient of betaCatch the path is "", "angling",
  // "preference", which makes its size the depth.
  bool start_object(std::size_t) override {
    const bool root = path_.empty();
    const bool section = path_.size() == 1 &&
                         (pendingKey_ == "biology" || pendingKey_ == "stocking" || pendingKey_ == "angling");
    const bool preference = path_.size() == 2 && path_[1] == "angling" && pendingKey_ == "preference";
    if (!root && !section && !preference) return fail("an object");
    path_.push_back(root ? std::string() : pendingKey_);
    // The key now lives in the path; left pending, it would appear twice in the place that fail
    // names.
    pendingKey_.clear();
    return true;
  }
  bool key(string_t& key) override {
    pendingKey_ = key;
    return true;
  }
  bool end_object() override {
    path_.pop_back();
    pendingKey_.clear();
    return true;
  }
  bool start_array(std::size_t) override {
    // A list is accepted only directly inside the preference object. A row name that is set means
    // a row is already open, so a list within a list is refused too.
    if (path_.size() != 3 || !rowName_.empty()) return fail("a list");
    rowName_ = pendingKey_;
    rowValues_ = 0;
    return true;
  }
  bool end_array() override {
    // Catches rows that are too short; leaf has already stopped at a fifth value.
    if (rowValues_ != kAnglerClassCount) {
      problem = "preference." + rowName_ + " has " + std::to_string(rowValues_) + " values, accepted " +
                std::to_string(kAnglerClassCount) + " (Generic, Class1, Class2, Class3)";
      return false;
    }
    rowName_.clear();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    std::string what = error.what();
    // Cuts the library's tag, such as "[json.exception.parse_error.101] ", and keeps the readable
    // part of its message.
    if (const std::size_t end = what.find("] "); what.starts_with("[json.exception") && end != std::string::npos) {
      what.erase(0, end + 2);
    }
    problem = "the profile is not JSON as expected: " + what;
    return false;
  }

 private:
  // Files a single value under the place the parser has reached: a row's coefficient, a key of the
  // profile or a field of a section. Returning false ends the parse, with the reason left in
  // problem.
  bool leaf(Entry::Type type, double number, std::string text) {
    Entry e;
    e.type = type;
    e.text = std::move(text);
    e.number = number;
    if (!rowName_.empty()) {
      if (type != Entry::Type::Number) return fail("a value that is not a number");
      if (rowValues_ >= kAnglerClassCount) return fail("a fifth value");
      e.section = "preference";
      // The position in the row names the angler class, so the third value of betaCatch gets the
      // key betaCatch.Class2. The same key stands in a CSV row, and both forms meet the table
      // alike.
      e.key = rowName_ + "." + std::string(kAnglerClassNames[static_cast<std::size_t>(rowValues_++)]);
    } else if (path_.size() == 1) {
      // Without this, "biology": 5 would become an entry and be reported as an unknown key instead
      // of a section that must be an object.
      if (pendingKey_ == "biology" || pendingKey_ == "stocking" || pendingKey_ == "angling") {
        problem = pendingKey_ + " is " + e.text + ", accepted an object of fields";
        return false;
      }
      e.key = pendingKey_;
    } else if (path_.size() == 2) {
      e.section = path_[1];
      e.key = pendingKey_;
    } else {
      return fail(path_.empty() ? "a single value" : "a value outside a row of four coefficients");
    }
    entries.push_back(std::move(e));
    return true;
  }
  bool fail(std::string_view what) {
    // Builds the place from the path and the pending key: null for maxAge inside biology reads
    // "the profile biology.maxAge holds null", and at the top level "the profile key name holds
    // null". The root's empty name is skipped by starting at 1.
    std::string where = "the profile";
    for (std::size_t i = 1; i < path_.size(); ++i) where += (i == 1 ? " " : ".") + path_[i];
    if (!pendingKey_.empty()) where += (path_.size() <= 1 ? " key " : ".") + pendingKey_;
    problem = where + " holds " + std::string(what) + ", which a profile does not take there";
    return false;
  }

  std::vector<std::string> path_;  // "" for the root object, then the keys of the objects entered
  std::string pendingKey_;
  std::string rowName_;            // the preference row whose four values are being read
  int rowValues_ = 0;
};

// The deepest nesting of objects and arrays, counted before the parser sees the text.
int nestingDepth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      // Stray closing brackets may take the depth below zero; whether the brackets match is left
      // to the parser.
      --depth;
    }
  }
  return deepest;
}

std::optional<std::vector<Entry>> jsonEntries(std::string_view text, std::string& problem) {
  if (const int depth = nestingDepth(text); depth > kProfileMaxDepth) {
    problem = "the profile nests " + std::to_string(depth) + " levels deep, accepted at most " +
              std::to_string(kProfileMaxDepth);
    return std::nullopt;
  }
  EntrySax sax;
  // The last argument makes the parse strict: anything but white space after the closing brace is
  // an error.
  const bool read = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (!read) {
    problem = sax.problem.empty() ? std::string("the profile is not JSON as expected") : sax.problem;
    return std::nullopt;
  }
  return std::move(sax.entries);
}

// ---- CSV ---------------------------------------------------------------------------------------

// The fields of one CSV line, with quotes as spreadsheets write them; nothing for an unclosed quote.
std::optional<std::vector<std::string>> csvFields(std::string_view line) {
  // Starts with one field, so a line with n separating commas gives n + 1 fields, empty ones
  // included.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one quote and must be tested before the closing
      // quote: "b ""c""" gives b "c".
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // Lines are split before their quotes are read, so a quoted value cannot run on to the next
  // line; it ends up here as unclosed.
  if (quoted) return std::nullopt;
  return fields;
}

std::optional<std::vector<Entry>> csvEntries(std::string_view text, std::string& problem) {
  std::vector<Entry> entries;
  std::size_t lineNumber = 0;
  bool header = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line feed; then the whole remaining text is taken and the loop
    // ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // Checked before the line is split into fields, so an overlong line is not copied first.
    if (line.size() > kProfileMaxLineBytes) {
      problem = "line " + std::to_string(lineNumber) + " has " + std::to_string(line.size()) +
                " bytes, accepted at most " + std::to_string(kProfileMaxLineBytes);
      return std::nullopt;
    }
    // Blank lines count towards this limit, as they do in the line numbers quoted to the user.
    if (lineNumber > kProfileMaxRows) {
      problem = "the profile has more than " + std::to_string(kProfileMaxRows) + " lines";
      return std::nullopt;
    }
    // Lines that end in a carriage return and line feed would otherwise keep the return in their
    // last field, and an empty one would not look blank.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" ,\t") == std::string_view::npos) continue;  // a blank row
    const std::string where = " (line " + std::to_string(lineNumber) + ")";
    const auto fields = csvFields(line);
    if (!fields) {
      problem = "line " + std::to_string(lineNumber) + " has a quote that is not closed";
      return std::nullopt;
    }
    // The first row that is not blank must be the header. Its first three names are compared
    // exactly; unit and meaning may be absent.
    if (header) {
      header = false;
      if (fields->size() >= 3 && (*fields)[0] == "section" && (*fields)[1] == "field" && (*fields)[2] == "value") {
        continue;
      }
      problem = "line 1 is not the header section,field,value,unit,meaning of a profile";
      return std::nullopt;
    }
    if (fields->size() < 3) {
      problem = "line " + std::to_string(lineNumber) + " has " + std::to_string(fields->size()) +
                " fields, accepted section,field,value and optionally unit and meaning";
      return std::nullopt;
    }
    Entry e;
    // Rows of section "profile" get the empty section that top-level JSON keys have, so format,
    // name and based_on are handled alike. The columns after the third are not read.
    e.section = (*fields)[0] == "profile" ? std::string() : (*fields)[0];
    e.key = (*fields)[1];
    e.text = (*fields)[2];
    e.csv = true;
    e.where = where;
    if (!e.section.empty() && e.section != "biology" && e.section != "stocking" && e.section != "angling" &&
        e.section != "preference") {
      problem = "line " + std::to_string(lineNumber) + ": section '" + e.section +
                "' is not one of profile, biology, stocking, angling, preference";
      return std::nullopt;
    }
    entries.push_back(std::move(e));
  }
  // Still waiting for the header means the text held no row except blank ones.
  if (header) {
    problem = "the profile is empty";
    return std::nullopt;
  }
  return entries;
}

}  // namespace

std::optional<SpeciesProfile> builtinProfileNamed(std::string_view name) {
  for (const SpeciesChoice& choice : kSpeciesChoices) {
    // Species keys come first and must match exactly; the species names tried below ignore case.
    if (choice.key == name) return builtinProfile(choice.code);
  }
  for (std::size_t r = 0; r < kSpeciesTable.size(); ++r) {
    if (sameLetters(kSpeciesTable[r].name, name)) return builtinProfileForRow(static_cast<int32_t>(r));
  }
  return std::nullopt;
}

std::string profileJson(const SpeciesProfile& profile) {
  std::string out = "{\n  \"format\": ";
  appendJsonString(out, kProfileFormat);
  out += ",\n  \"name\": ";
  appendJsonString(out, profile.name);
  if (!profile.basedOn.empty()) {
    out += ",\n  \"based_on\": ";
    appendJsonString(out, profile.basedOn);
  }
  std::string_view section;
  for (const ProfileField& field : profileFields()) {
    if (field.section == "preference") break;
    if (field.section != section) {
      // The first section follows the header lines; each later one first closes the object before
      // it.
      out += section.empty() ? ",\n  \"" : "\n  },\n  \"";
      out += std::string(field.section) + "\": {\n";
      section = field.section;
    } else {
      out += ",\n";
    }
    out += "    \"" + std::string(field.key) + "\": ";
    if (field.kind == ProfileValueKind::Flag) {
      out += field.get(profile) != 0.0 ? "true" : "false";
    } else {
      out += jsonNumberText(field, profile);
    }
  }
  // The angling object is still open here, because the loop stops at the preference fields without
  // closing it, so the preference becomes its last member.
  out += ",\n    \"preference\": ";
  if (!ownPreference(profile)) {
    appendJsonString(out, profile.preferenceName);
  } else {
    out += "{";
    const std::span<const ProfileField> fields = profileFields();
    const std::size_t first = fields.size() - 36;
    // Each step is one row of four coefficients: n runs 0, 4, 8 up to 32, which makes nine rows.
    for (std::size_t n = 0; n < 36; n += kAnglerClassCount) {
      const std::string_view key = fields[first + n].key;
      out += n == 0 ? "\n" : ",\n";
      // The row's name is the part of the key before the dot: betaCatch.Class2 belongs to the row
      // betaCatch.
      out += "      \"" + std::string(key.substr(0, key.find('.'))) + "\": [";
      for (std::size_t c = 0; c < kAnglerClassCount; ++c) {
        out += (c == 0 ? "" : ", ") + jsonNumberText(fields[first + n + c], profile);
      }
      out += "]";
    }
    out += "\n    }";
  }
  out += "\n  }\n}\n";
  return out;
}

std::string profileCsv(const SpeciesProfile& profile) {
  std::string out = "section,field,value,unit,meaning\n";
  appendCsvRow(out, "profile", "format", kProfileFormat, "", "the form of this file");
  appendCsvRow(out, "profile", "name", profile.name, "", "names the profile and its result files");
  if (!profile.basedOn.empty()) {
    appendCsvRow(out, "profile", "based_on", profile.basedOn, "",
                 "the built-in species whose values fill the fields left out");
  }
  const bool own = ownPreference(profile);
  for (const ProfileField& field : profileFields()) {
    // The coefficients are the table's last section, so stopping here leaves out nothing else when
    // a record's name stands for them.
    if (field.section == "preference" && !own) break;
    appendCsvRow(out, field.section, field.key, fieldValueText(field, profile), field.unit, field.words);
    // Placed by key so that the record's name stands among the angling rows.
    if (field.key == "catchability" && !own) {
      appendCsvRow(out, "angling", "preference", profile.preferenceName, "",
                   "the anglers' preference record: one of " + preferenceNames() +
                       ", or 36 rows of section preference of its own");
    }
  }
  return out;
}

std::optional<SpeciesProfile> readProfile(std::string_view text, std::string& problem) {
  if (text.size() > kProfileMaxBytes) {
    problem = "the profile has " + std::to_string(text.size()) + " bytes, accepted at most " +
              std::to_string(kProfileMaxBytes);
    return std::nullopt;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // the byte-order mark spreadsheets write
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // An opening brace as the first visible character means JSON; other text is read as CSV,
  // including an empty one, which csvEntries then reports.
  const bool json = first != std::string_view::npos && text[first] == '{';
  // The uncertainty description beside the fields is read by the ensembles, not as part of the profile.
  const std::string withoutDescription =
      json && text.find("\"uncertainty\"") != std::string_view::npos ? withoutUncertainty(text) : std::string();
  // From here text may point into withoutDescription, which must therefore live until the parse is
  // over. The entries own copies of their strings. If the result is empty, the text is parsed as
  // it stands.
  if (!withoutDescription.empty()) text = withoutDescription;
  const std::optional<std::vector<Entry>> entries = json ? jsonEntries(text, problem) : csvEntries(text, problem);
  if (!entries) return std::nullopt;
  return profileFromEntries(*entries, problem);
}

}  // namespace fennow
