/*
 * Turns a description of uncertain profile fields, given as JSON or as the lower and upper columns
 * of a CSV table, into an Uncertainty, and makes from it the profile and the yearly recruitment
 * factors of a draw. Both readers send every field through readField, which checks it and fills in
 * its distribution, and then attach the entry of the field table and a random stream. Reading ends
 * at the first problem, which is put in a sentence for the user. The drawing functions key their
 * random numbers by seed, draw and stream, so a draw does not depend on those made before it.
 */
#include "engine/uncertainty.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/exact_math.h"
#include "engine/profile_io.h"
#include "engine/uncertainty_terms.h"

namespace fennow {
namespace {

using Json = nlohmann::json;

// FNV-1a of the name: the field's stream.
uint32_t streamOf(std::string_view name) {
  // The stream depends on the name alone, not on the position in the file or table. Renaming a
  // field therefore changes its random numbers, while adding another field leaves them alone.
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    // Without the cast a byte above 127 could be negative where char is signed, and the hash would
    // differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The full spelling, section.key, is used both in messages and as the input of streamOf, so its
// form must stay as it is for draws to be repeatable.
std::string fieldName(const ProfileField& field) { return std::string(field.section) + "." + std::string(field.key); }

// The result is always a finite number that the field accepts. An excluded minimum of 0 gives the
// smallest double above 0, and a field without a minimum gives the lowest finite double.
double lowestAccepted(const ProfileField& field) {
  if (!std::isfinite(field.minimum)) return -std::numeric_limits<double>::max();
  return field.minimumExcluded ? std::nextafter(field.minimum, std::numeric_limits<double>::infinity())
                               : field.minimum;
}

double highestAccepted(const ProfileField& field) {
  return std::isfinite(field.maximum) ? field.maximum : std::numeric_limits<double>::max();
}

std::string text(double value) { return profileNumberText(value); }

// The JSON of the text, with at most `depth` levels of nesting; nothing for text that is not JSON.
std::optional<Json> parseBounded(std::string_view source, int depth, std::string& problem) {
  // Tested before parsing, so an oversized text costs no parsing work.
  if (source.size() > kProfileMaxBytes) {
    problem = "the uncertainty description has " + std::to_string(source.size()) + " bytes, accepted at most " +
              std::to_string(kProfileMaxBytes);
    return std::nullopt;
  }
  // The parser calls back with the depth of each item, 0 for the outermost value. In {"a": {"cv":
  // 0.1}} the number is at depth 2. Once an item is too deep the flag stays set and everything
  // after it is discarded instead of stored.
  bool tooDeep = false;
  Json json = Json::parse(
      source.begin(), source.end(),
      [&](int level, Json::parse_event_t, Json&) {
        if (level > depth) tooDeep = true;
        return !tooDeep;
      },
      false);
  // Has to be tested before is_discarded(), because discarding from the callback also leaves a
  // discarded result, and the text would be reported as not being JSON.
  if (tooDeep) {
    problem = "the uncertainty description is nested deeper than " + std::to_string(depth) + " levels";
    return std::nullopt;
  }
  if (json.is_discarded()) {
    problem = "the uncertainty description is not JSON";
    return std::nullopt;
  }
  return json;
}

// Both callers run unknownMember first, which rejects members of the wrong type, so an empty
// result there means that the member is absent.
std::optional<double> numberMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// Checks that the members of an object are among the accepted ones.
std::optional<std::string> unknownMember(const Json& object, std::string_view where,
                                         std::initializer_list<std::string_view> accepted) {
  // Reports the first member that is unknown or not a number. A misspelled name is thus an error
  // rather than a silently used default.
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (std::string_view name : accepted) known = known || it.key() == name;
    if (!known) {
      std::string names;
      for (std::string_view name : accepted) names += (names.empty() ? "" : ", ") + std::string(name);
      return std::string(where) + " has '" + it.key() + "', accepted " + names;
    }
    // "dist" is the one member that holds a word; readField checks it itself.
    if (!it->is_number() && it.key() != "dist") {
      return std::string(where) + "." + it.key() + " is " + it->dump() + ", accepted a number";
    }
  }
  return std::nullopt;
}

std::optional<std::string> readRecruitment(const Json& value, Uncertainty& out) {
  const std::string where = "uncertainty.recruitment";
  if (!value.is_object()) return where + " is " + value.dump() + ", accepted an object with sd and autocorrelation";
  if (auto problem = unknownMember(value, where, {"sd", "autocorrelation"})) return problem;
  // Both members may be left out and then count as 0, so an empty object means no recruitment
  // uncertainty.
  const double sd = numberMember(value, "sd").value_or(0.0);
  const double rho = numberMember(value, "autocorrelation").value_or(0.0);
  for (const auto& [name, value] : {std::pair{"sd", sd}, std::pair{"autocorrelation", rho}}) {
    const UncertaintyNumber& number = uncertaintyNumber("recruitment." + std::string(name));
    if (!accepts(number, value)) return where + "." + name + " is " + text(value) + ", accepted " + std::string(number.accepted);
  }
  // Stored only after both numbers were accepted, so a rejected description leaves out unchanged.
  out.recruitmentSd = sd;
  out.recruitmentAutocorrelation = rho;
  return std::nullopt;
}

// Fills only the distribution of out. The caller sets the field and the stream after success, when
// the key is known to name a field.
std::optional<std::string> readField(const std::string& key, const Json& value, const SpeciesProfile& profile,
                                     UncertainField& out) {
  const ProfileField* field = findProfileField(key);
  if (field == nullptr) {
    std::string sentence = "uncertainty names '" + key + "', which is not a field of a profile";
    // The suggestion is given in its full section.key form; without a near match the sentence ends
    // after the first part.
    if (const std::string near = nearestProfileKey(key); !near.empty()) {
      sentence += "; did you mean '" + fieldName(*findProfileField(near)) + "'?";
    }
    return sentence;
  }
  const std::string where = "uncertainty." + fieldName(*field);
  // Flags and whole numbers are refused because the distributions yield arbitrary real values.
  if (field->kind != ProfileValueKind::Number) {
    return where + " is a " + (field->kind == ProfileValueKind::Flag ? "flag" : "whole number") +
           ", accepted only fields that take any number in their range";
  }
  if (!value.is_object()) return where + " is " + value.dump() + ", accepted an object such as {\"dist\": \"lognormal\", \"cv\": 0.1}";
  if (auto problem = unknownMember(value, where, {"dist", "mean", "cv", "lower", "upper"})) return problem;
  const auto dist = value.find("dist");
  // A missing dist or one that is not a string matches none of the three names and ends in the
  // last branch, which tells the two cases apart.
  const std::string kind = dist != value.end() && dist->is_string() ? dist->get<std::string>() : "";
  FieldDistribution& d = out.distribution;
  if (kind == "uniform") {
    d.kind = Distribution::Uniform;
  } else if (kind == "normal") {
    d.kind = Distribution::Normal;
  } else if (kind == "lognormal") {
    d.kind = Distribution::Lognormal;
  } else {
    return where + ".dist is " + (dist == value.end() ? std::string("missing") : dist->dump()) +
           ", accepted \"uniform\", \"normal\" or \"lognormal\"";
  }
  const std::string range = acceptedRange(*field);
  // Bounds left out are those of the field itself, so normal and lognormal values are always
  // truncated to what the field accepts.
  d.lower = numberMember(value, "lower").value_or(lowestAccepted(*field));
  d.upper = numberMember(value, "upper").value_or(highestAccepted(*field));
  for (const auto& [name, bound] : {std::pair{"lower", d.lower}, std::pair{"upper", d.upper}}) {
    // Given bounds may narrow the field's range but not widen it. For a field that must be above
    // 0, a lower bound of exactly 0 is rejected too.
    if (bound < lowestAccepted(*field) || bound > highestAccepted(*field)) {
      return where + "." + name + " is " + text(bound) + ", accepted the field's range " + range;
    }
  }
  if (d.kind == Distribution::Uniform) {
    // Members that would have no effect are refused, so that nobody believes that they count.
    if (value.contains("mean") || value.contains("cv")) {
      return where + " is uniform, which takes lower and upper, not mean or cv";
    }
    if (!value.contains("lower") || !value.contains("upper")) return where + " is uniform and needs both lower and upper";
    // Written as a negation so that NaN fails as well. std::stod accepts "nan" in a CSV cell, and
    // the comparisons of the range test above do not catch it. Equal bounds are allowed, and
    // drawProfile then uses that value.
    if (!(d.lower <= d.upper)) return where + ".upper is " + text(d.upper) + ", accepted at least lower (" + text(d.lower) + ")";
    return std::nullopt;
  }
  if (!(d.lower <= d.upper)) return where + ".upper is " + text(d.upper) + ", accepted at least lower (" + text(d.lower) + ")";
  // Without a mean the distribution is centred on the value that the profile already has.
  d.mean = numberMember(value, "mean").value_or(field->get(profile));
  const std::optional<double> cv = numberMember(value, "cv");
  // The spread has no default; a fixed value has to be asked for with cv 0.
  if (!cv) return where + " needs cv, the coefficient of variation (standard deviation over mean)";
  d.cv = *cv;
  if (const UncertaintyNumber& cvNumber = uncertaintyNumber("cv"); !accepts(cvNumber, d.cv)) {
    return where + ".cv is " + text(d.cv) + ", accepted " + std::string(cvNumber.accepted);
  }
  // This also covers a mean taken from the profile: with a profile value of 0.3 and a lower bound
  // of 0.4, the description is rejected although it gives no mean.
  if (!std::isfinite(d.mean) || d.mean < d.lower || d.mean > d.upper) {
    return where + ".mean is " + text(d.mean) + ", accepted " + text(d.lower) + " to " + text(d.upper);
  }
  // A lognormal distribution works with the logarithm of the mean, which exists only above 0.
  if (d.kind == Distribution::Lognormal && !(d.mean > 0.0)) {
    return where + ".mean is " + text(d.mean) + ", accepted above 0 for a lognormal distribution";
  }
  return std::nullopt;
}

}  // namespace

std::string uncertainFieldName(const UncertainField& field) { return fieldName(*field.field); }

std::optional<Uncertainty> readUncertainty(std::string_view source, const SpeciesProfile& profile, std::string& problem) {
  const std::optional<Json> json = parseBounded(source, 4, problem);
  if (!json) return std::nullopt;
  // Points into the parsed JSON, either at the whole text or at its uncertainty member, so json
  // has to outlive the loop below.
  const Json* object = &*json;
  // A "format" member marks a complete profile, whose uncertainty member is then read. A profile
  // without one has no uncertainty, which is not an error. Any other object is taken as the
  // description itself.
  if (json->is_object() && json->contains("format")) {
    const auto member = json->find("uncertainty");
    if (member == json->end()) return Uncertainty{};
    object = &*member;
  }
  if (!object->is_object()) {
    problem = "uncertainty is " + object->dump() + ", accepted an object of fields and their distributions";
    return std::nullopt;
  }
  Uncertainty uncertainty;
  std::vector<UncertainField> fields;
  for (auto it = object->begin(); it != object->end(); ++it) {
    // Recruitment is not a field of the profile, so it has to be taken out before the lookup in
    // readField, which would reject its name.
    if (it.key() == kRecruitmentKey) {
      if (auto sentence = readRecruitment(*it, uncertainty)) {
        problem = *sentence;
        return std::nullopt;
      }
      continue;
    }
    UncertainField field;
    if (auto sentence = readField(it.key(), *it, profile, field)) {
      problem = *sentence;
      return std::nullopt;
    }
    // Cannot be null, since readField has just found the same key. It must be set before the next
    // line, which takes the name from it.
    field.field = findProfileField(it.key());
    field.stream = streamOf(uncertainFieldName(field));
    for (const UncertainField& other : fields) {
      // A JSON object keeps one value for each key, so a repetition can only come from two
      // spellings that lead to the same entry of the field table.
      if (other.field == field.field) {
        problem = "uncertainty gives " + uncertainFieldName(field) + " twice";
        return std::nullopt;
      }
    }
    fields.push_back(field);
  }
  // In the order of the field table, whatever the order of the file.
  for (const ProfileField& f : profileFields()) {
    // Entries are compared by address, as the field pointers lead into this table. The resulting
    // order is also the order of fieldValues in drawProfile.
    for (const UncertainField& field : fields) {
      if (field.field == &f) uncertainty.fields.push_back(field);
    }
  }
  return uncertainty;
}

std::optional<Uncertainty> readCsvUncertainty(std::string_view source, const SpeciesProfile& profile,
                                              std::string& problem) {
  Uncertainty uncertainty;
  std::size_t lineNumber = 0;
  // -1 marks a column that the header has not named.
  int lowerColumn = -1;
  int upperColumn = -1;
  while (!source.empty()) {
    // A last line without a line break gives npos; substr then takes all that is left, and source
    // becomes empty, which ends the loop.
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
    ++lineNumber;
    // Lines ending in CR LF would otherwise carry the CR into their last cell, and a header ending
    // in "upper" would not be recognised.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Plain comma-separated cells; the fields these columns name have no commas or quotes.
    std::vector<std::string> cells;
    std::string cell;
    // Quotes are dropped and only protect the commas between them, so "a,b" in quotes stays one
    // cell.
    bool quoted = false;
    for (const char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    // The last cell has no comma after it. An empty line therefore gives one empty cell and is
    // skipped further down, as both bounds are empty.
    cells.push_back(cell);
    if (lineNumber == 1) {
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == "lower") lowerColumn = static_cast<int>(i);
        if (cells[i] == "upper") upperColumn = static_cast<int>(i);
      }
      // A table without both columns is accepted as one that gives no uncertainty.
      if (lowerColumn < 0 || upperColumn < 0) return uncertainty;
      continue;
    }
    // Rows may be shorter than the header; cells that are missing count as empty.
    const auto at = [&](int column) { return column < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(column)] : ""; };
    const std::string lower = at(lowerColumn);
    const std::string upper = at(upperColumn);
    // Fields without bounds keep their profile value. If only one bound is empty the row goes on,
    // std::stod throws on the empty text and the line is reported.
    if (lower.empty() && upper.empty()) continue;
    // The first two cells are the section and the key of the field.
    const std::string key = at(0) + "." + at(1);
    // The row is rewritten as the JSON of a uniform distribution, so readField applies the same
    // checks to both formats.
    Json description = {{"dist", "uniform"}};
    try {
      description["lower"] = std::stod(lower);
      description["upper"] = std::stod(upper);
    } catch (...) {
      problem = key + " on line " + std::to_string(lineNumber) + " has lower '" + lower + "' and upper '" + upper +
                "', accepted two numbers (or both empty)";
      return std::nullopt;
    }
    UncertainField field;
    if (auto sentence = readField(key, description, profile, field)) {
      // Lines count from 1 with the header included, as an editor shows them.
      problem = *sentence + " (line " + std::to_string(lineNumber) + ")";
      return std::nullopt;
    }
    field.field = findProfileField(key);
    field.stream = streamOf(uncertainFieldName(field));
    uncertainty.fields.push_back(field);
  }
  return uncertainty;
}

