/*
 * Decides whether a species profile can be simulated and words what stands against it. The checks
 * go from cheap to costly: each field against its own limits, then rules that tie fields together,
 * then an optional simulation of a lake without anglers, and the last two run only while no error
 * has been found, because they compute with the values. Unusual but acceptable values become
 * warnings, which are gathered in either case. The simulation reports through a callback that
 * notes the first bad year in a small record, and that record is turned into a sentence
 * afterwards.
 */
#include "engine/profile_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/exact_math.h"
#include "engine/model.h"
#include "engine/profile_fields.h"
#include "simulation/simulation.h"
#include "sweep/levers.h"
#include "sweep/sweep_start.h"

namespace fennow {

namespace {

std::string fieldName(const ProfileField& field) { return std::string(field.section) + "." + std::string(field.key); }

// The finite test matters for fields without an upper limit: their maximum is infinity, and
// infinity <= infinity would pass. With an excluded minimum the limit itself fails, so
// growthIncrement 0 is refused while growthDensityCoef 0 is accepted.
bool inRange(const ProfileField& field, double value) {
  if (!std::isfinite(value)) return false;
  if (field.minimumExcluded ? value <= field.minimum : value < field.minimum) return false;
  return value <= field.maximum;
}

// The fastest fish (the fastest length group, the largest growth setting, no density) growing from
// recruitment: the first age whose maturation length it reaches, or nothing. The length it would reach
// growing as a mature fish into the last age it was tested at goes to `reach`.
std::optional<int32_t> firstMatureAge(const SpeciesBiology& b, double& reach) {
  // Best-case factors: if even this fish never matures, no slower one does.
  constexpr double kFastestGroup = 1.3;
  constexpr double kFastestGrowth = 1.2;
  const double g = b.gsi * b.investmentFactor;
  const double q = g / (g + 3.0);
  const double h = kFastestGroup * (kFastestGrowth * b.growthIncrement);
  double length = b.recruitLength;
  for (int32_t a = 0; a < b.maxAge; ++a) {
    // The share of the increment left after reproduction. length + h x H equals 3(length + h)/(g +
    // 3): with g = 0.6, length 20 and h = 10, q is 1/6, H is 0.5 and the fish reaches 25. Past the
    // asymptotic length the term turns negative, and the 0 keeps the fish from shrinking.
    const double H = std::max(0.0, 1.0 - q * (length / h + 1.0));
    reach = length + h * H;
    // Compares the length of a fish that already pays for reproduction, which is shorter than
    // length + h whenever g is above 0.
    if (reach >= b.matSlope * (a + 1) + b.matIntercept) return a + 1;
    // Still immature, so it keeps the whole increment for the next age.
    length += h;
  }
  return std::nullopt;
}

// Expects fields that each lie within their own limits, which checkProfile ensures by calling it
// on an empty error list.
void crossRules(const SpeciesProfile& p, std::vector<std::string>& errors) {
  const SpeciesBiology& b = p.biology;
  const std::string maxAge = std::to_string(b.maxAge);
  if (b.ageMaturation > b.maxAge) {
    errors.push_back("biology.ageMaturation is " + std::to_string(b.ageMaturation) + ", accepted 0 to maxAge (" +
                     maxAge + ")");
  }
  if (p.stocking.adultAge > b.maxAge) {
    errors.push_back("stocking.adultAge is " + std::to_string(p.stocking.adultAge) + ", accepted 1 to maxAge (" +
                     maxAge + ")");
  }
  // A reference of 0 is accepted by the field's own range and is fine where fish reproduce
  // naturally, so the rule can only be stated here.
  if (!b.naturalRecruitment && !(b.l2Reference > 0.0)) {
    errors.push_back("biology.l2Reference is " + profileNumberText(b.l2Reference) +
                     ", accepted above 0 in a lake without natural reproduction (its natural mortality is "
                     "relative to it)");
  }
  double reach = 0.0;
  if (!firstMatureAge(b, reach)) {
    // Taken at maxAge because reach, after a failed search, is the length for that same age; the
    // two numbers in the sentence are then comparable. Both are rounded to one decimal: 41.27
    // becomes 413 / 10 = 41.3.
    const double threshold = b.matSlope * b.maxAge + b.matIntercept;
    errors.push_back("biology.matIntercept is " + profileNumberText(b.matIntercept) + " with matSlope " +
                     profileNumberText(b.matSlope) + ": no fish reaches the maturation length (growing into age " +
                     maxAge + " the fastest reaches " + profileNumberText(std::round(reach * 10.0) / 10.0) +
                     " cm of the " + profileNumberText(std::round(threshold * 10.0) / 10.0) +
                     " cm needed); accepted a threshold that a fish reaches by maxAge");
  }
}

void usualRanges(const SpeciesProfile& p, std::vector<std::string>& warnings) {
  for (const ProfileField& field : profileFields()) {
    // NaN in usualLow marks a field without a usual range.
    if (std::isnan(field.usualLow)) continue;
    const double value = field.get(p);
    if (value < field.usualLow || value > field.usualHigh) {
      warnings.push_back(fieldName(field) + " is " + profileNumberText(value) + ", usually " +
                         profileNumberText(field.usualLow) + " to " + profileNumberText(field.usualHigh));
    }
  }
  const double linf = asymptoticLength(p);
  // Written as a negated range so that NaN warns too. With gsi 0 the length is infinite and lands
  // here as well.
  if (!(linf >= 20.0 && linf <= 200.0)) {
    warnings.push_back("L-infinity (3 x growthIncrement / (gsi x investmentFactor)) is " +
                       profileNumberText(std::round(linf * 10.0) / 10.0) + " cm, usually 20 to 200 cm");
  }
  const double k = growthRateK(p);
  if (!(k >= 0.05 && k <= 0.8)) {
    warnings.push_back("K (ln(1 + gsi x investmentFactor / 3)) is " + profileNumberText(std::round(k * 1000.0) / 1000.0) +
                       " per year, usually 0.05 to 0.8");
  }
}

// What the recorder of the dry run saw: the first year with a number that is not finite or without fish.
struct DryRunWatch {
  // Set by the caller before the run; the two years below stay 0 until something is seen.
  int32_t maxAge = 0;
  int32_t notFinite = 0;
  int32_t empty = 0;
};

// Fewer fish per ha than this count as a lake without fish.
constexpr double kFewestFish = 1.0;

// Called by the simulation with the address of the watch as its context. It only reads the lake
// and writes the watch.
void watchYear(void* context, int32_t year, const LakeState& lake) {
  auto& watch = *static_cast<DryRunWatch*>(context);
  double n = 0.0;
  double b = 0.0;
  for (int32_t a = 0; a <= watch.maxAge; ++a) {
    for (int32_t g = 0; g < kLengthGroups; ++g) {
      for (const Cohort* c : {&lake.wild[cohortIndex(a, g)], &lake.stocked[cohortIndex(a, g)]}) {
        n += c->N;
        // The sum has no meaning as a quantity. It is a probe: one NaN or infinity among the
        // addends makes the total not finite, so a single test covers all cohorts.
        b += c->B + c->length + c->weight;
      }
    }
  }
  if (watch.notFinite == 0 && !(std::isfinite(n) && std::isfinite(b))) watch.notFinite = year;
  // Year 1 is not judged. The negated comparison also counts a NaN total as empty, which is why
  // dryRunProblem looks at notFinite first.
  if (watch.empty == 0 && year > 1 && !(n >= kFewestFish)) watch.empty = year;
}

// Simulates in a model of its own, so nothing of a running sweep is touched, and returns nothing
// when the lake stays finite and populated.
std::optional<std::string> dryRunProblem(const SpeciesProfile& profile) {
  auto model = std::make_unique<Model>();
  model->settings.profile = profile;
  model->settings.licenceDensity = 0.0;
  startSweep(model->settings, model->sweep, model->population);
  resetForBaseline(model->sweep, model->population.currentSpecies, 0.0, kLeverMsl);
  Management& management = model->sweep.management;
  const bool stockedOnly = !profile.biology.naturalRecruitment;
  if (stockedOnly) {
    // A budget of 100 money units per ha of fingerlings every year.
    prepareYoyStocking(model->sweep, model->population.currentStocking, 4);
    // Without stocking, a lake that has no natural reproduction would stay empty and be reported
    // from year 2.
    management.stockYoy = true;
    management.yoyStockingLevel = model->sweep.ranges.stockingTop;
  }
  DryRunWatch watch;
  // Keeps watchYear's loop inside the cohort arrays, whose ages end at kAges - 1.
  watch.maxAge = std::min<int32_t>(profile.biology.maxAge, kAges - 1);
  simulateScenario(model->population, model->angling, management, YearRecorder{&watchYear, &watch});
  const std::string run = stockedOnly ? "the dry run (150 years without anglers, fingerlings stocked every year)"
                                      : "the dry run (150 years without anglers or stocking)";
  if (watch.notFinite != 0) {
    return run + " gives numbers that are not finite from year " + std::to_string(watch.notFinite) +
           "; check srAlpha, srBeta, the growth and the natural mortality";
  }
  if (watch.empty != 0) {
    return run + " leaves fewer than " + profileNumberText(kFewestFish) + " fish per ha in the lake from year " +
           std::to_string(watch.empty) +
           (stockedOnly ? "; check the stocking fields and the natural mortality"
                        : "; check srAlpha, gsi, eggWeight and the maturation length");
  }
  return std::nullopt;
}

}  // namespace

// The length at which a mature fish stops growing: L = 3(L + h)/(g + 3) solves to 3h/g. An
// increment of 15 with g = 0.5 gives 90 cm.
double asymptoticLength(const SpeciesProfile& profile) {
  return 3.0 * profile.biology.growthIncrement / (profile.biology.gsi * profile.biology.investmentFactor);
}

// Each year a mature fish's distance to the asymptotic length shrinks by the factor 3/(3 + g), and
// K is minus the logarithm of that factor. For g = 0.5 it is ln(1.1667), about 0.154.
double growthRateK(const SpeciesProfile& profile) {
  return math::log(1.0 + profile.biology.gsi * profile.biology.investmentFactor / 3.0);
}

// Errors keep a fixed order: the name, the fields in table order, the cross rules, the dry run.
// Callers that show just the first one rely on it.
ProfileReport checkProfile(const SpeciesProfile& profile, bool dryRun) {
  ProfileReport report;
  if (profile.name.empty()) report.errors.push_back("name is empty, accepted a text that names the profile");
  for (const ProfileField& field : profileFields()) {
    const double value = field.get(profile);
    if (!inRange(field, value)) {
      report.errors.push_back(fieldName(field) + " is " + profileNumberText(value) + ", accepted " +
                              acceptedRange(field));
    }
  }
  // The cross rules and the dry run need values that can be computed with.
  if (report.errors.empty()) crossRules(profile, report.errors);
  usualRanges(profile, report.warnings);
  if (dryRun && report.errors.empty()) {
    if (auto problem = dryRunProblem(profile)) report.errors.push_back(*problem);
  }
  return report;
}

// Includes the dry run, so each call on an otherwise valid profile costs a full simulation.
std::optional<std::string> profileError(const SpeciesProfile& profile) {
  ProfileReport report = checkProfile(profile, true);
  if (report.errors.empty()) return std::nullopt;
  return report.errors.front();
}

}  // namespace fennow
