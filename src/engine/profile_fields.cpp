/*
 * Describes the numbers of a species profile as one table, so that reading, writing, checking and
 * explaining a field need no code per field. Each entry pairs its limits and texts with a getter
 * and a setter, which trade in doubles whatever the member's type. The scalar entries are written
 * out by hand; the preference coefficients are generated from a short list of rows and appended on
 * first use, after which the table stays fixed. Lookup by key, suggestions for mistyped keys and
 * the wording of ranges all walk or read that table. Setting a value checks its type here, while
 * its range is left to the profile check.
 */
#include "engine/profile_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace fennow {

namespace {

// As a limit it means unbounded on that side: acceptedRange tests the limits with isfinite and
// leaves an infinite one out of the sentence.
constexpr double kAny = std::numeric_limits<double>::infinity();
// Fills usualLow and usualHigh where no usual range is stated; the profile check skips such a
// field by testing usualLow for NaN.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

using Kind = ProfileValueKind;

// Accessors of one member of the profile, as plain function pointers for the table.
#define FENNOW_NUMBER(member) \
  [](const SpeciesProfile& p) { return static_cast<double>(p.member); }, \
  [](SpeciesProfile& p, double v) { p.member = v; }
// The cast drops a fraction and is undefined for numbers outside int32_t, so the setter relies on
// setProfileField having refused both beforehand.
#define FENNOW_WHOLE(member) \
  [](const SpeciesProfile& p) { return static_cast<double>(p.member); }, \
  [](SpeciesProfile& p, double v) { p.member = static_cast<int32_t>(v); }
// Any value but 0 sets the flag. Reading gives exactly 1 or 0, so a flag survives being read and
// written back.
#define FENNOW_FLAG(member) \
  [](const SpeciesProfile& p) { return p.member ? 1.0 : 0.0; }, \
  [](SpeciesProfile& p, double v) { p.member = v != 0.0; }

// Returns a reference to the member of the pair in use, so one function serves reading and
// writing. The const getters of srAlpha and srBeta cast constness away to call it and its twin,
// which holds as long as neither modifies the profile.
double& activeAlpha(SpeciesProfile& p) {
  return p.biology.rickerRecruitment ? p.biology.rickerAlpha : p.biology.bhAlpha;
}
double& activeBeta(SpeciesProfile& p) { return p.biology.rickerRecruitment ? p.biology.rickerBeta : p.biology.bhBeta; }

// The other form of stock-recruitment takes over the values of the pair in use.
void setRicker(SpeciesProfile& p, double v) {
  // Both values have to be read before the flag changes, because activeAlpha and activeBeta follow
  // the flag. With Ricker in use and alpha 0.01, setting the flag to 0 writes 0.01 into bhAlpha.
  // Setting srAlpha before or after the switch therefore ends in the same active pair. Setting the
  // flag to the value it already has changes nothing.
  const double alpha = activeAlpha(p);
  const double beta = activeBeta(p);
  p.biology.rickerRecruitment = v != 0.0;
  activeAlpha(p) = alpha;
  activeBeta(p) = beta;
}

// Entries are filled by position: section, key, kind, minimum, maximum, whether the minimum is
// excluded, usual low and high, unit, words, process, getter, setter. weightB, for example, has to
// be above 0 and is usually 2.5 to 3.5. The order is visible outside: it numbers the fields for
// fennow_profile_field and orders the errors of a check. Keys are what hosts type and may differ
// from the member, as naturalReproduction does from naturalRecruitment. Texts have to be literals,
// since their data is handed out as NUL-terminated strings.
const ProfileField kScalarFields[] = {
    {"biology", "maxAge", Kind::Whole, 1, 20, false, kNone, kNone, "years",
     "oldest age simulated; fish of that age die at the next ageing", "ageing; every loop over ages",
     FENNOW_WHOLE(biology.maxAge)},
    {"biology", "ageMaturation", Kind::Whole, 0, 20, false, kNone, kNone, "years",
     "nominal age at maturation: from this age on fish count as adults in the lake's statistics and in the "
     "cost ledger of adult stocking",
     "lake statistics; stocking", FENNOW_WHOLE(biology.ageMaturation)},
    {"biology", "matSlope", Kind::Number, -kAny, kAny, false, kNone, kNone, "cm per year of age",
     "slope of the maturation length: a fish growing into age a+1 matures when its new length reaches "
     "matSlope x (a+1) + matIntercept",
     "maturation", FENNOW_NUMBER(biology.matSlope)},
    {"biology", "matIntercept", Kind::Number, -kAny, kAny, false, kNone, kNone, "cm",
     "intercept of the maturation length (see matSlope)", "maturation", FENNOW_NUMBER(biology.matIntercept)},
    {"biology", "recruitLength", Kind::Number, 0, kAny, true, kNone, kNone, "cm",
     "length of every new young-of-year fish, wild or stocked", "recruitment; stocking; growth",
     FENNOW_NUMBER(biology.recruitLength)},
    {"biology", "growthIncrement", Kind::Number, 0, kAny, true, kNone, kNone, "cm per year",
     "annual length increment h of an immature fish at zero density; with g = gsi x investmentFactor the "
     "asymptotic length is 3h/g",
     "growth; natural mortality; stocking survival", FENNOW_NUMBER(biology.growthIncrement)},
    {"biology", "growthDensityCoef", Kind::Number, 0, kAny, false, kNone, kNone, "per kg",
     "density dependence of growth: the increment is divided by 1 + growthDensityCoef x the lake's biomass",
     "growth", FENNOW_NUMBER(biology.growthDensityCoef)},
    {"biology", "lengthMax", Kind::Number, 0, kAny, true, kNone, kNone, "cm",
     "maximum length: reference length of natural mortality and the scale of size limits and of the "
     "anglers' selectivity",
     "natural mortality; angling; size-limit levers", FENNOW_NUMBER(biology.lengthMax)},
    {"biology", "weightA", Kind::Number, 0, kAny, true, kNone, kNone, "g per cm^weightB",
     "length-weight coefficient: weight (g) = weightA x length (cm)^weightB", "every weight and biomass",
     FENNOW_NUMBER(biology.weightA)},
    {"biology", "weightB", Kind::Number, 0, kAny, true, 2.5, 3.5, "",
     "length-weight exponent", "every weight and biomass; stocking", FENNOW_NUMBER(biology.weightB)},
    {"biology", "gsi", Kind::Number, 0, 1, false, kNone, kNone, "fraction of body weight",
     "gonad weight over body weight: eggs per mature female = gsi x weight / eggWeight x eggFactor",
     "fecundity; growth after maturation", FENNOW_NUMBER(biology.gsi)},
    {"biology", "investmentFactor", Kind::Number, 0, kAny, false, kNone, kNone, "",
     "reproductive investment of mature fish g = gsi x investmentFactor: a mature fish of length L grows to "
     "3(L + h)/(g + 3)",
     "growth after maturation", FENNOW_NUMBER(biology.investmentFactor)},
    {"biology", "eggWeight", Kind::Number, 0, kAny, true, kNone, kNone, "g", "weight of one egg", "fecundity",
     FENNOW_NUMBER(biology.eggWeight)},
    {"biology", "eggFactor", Kind::Number, 0, kAny, false, kNone, kNone, "", "multiplier on the eggs of a female",
     "fecundity", FENNOW_NUMBER(biology.eggFactor)},
    {"biology", "femaleFraction", Kind::Number, 0, 1, false, kNone, kNone, "fraction",
     "fraction of a year-class that spawns", "fecundity", FENNOW_NUMBER(biology.femaleFraction)},
    {"biology", "rickerRecruitment", Kind::Flag, 0, 1, false, kNone, kNone, "",
     "1: Ricker stock-recruitment; 0: Beverton-Holt. Also the form of the stocked fry's survival",
     "recruitment; young-of-year stocking",
     [](const SpeciesProfile& p) { return p.biology.rickerRecruitment ? 1.0 : 0.0; }, setRicker},
    {"biology", "srAlpha", Kind::Number, 0, kAny, true, kNone, kNone, "recruits per egg",
     "stock-recruitment alpha of the form in use: the recruits per egg at low egg numbers",
     "recruitment; young-of-year stocking; habitat setting",
     [](const SpeciesProfile& p) { return activeAlpha(const_cast<SpeciesProfile&>(p)); },
     [](SpeciesProfile& p, double v) { activeAlpha(p) = v; }},
    {"biology", "srBeta", Kind::Number, 0, kAny, false, kNone, kNone, "per egg",
     "stock-recruitment beta of the form in use: the density dependence of recruitment",
     "recruitment; young-of-year stocking; habitat setting",
     [](const SpeciesProfile& p) { return activeBeta(const_cast<SpeciesProfile&>(p)); },
     [](SpeciesProfile& p, double v) { activeBeta(p) = v; }},
    {"biology", "l2Reference", Kind::Number, 0, kAny, false, kNone, kNone, "cm2 x fish",
     "in a lake without natural reproduction: the reference of the lake's total N x L^2 from which natural "
     "mortality becomes density-dependent (must be above 0 there)",
     "natural mortality", FENNOW_NUMBER(biology.l2Reference)},
    {"biology", "naturalReproduction", Kind::Flag, 0, 1, false, kNone, kNone, "",
     "1: the species reproduces in the lake; 0: the lake is kept up by stocking alone (it starts empty, "
     "is stocked from the first year and takes its reference values in year 50)",
     "recruitment; sweep start", FENNOW_FLAG(biology.naturalRecruitment)},
    {"biology", "matureFishLeave", Kind::Flag, 0, 1, false, kNone, kNone, "",
     "1: mature fish leave the lake at each ageing, after spawning (as eels migrate to the sea)", "ageing",
     FENNOW_FLAG(biology.matureFishLeave)},
    {"biology", "naturalMortalityMultiplier", Kind::Number, 0, kAny, true, 0.5, 2.0, "",
     "factor on every fish's natural mortality rate, for a lake's own estimate of M; 1 changes nothing",
     "natural mortality", FENNOW_NUMBER(biology.naturalMortalityMultiplier)},

    {"stocking", "relEggSurvival", Kind::Number, 0, kAny, false, kNone, kNone, "factor",
     "survival of the eggs of stocked origin relative to wild eggs; the survival setting multiplies it",
     "recruitment", FENNOW_NUMBER(stocking.relEggSurvival)},
    {"stocking", "wildToStockedEggs", Kind::Number, 0, 1, false, kNone, kNone, "fraction",
     "share of the wild eggs that count as of stocked origin in a year in which stocked fish spawn",
     "recruitment", FENNOW_NUMBER(stocking.wildToStockedEggs)},
    {"stocking", "stockedToWildEggs", Kind::Number, 0, 1, false, kNone, kNone, "fraction",
     "share of the eggs of stocked origin that count as wild", "recruitment",
     FENNOW_NUMBER(stocking.stockedToWildEggs)},
    {"stocking", "relRecruitSurvival", Kind::Number, 0, kAny, false, kNone, kNone, "factor",
     "survival of recruits of stocked origin and of stocked young-of-year relative to wild ones; the survival "
     "setting multiplies it",
     "recruitment; young-of-year stocking", FENNOW_NUMBER(stocking.relRecruitSurvival)},
    {"stocking", "relSurvivalImmature", Kind::Number, 0, kAny, true, kNone, kNone, "factor",
     "survival of immature stocked fish relative to wild ones: their natural mortality is divided by it; the "
     "survival setting multiplies it",
     "natural mortality", FENNOW_NUMBER(stocking.relSurvivalImmature)},
    {"stocking", "relSurvivalMature", Kind::Number, 0, kAny, true, kNone, kNone, "factor",
     "the same for mature stocked fish", "natural mortality", FENNOW_NUMBER(stocking.relSurvivalMature)},
    {"stocking", "relGrowthStocked", Kind::Number, 0, kAny, false, kNone, kNone, "factor",
     "growth increment of stocked fish relative to wild fish", "growth", FENNOW_NUMBER(stocking.relGrowthStocked)},
    {"stocking", "costCoef", Kind::Number, 0, kAny, true, kNone, kNone, "money units per fish",
     "price of one stocked fish of length L: costCoef x L^costExponent", "stocking; stocking levers",
     FENNOW_NUMBER(stocking.costCoef)},
    {"stocking", "costExponent", Kind::Number, -kAny, kAny, false, kNone, kNone, "",
     "exponent of the price of a stocked fish", "stocking; stocking levers", FENNOW_NUMBER(stocking.costExponent)},
    {"stocking", "fryLength", Kind::Number, 0, kAny, true, kNone, kNone, "cm", "stocking length of fry",
     "fry stocking lever; young-of-year stocking", FENNOW_NUMBER(stocking.fryLength)},
    {"stocking", "fingerlingLength", Kind::Number, 0, kAny, true, kNone, kNone, "cm",
     "stocking length of fingerlings", "fingerling stocking lever; young-of-year stocking",
     FENNOW_NUMBER(stocking.fingerlingLength)},
    {"stocking", "adultAge", Kind::Whole, 1, 20, false, kNone, kNone, "years",
     "age of stocked adults (at most maxAge)", "adult stocking lever; adult stocking",
     FENNOW_WHOLE(stocking.adultAge)},
    {"stocking", "adultLength", Kind::Number, 0, kAny, false, kNone, kNone, "cm",
     "length of stocked adults where the lake has no wild fish of their age to take a length from",
     "adult stocking lever; adult stocking", FENNOW_NUMBER(stocking.adultLength)},
    {"stocking", "fryMaxDensity", Kind::Number, 0, kAny, false, kNone, kNone, "fish per ha",
     "largest fry stocking density a host offers", "the hosts' stocking choices",
     FENNOW_NUMBER(stocking.fryMaxDensity)},
    {"stocking", "fingerlingMaxDensity", Kind::Number, 0, kAny, false, kNone, kNone, "fish per ha",
     "largest fingerling stocking density a host offers", "the hosts' stocking choices",
     FENNOW_NUMBER(stocking.fingerlingMaxDensity)},
    {"stocking", "adultMaxDensity", Kind::Number, 0, kAny, false, kNone, kNone, "fish per ha",
     "largest adult stocking density a host offers", "the hosts' stocking choices",
     FENNOW_NUMBER(stocking.adultMaxDensity)},

    {"angling", "trophyLength", Kind::Number, 0, kAny, true, kNone, kNone, "cm",
     "a caught fish at least this long is a trophy; also the scale of the trophy attribute",
     "catch statistics; angler utility", FENNOW_NUMBER(angling.settings.trophyLength)},
    {"angling", "bagDivisor", Kind::Number, 0, kAny, true, kNone, kNone, "",
     "the bag attribute of the anglers' utility is the bag limit divided by this", "angler utility",
     FENNOW_NUMBER(angling.settings.bagDivisor)},
    {"angling", "sizeDivisor", Kind::Number, 0, kAny, true, kNone, kNone, "",
     "the mean length of the catch is divided by this before its logarithm is taken", "angler utility",
     FENNOW_NUMBER(angling.settings.sizeDivisor)},
    {"angling", "regulationDivisor", Kind::Number, 0, kAny, true, kNone, kNone, "",
     "divisor of the regulation index", "angler utility", FENNOW_NUMBER(angling.settings.regulationDivisor)},
    {"angling", "selectivitySlope", Kind::Number, -kAny, kAny, false, kNone, kNone, "per cm",
     "slope of the logistic length selectivity of the anglers' gear", "catch",
     FENNOW_NUMBER(angling.selectivitySlope)},
    {"angling", "selectivityMidFraction", Kind::Number, 0, kAny, false, kNone, kNone, "fraction of lengthMax",
     "midpoint of the selectivity: selectivityMidFraction x lengthMax + 10 cm", "catch",
     FENNOW_NUMBER(angling.selectivityMidFraction)},
    {"angling", "catchability", Kind::Number, 0, kAny, false, 0.001, 0.05, "per angler unit",
     "catch rate per angler unit of a fully selected fish (from a creel survey: catch per effort over "
     "density)",
     "catch", FENNOW_NUMBER(angling.catchability)},
};

#undef FENNOW_NUMBER
#undef FENNOW_WHOLE
#undef FENNOW_FLAG

// The nine coefficient rows of the preference record, with what each one weighs.
struct PreferenceRow {
  // First half of the field's key; the angler class follows after a dot.
  std::string_view name;
  std::string_view words;
  // Points to a member of Rows rather than into an object, so the same row can be applied to
  // whichever profile is passed in.
  PerClass SpeciesPreference::Rows::*member;
};
// The order fixes where each coefficient stands in the field table. The names have to begin with
// "beta": nearestProfileKey recognises by that prefix that the dot in such a key does not separate
// a section.
constexpr std::array<PreferenceRow, 9> kPreferenceRows{{
    {"betaRegulation", "the regulation index", &SpeciesPreference::Rows::betaRegulation},
    {"betaRegulationSq", "the square of the regulation index", &SpeciesPreference::Rows::betaRegulationSq},
    {"betaBag", "the bag attribute", &SpeciesPreference::Rows::betaBag},
    {"betaTrophy", "the trophy attribute", &SpeciesPreference::Rows::betaTrophy},
    {"betaStocking", "the stocking attribute", &SpeciesPreference::Rows::betaStocking},
    {"betaWildShare", "the share of wild fish in the catch", &SpeciesPreference::Rows::betaWildShare},
    {"betaCrowding", "the crowding attribute", &SpeciesPreference::Rows::betaCrowding},
    {"betaCatch", "the decimal logarithm of the catch per angler day", &SpeciesPreference::Rows::betaCatch},
    {"betaSize", "the decimal logarithm of the mean length of the catch", &SpeciesPreference::Rows::betaSize},
}};

// The preference coefficients as fields: row r, class c is entry r x 4 + c. Their keys and words are
// built once and live as long as the program.
template <std::size_t N>
double preferenceGet(const SpeciesProfile& p) {
  // The getter is a plain function pointer and can carry no data, so the coefficient's number is a
  // template argument. With four classes, N = 6 gives row 6 / 4 = 1, betaRegulationSq, and class 6
  // % 4 = 2.
  const PreferenceRow& row = kPreferenceRows[N / kAnglerClassCount];
  return (p.angling.preference.*(row.member))[N % kAnglerClassCount];
}
template <std::size_t N>
void preferenceSet(SpeciesProfile& p, double v) {
  // Splits N as preferenceGet does; the two have to agree, or a field would read one coefficient
  // and write another.
  const PreferenceRow& row = kPreferenceRows[N / kAnglerClassCount];
  (p.angling.preference.*(row.member))[N % kAnglerClassCount] = v;
  // The coefficients may no longer be those of the named record, so the name goes, even when the
  // value written equals the old one.
  p.preferenceName.clear();
}

// Nine rows of four classes make 36 fields.
constexpr std::size_t kPreferenceFieldCount = kPreferenceRows.size() * kAnglerClassCount;

// Meant to run once, from the initialiser in profileFields. The index sequence supplies the
// numbers 0 to kPreferenceFieldCount - 1 at compile time, as the accessor templates need them.
template <std::size_t... N>
std::vector<ProfileField> allFields(std::index_sequence<N...>) {
  // The fields hold views, not strings, so the characters need an owner that outlives the table.
  // Arrays of fixed size also never move their strings, whereas a growing vector would, and short
  // strings keep their characters inside the object.
  static std::array<std::string, kPreferenceFieldCount> keys;
  static std::array<std::string, kPreferenceFieldCount> words;
  // The scalar fields come first, so the coefficients are numbered after them.
  std::vector<ProfileField> fields(std::begin(kScalarFields), std::end(kScalarFields));
  // All texts are finished before the second loop takes views of them; assigning to a string
  // afterwards could invalidate its view.
  for (std::size_t n = 0; n < kPreferenceFieldCount; ++n) {
    const PreferenceRow& row = kPreferenceRows[n / kAnglerClassCount];
    const std::string_view className = kAnglerClassNames[n % kAnglerClassCount];
    // The key itself contains a dot, so the full name has two: "preference.betaBag." and then the
    // class.
    keys[n] = std::string(row.name) + "." + std::string(className);
    words[n] = "weight of " + std::string(row.words) + " in the utility of " + std::string(className) + " anglers";
  }
  // The pack expands in order, so entry n reads the coefficient whose key is keys[n].
  const std::array<double (*)(const SpeciesProfile&), kPreferenceFieldCount> getters{&preferenceGet<N>...};
  const std::array<void (*)(SpeciesProfile&, double), kPreferenceFieldCount> setters{&preferenceSet<N>...};
  for (std::size_t n = 0; n < kPreferenceFieldCount; ++n) {
    fields.push_back(ProfileField{"preference", keys[n], Kind::Number, -kAny, kAny, false, kNone, kNone, "",
                                  words[n], "angler utility", getters[n], setters[n]});
  }
  return fields;
}


}  // namespace