// Text that cannot be parsed, or has no uncertainty member, comes back byte for byte, and the
// reason is dropped. Otherwise the JSON is written anew with an indent of 2, so spacing and the
// order of members may differ from the source.
std::string withoutUncertainty(std::string_view source) {
  std::string problem;
  const std::optional<Json> json = parseBounded(source, 8, problem);
  if (!json || !json->is_object() || !json->contains("uncertainty")) return std::string(source);
  Json copy = *json;
  copy.erase("uncertainty");
  return copy.dump(2);
}

// Makes the profile of one draw, with fieldValues in the order of uncertainty.fields. After false,
// profile and fieldValues hold only the fields drawn before the failing one and must not be used.
bool drawProfile(const SpeciesProfile& base, const Uncertainty& uncertainty, uint64_t seed, uint32_t draw,
                 SpeciesProfile& profile, std::vector<double>& fieldValues, std::string& problem) {
  // Starting from the base each time keeps values of an earlier draw out when the caller reuses
  // the same objects.
  profile = base;
  fieldValues.clear();
  for (const UncertainField& field : uncertainty.fields) {
    const FieldDistribution& d = field.distribution;
    double value = 0.0;
    // Zero spread keeps the given value exactly (exp(log(m)) need not be m).
    if (d.kind != Distribution::Uniform && d.cv == 0.0) {
      value = d.mean;
    } else if (d.kind == Distribution::Uniform && d.lower == d.upper) {
      // Equal bounds leave a single value, so no random number is needed.
      value = d.lower;
    } else if (!drawField(d, RandomKey{seed, draw, field.stream}, value)) {
      // Draws count from 0 here but from 1 in messages, so draw 0 is reported as "draw 1".
      problem = "draw " + std::to_string(draw + 1) + " found no value of " + uncertainFieldName(field) +
                " within " + text(d.lower) + " to " + text(d.upper) + " in " + std::to_string(kTruncationAttempts) +
                " tries: the truncation keeps almost nothing of the distribution";
      return false;
    }
    field.field->set(profile, value);
    fieldValues.push_back(value);
  }
  return true;
}

