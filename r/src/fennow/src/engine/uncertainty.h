// The uncertainty description beside a profile: a distribution for any number field of the profile
// and the recruitment process error, and the parameter sets and recruitment deviations of the draws
// of an ensemble made from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dimensions.h"
#include "core/random.h"
#include "core/species_profile.h"
#include "engine/profile_fields.h"

namespace fennow {

struct UncertainField {
  const ProfileField* field = nullptr;
  FieldDistribution distribution;
  uint32_t stream = 0;  // from the field's name, so adding fields to the profile moves no draw
};

struct Uncertainty {
  std::vector<UncertainField> fields;  // in the order of the profile's field table
  // Recruitment process error: standard deviation of the log deviation and its lag-1 autocorrelation.
  double recruitmentSd = 0.0;
  double recruitmentAutocorrelation = 0.0;

  bool empty() const { return fields.empty() && recruitmentSd == 0.0; }
};

inline constexpr std::string_view kRecruitmentKey = "recruitment";

// The description from the JSON text of its object ({"biology.growthIncrement": {"dist": "lognormal",
// "cv": 0.1}, "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}) or of a whole profile file with an
// "uncertainty" member (no member: no uncertainty). A normal or lognormal field's mean is the
// profile's value unless given; its truncation is the field's accepted range unless lower and upper
// narrow it. Nothing, with one sentence naming the field, when the description cannot be used.
std::optional<Uncertainty> readUncertainty(std::string_view text, const SpeciesProfile& profile, std::string& problem);

// The uncertainty read from the lower,upper columns of a profile CSV: a uniform distribution for
// every row that gives both.
std::optional<Uncertainty> readCsvUncertainty(std::string_view text, const SpeciesProfile& profile,
                                              std::string& problem);

// The profile text without its "uncertainty" member (a JSON profile), or as it is.
std::string withoutUncertainty(std::string_view text);

// The profile of draw `draw`: each uncertain field set to its drawn value (fieldValues in the order of
// uncertainty.fields). False, with the sentence, when a truncated distribution gave no value.
bool drawProfile(const SpeciesProfile& base, const Uncertainty& uncertainty, uint64_t seed, uint32_t draw,
                 SpeciesProfile& profile, std::vector<double>& fieldValues, std::string& problem);

// The multipliers of the recruits of every year of draw `draw` (1 before the first angling year): a
// lognormal AR(1) deviation exp(e_t - sd^2 / 2) with e_t = r e_(t-1) + sqrt(1 - r^2) sd z_t, started
// from its stationary spread, so that the deviations have mean 1 in every year.
std::array<double, kSimulationYears> recruitmentDeviations(const Uncertainty& uncertainty, uint64_t seed,
                                                            uint32_t draw);

// The name of a field as the description writes it ("biology.growthIncrement").
std::string uncertainFieldName(const UncertainField& field);

}  // namespace fennow