// The Levenshtein distance: the fewest insertions, deletions and replacements of one character
// that turn a into b. It keeps a single row of the usual table and updates it in place. From "ab"
// to "b" the row starts as 0 1, becomes 1 1 after the a and 2 1 after the b, so the result is 1.
// An empty text is as far away as the other one is long.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Folds ASCII letters alone, so the result does not depend on the locale and other bytes have to
  // match exactly.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  std::vector<std::size_t> row(b.size() + 1);
  // Row 0: an empty beginning of a becomes the first j characters of b by j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left for j = 1, saved before row[0] is overwritten with the i
    // deletions of the new row.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Kept because the next column needs this old value as its diagonal, and the assignment
      // below destroys it.
      const std::size_t above = row[j];
      // At this moment row[j] still belongs to the previous row, which makes it the deletion,
      // while row[j - 1] is already new and stands for the insertion. The diagonal costs nothing
      // when the characters agree apart from case.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Built during the first call; C++ guarantees that threads arriving together wait for one
// initialisation. The vector is const and is never rebuilt, so spans and pointers into it stay
// valid while the program runs.
std::span<const ProfileField> profileFields() {
  static const std::vector<ProfileField> fields = allFields(std::make_index_sequence<kPreferenceFieldCount>{});
  return fields;
}

