/*
 * Turns regulations, given as text or built from lists of values, into the management a simulation
 * runs with, and explains in words what is wrong with unusable input. The parse functions only
 * read the syntax; regulationProblem and regulationListProblem check ranges, conflicts and names,
 * and regulationManagement applies the values without checking them again. A field's position in
 * kRegulationFields is also its position in a regulation's values, and NaN marks a field left
 * empty.
 */
#include "sweep/regulation.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <set>
#include <system_error>

namespace fennow {

namespace {

// Zero counts as given: it is a value to apply, unlike an empty field.
bool given(double value) { return !std::isnan(value); }

std::string quoted(const std::string& name) { return "regulation '" + name + "'"; }

std::string acceptedWords(const RegulationFieldRule& rule) {
  if (rule.highest == kUnbounded) {
    return std::string("0 or more ") + std::string(rule.unit) + ", or empty for " + std::string(rule.none);
  }
  return (rule.whole ? "a whole number of " : "") + std::string(rule.unit) + " from " + shortestText(rule.lowest) +
         " to " + shortestText(rule.highest) + ", or empty for " + std::string(rule.none);
}

// Reads one number that fills the whole text; nothing otherwise.
std::optional<double> number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects empty text, trailing characters as in "12cm", values outside the range of double, and
  // the "inf" and "nan" that from_chars itself accepts.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Builds a name such as "min_size_cm=45, bag=3" from the listed fields only, in the order given.
std::string nameFor(const Regulation& base, const std::vector<int>& fields) {
  std::string name;
  for (int field : fields) {
    if (!name.empty()) name += ", ";
    name += std::string(kRegulationFields[static_cast<std::size_t>(field)].name) + "=" +
            shortestText(base.values[static_cast<std::size_t>(field)]);
  }
  return name;
}

}  // namespace

std::string shortestText(double value) {
  char text[32];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double, so 45.0 becomes "45" and different values get different texts. It adds no terminating
  // null, hence the end pointer; 32 characters hold any double in this form.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The match is exact, including case.
std::optional<int> regulationFieldIndex(std::string_view name) {
  for (std::size_t i = 0; i < kRegulationFields.size(); ++i) {
    if (kRegulationFields[i].name == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Reports the first problem found, or nothing when the regulation can be used. Each field is
// checked alone before the pairs that depend on each other.
std::optional<std::string> regulationProblem(const Regulation& regulation) {
  const std::string who = quoted(regulation.name);
  if (regulation.name.empty()) return std::string("a regulation has no name; give each regulation a name");
  for (std::size_t i = 0; i < kRegulationFields.size(); ++i) {
    const RegulationFieldRule& rule = kRegulationFields[i];
    const double value = regulation.values[i];
    if (!given(value)) continue;
    // NaN has been skipped above, so the finite test is there for infinities, which an unbounded
    // rule might otherwise let through.
    if (!std::isfinite(value) || value < rule.lowest || value > rule.highest ||
        (rule.whole && value != std::floor(value))) {
      return who + ": " + std::string(rule.name) + " is " + shortestText(value) + ", accepted " + acceptedWords(rule);
    }
  }
  const double minSize = regulation.values[kFieldMinSize];
  const double maxSize = regulation.values[kFieldMaxSize];
  // Equal sizes pass. With only one of the two given there is nothing to compare.
  if (given(minSize) && given(maxSize) && maxSize < minSize) {
    return who + ": max_size_cm is " + shortestText(maxSize) + ", below min_size_cm " + shortestText(minSize) +
           "; a slot's maximum size must be at least its minimum size";
  }
  // A zero also counts here, so fry=0 together with fingerlings=100 is refused.
  if (given(regulation.values[kFieldFry]) && given(regulation.values[kFieldFingerlings])) {
    return who +
           ": fry and fingerlings are both given; the lake is stocked with young-of-the-year at one length, so "
           "give one of them and leave the other empty";
  }
  return std::nullopt;
}

// L must be positive. The quotient is rounded, so L times it can miss cm by a last digit; the
// doubles just below and just above are then tried.
double lengthFraction(double cm, double L) {
  const double fraction = cm / L;
  // A level's length is its fraction times L; so that a regulation of that length simulates the level,
  // the fraction in force gives back the length exactly where a neighbouring double does.
  if (L * fraction == cm) return fraction;
  // The second target, 2 x fraction + 1, lies above any fraction of 0 or more, so nextafter steps
  // up there and down towards 0 in the first case.
  for (const double next : {std::nextafter(fraction, 0.0), std::nextafter(fraction, 2.0 * fraction + 1.0)}) {
    if (L * next == cm) return next;
  }
  // No candidate gives the length back exactly, so the plain quotient stands.
  return fraction;
}

Management regulationManagement(const Regulation& regulation, const Management& unregulated,
                                const SpeciesBiology& species, const SpeciesStocking& stocking) {
  // Starting from a copy means that every field left empty keeps the unregulated setting.
  Management management = unregulated;
  const auto& v = regulation.values;
  const double L = species.lengthMax;
  if (given(v[kFieldMinSize])) management.mslFraction = lengthFraction(v[kFieldMinSize], L);
  if (given(v[kFieldMaxSize])) management.uslFraction = lengthFraction(v[kFieldMaxSize], L);
  if (given(v[kFieldBag])) management.bagLimit = v[kFieldBag];
  if (given(v[kFieldLicenceDensity])) management.lakeLicenceDensity = v[kFieldLicenceDensity];
  // Young-of-the-year as the fry and fingerling levers stock them: that many fish per ha at the
  // stocking record's length.
  if (given(v[kFieldFry]) || given(v[kFieldFingerlings])) {
    // Should both be given, fry takes precedence; regulationProblem refuses that combination
    // beforehand. A given 0 still turns stocking on, at level 0.
    const bool fry = given(v[kFieldFry]);
    management.stockYoy = true;
    management.yoyStockingLength = fry ? stocking.fryLength : stocking.fingerlingLength;
    management.yoyStockingLevel = fry ? v[kFieldFry] : v[kFieldFingerlings];
  }
  if (given(v[kFieldAdults])) {
    management.stockAdults = true;
    management.adultStockingAge = stocking.adultAge;
    management.adultStockingLength = stocking.adultLength;
    management.adultStockingLevel = v[kFieldAdults];
    management.adultStockingInFish = true;
  }
  // The cast drops any fraction, and the test before it keeps NaN from reaching the conversion.
  if (given(v[kFieldStockingInterval])) management.stockingInterval = static_cast<int32_t>(v[kFieldStockingInterval]);
  return management;
}

// Makes one regulation per value, in the order of values, each a copy of base with this field
// replaced. The name of base is replaced too, so a value listed twice yields two equal names,
// which regulationListProblem refuses. The field index is not checked here.
std::vector<Regulation> leverRegulations(const Regulation& base, int field, const std::vector<double>& values) {
  std::vector<Regulation> regulations;
  regulations.reserve(values.size());
  for (double value : values) {
    Regulation regulation = base;
    regulation.values[static_cast<std::size_t>(field)] = value;
    regulation.name = nameFor(regulation, {field});
    regulations.push_back(std::move(regulation));
  }
  return regulations;
}

std::vector<Regulation> gridRegulations(const Regulation& base, int firstField, const std::vector<double>& first,
                                        int secondField, const std::vector<double>& second) {
  std::vector<Regulation> regulations;
  // The second field varies fastest: with 3 values in second, the cell for first[1] and second[2]
  // is at 1 x 3 + 2 = 5.
  regulations.reserve(first.size() * second.size());
  for (double a : first) {
    for (double b : second) {
      Regulation regulation = base;
      regulation.values[static_cast<std::size_t>(firstField)] = a;
      regulation.values[static_cast<std::size_t>(secondField)] = b;
      regulation.name = nameFor(regulation, {firstField, secondField});
      regulations.push_back(std::move(regulation));
    }
  }
  return regulations;
}

// statusQuo counts from 0, while the message counts from 1 as a reader would. The size checks come
// first, so an oversized list is refused without going through its regulations.
std::optional<std::string> regulationListProblem(const std::vector<Regulation>& regulations, std::size_t statusQuo) {
  if (regulations.empty()) return std::string("no regulation to evaluate; give at least one");
  if (regulations.size() > kMaxRegulations) {
    return std::to_string(regulations.size()) + " regulations (or grid cells) asked for, accepted at most " +
           std::to_string(kMaxRegulations) + ", one simulation each";
  }
  if (statusQuo >= regulations.size()) {
    return "the status quo is regulation " + std::to_string(statusQuo + 1) + " of " +
           std::to_string(regulations.size()) + "; it must be one of the regulations";
  }
  // The views point into the names in regulations, which outlive this set, so no name is copied.
  std::set<std::string_view> names;
  for (const Regulation& regulation : regulations) {
    // An empty name is caught here, before it could be reported as a duplicate.
    if (auto problem = regulationProblem(regulation)) return problem;
    if (!names.insert(regulation.name).second) {
      return quoted(regulation.name) + " is given twice; each regulation needs a name of its own";
    }
  }
  return std::nullopt;
}

// Reads "name: field=value, field=value". On failure problem is set and regulation is left
// untouched, since the result is collected in a local and moved out only at the end. Ranges are
// not checked. Nothing after the colon is accepted and leaves the default values of Regulation.
bool parseRegulation(std::string_view text, Regulation& regulation, std::string& problem) {
  const auto trimmed = [](std::string_view part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return part;
  };
  // The first colon ends the name, so a name cannot contain one.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || trimmed(text.substr(0, colon)).empty()) {
    problem = "'" + std::string(text) + "' has no name; write a regulation as \"today: min_size_cm=45, bag=3\"";
    return false;
  }
  Regulation read;
  read.name = std::string(trimmed(text.substr(0, colon)));
  std::string_view rest = text.substr(colon + 1);
  while (!trimmed(rest).empty()) {
    // Without a further comma the pair runs to the end and rest becomes empty, which ends the
    // loop. A single trailing comma is therefore accepted.
    const std::size_t comma = std::min(rest.find(','), rest.size());
    const std::string_view pair = trimmed(rest.substr(0, comma));
    rest = comma < rest.size() ? rest.substr(comma + 1) : std::string_view();
    const std::size_t equals = pair.find('=');
    const std::string_view key = trimmed(pair.substr(0, equals));
    const std::optional<int> field = regulationFieldIndex(key);
    // The missing equals sign has to be caught before the value is cut out: npos + 1 wraps to 0,
    // and the whole pair would be taken as the value.
    if (equals == std::string_view::npos || !field) {
      std::string names;
      for (const RegulationFieldRule& rule : kRegulationFields) names += (names.empty() ? "" : ", ") + std::string(rule.name);
      problem = quoted(read.name) + ": '" + std::string(pair) + "' is not field=value with a field of " + names;
      return false;
    }
    const std::string_view valueText = trimmed(pair.substr(equals + 1));
    double& value = read.values[static_cast<std::size_t>(*field)];
    if (valueText.empty()) {
      // An empty value clears the field, even one set earlier in the same text; for a repeated
      // field the last entry counts.
      value = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const std::optional<double> parsed = number(valueText);
    if (!parsed) {
      problem = quoted(read.name) + ": " + std::string(key) + " is '" + std::string(valueText) + "', not a number";
      return false;
    }
    value = *parsed;
  }
  regulation = std::move(read);
  return true;
}

// A colon anywhere selects the from:to:step form; otherwise the text is a comma-separated list.
// Returns nothing and sets problem when the text cannot be used.
std::optional<std::vector<double>> parseLeverValues(std::string_view text, std::string& problem) {
  std::vector<double> values;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const std::size_t second = text.find(':', colon + 1);
    const auto from = number(text.substr(0, colon));
    // With only one colon, to and step stay empty and the check below refuses the text. A third
    // colon ends up in the step, which then fails to read as a number.
    const auto to = second == std::string_view::npos ? std::nullopt : number(text.substr(colon + 1, second - colon - 1));
    const auto step = second == std::string_view::npos ? std::nullopt : number(text.substr(second + 1));
    if (!from || !to || !step) {
      problem = "'" + std::string(text) + "' is not from:to:step (e.g. 30:70:5) nor a list (e.g. 30,45,60)";
      return std::nullopt;
    }
    // A negative ratio means the step points away from the end. 70:30:-5 is fine, as -40 / -5 = 8,
    // and equal ends give a single value.
    if (*step == 0.0 || (*to - *from) / *step < 0.0) {
      problem = "'" + std::string(text) + "': a step of " + shortestText(*step) + " does not lead from " +
                shortestText(*from) + " to " + shortestText(*to);
      return std::nullopt;
    }
    // Each value is from + n x step, counted rather than summed so that no rounding adds up.
    const double count = std::floor((*to - *from) / *step + 1e-6);
    // count is the number of steps, one less than the number of values. Testing it as a double
    // before filling the vector keeps a tiny step from building a huge list.
    if (count + 1.0 > static_cast<double>(kMaxRegulations)) {
      problem = "'" + std::string(text) + "' gives more than " + std::to_string(kMaxRegulations) + " values";
      return std::nullopt;
    }
    for (double n = 0.0; n <= count; n += 1.0) values.push_back(*from + n * *step);
    return values;
  }
  std::size_t start = 0;
  // The comparison includes the end of the text so that an empty last piece is still read:
  // "30,45," and an empty text are both refused. After the final piece, start is one past the size
  // and the loop ends.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto value = number(text.substr(start, comma - start));
    if (!value) {
      problem = "'" + std::string(text.substr(start, comma - start)) + "' in '" + std::string(text) +
                "' is not a number; give from:to:step (e.g. 30:70:5) or a list (e.g. 30,45,60)";
      return std::nullopt;
    }
    values.push_back(*value);
    // Checked after each value, so an overlong list stops at the first value beyond the limit.
    if (values.size() > kMaxRegulations) {
      problem = "'" + std::string(text) + "' gives more than " + std::to_string(kMaxRegulations) + " values";
      return std::nullopt;
    }
    start = comma + 1;
  }
  return values;
}

}  // namespace fennow