// Returns the factor on recruitment for each year, with year 1 at index 0. Years before
// kFirstAnglingYear keep the factor 1.
std::array<double, kSimulationYears> recruitmentDeviations(const Uncertainty& uncertainty, uint64_t seed,
                                                            uint32_t draw) {
  std::array<double, kSimulationYears> deviations;
  deviations.fill(1.0);
  const double sd = uncertainty.recruitmentSd;
  const double rho = uncertainty.recruitmentAutocorrelation;
  // Scales the new part of each year so that the spread stays sd throughout. With rho 0.6 and sd
  // 0.5 it is 0.8 * 0.5 = 0.4, and the variance is 0.36 * 0.25 + 0.16 = 0.25 again, which is sd
  // squared. The root needs rho between -1 and 1.
  const double innovation = std::sqrt(1.0 - rho * rho) * sd;
  const RandomKey key{seed, draw, streamOf(kRecruitmentKey)};
  double e = 0.0;
  for (int32_t year = kFirstAnglingYear; year <= kSimulationYears; ++year) {
    const double z = standardNormal(key, static_cast<uint64_t>(year - kFirstAnglingYear));
    // The first year is drawn with the full sd, so the series does not have to build up its spread
    // from 0.
    e = year == kFirstAnglingYear ? sd * z : rho * e + innovation * z;
    // Subtracting half the variance gives the factors a mean of 1: for sd 0.5 that is 0.125,
    // without which recruitment would rise by about 13 percent on average. With sd 0 every factor
    // is exactly 1.
    deviations[static_cast<std::size_t>(year - 1)] = math::exp(e - sd * sd / 2.0);
  }
  return deviations;
}

}  // namespace fennow