// Matches exactly, including case, on the bare key or on section and key. A bare key gives the
// first field with that key in table order.
const ProfileField* findProfileField(std::string_view key) {
  for (const ProfileField& field : profileFields()) {
    if (key == field.key) return &field;
    // The length is compared first. It puts the index of the dot within the text and keeps prefix
    // and suffix from overlapping: "biology.gsi" has 7 + 1 + 3 = 11 characters.
    if (key.size() == field.section.size() + 1 + field.key.size() && key.starts_with(field.section) &&
        key[field.section.size()] == '.' && key.ends_with(field.key)) {
      return &field;
    }
  }
  return nullptr;
}

// For "biology.gsii" the section is cut off and "gsii" is 1 away from "gsi"; 1 x 3 <= 3 holds, so
// "gsi" is suggested. At distance 2 the test would fail and the result would be empty, which
// callers take as no suggestion.
std::string nearestProfileKey(std::string_view key) {
  // A misspelt section must not add to the distance, hence the cut at the first dot. A key that
  // starts with "beta" keeps its dot, because the class behind it is part of the key;
  // "preference.betaBag." plus a class loses just the section.
  if (const std::size_t dot = key.find('.'); dot != std::string_view::npos && !key.starts_with("beta")) {
    key.remove_prefix(dot + 1);
  }
  std::string_view best;
  std::size_t bestDistance = 0;
  for (const ProfileField& field : profileFields()) {
    const std::size_t d = editDistance(key, field.key);
    // An empty best means that no field has been compared yet. The strict comparison lets the
    // earlier field win a tie.
    if (best.empty() || d < bestDistance) {
      best = field.key;
      bestDistance = d;
    }
  }
  // A near key differs in at most a third of its letters.
  return bestDistance * 3 <= std::max<std::size_t>(best.size(), 3) ? std::string(best) : std::string();
}

std::string profileNumberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Words the limits that the profile check enforces: maxAge gives "a whole number 1 to 20", weightA
// "above 0", eggFactor "0 or more" and matSlope "any finite number".
std::string acceptedRange(const ProfileField& field) {
  if (field.kind == Kind::Flag) return "0 or 1";
  const std::string whole = field.kind == Kind::Whole ? "a whole number " : "";
  const bool low = std::isfinite(field.minimum);
  const bool high = std::isfinite(field.maximum);
  // Does not mention an excluded minimum. That is accurate while no field with two finite limits
  // excludes its lower one; such a field would need a wording of its own.
  if (low && high) return whole + profileNumberText(field.minimum) + " to " + profileNumberText(field.maximum);
  if (low && field.minimumExcluded) return (whole.empty() ? "" : whole) + "above " + profileNumberText(field.minimum);
  if (low) return whole + profileNumberText(field.minimum) + " or more";
  // Reached without a finite minimum. The fields of that sort have no maximum either, so the
  // sentence holds for them.
  return "any finite number";
}

// Returns the sentence that explains a refusal, or nothing once the value is stored; a refused
// value leaves the profile unchanged. What is tested is whether the member can hold the value. A
// whole number outside its range, such as maxAge 25, is stored and left for checkProfile to
// report.
std::optional<std::string> setProfileField(SpeciesProfile& profile, std::string_view key, double value) {
  const ProfileField* field = findProfileField(key);
  if (field == nullptr) {
    std::string problem = "'" + std::string(key) + "' is not a profile field";
    const std::string near = nearestProfileKey(key);
    if (!near.empty()) problem += "; did you mean '" + near + "'?";
    return problem;
  }
  const std::string name = std::string(field->section) + "." + std::string(field->key);
  // Comes before the tests by kind, so those deal with finite numbers alone.
  if (!std::isfinite(value)) return name + " is " + profileNumberText(value) + ", accepted " + acceptedRange(*field);
  if (field->kind == Kind::Flag && value != 0.0 && value != 1.0) {
    return name + " is " + profileNumberText(value) + ", accepted 0 or 1";
  }
  // The bound of 1e9 lies below the largest int32_t, 2147483647, and so keeps the setter's cast
  // defined. A maxAge of 2.5 fails the first half and is answered with "accepted a whole number 1
  // to 20".
  if (field->kind == Kind::Whole && (value != std::trunc(value) || std::fabs(value) > 1e9)) {
    return name + " is " + profileNumberText(value) + ", accepted " + acceptedRange(*field);
  }
  // Goes through the setter rather than the member, because some fields do more than store: the
  // recruitment flag carries alpha and beta over, and a coefficient clears the preference name.
  field->set(profile, value);
  return std::nullopt;
}

}  // namespace fennow
