// Regulations: the management in force from the first angling year on, as a manager states it (size
// limits in cm, a bag, licences, stocking in fish per ha), and the lists of them that a sweep over
// any lever values or a grid of two levers makes.
//
// A regulation means exactly the management a sweep's level puts in force: a regulation whose
// fields equal a level's lever values simulates that level bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/management.h"
#include "core/species.h"

namespace fennow {

// The fields of a regulation, in the order of its table and of the CSV columns after the name.
inline constexpr int kRegulationFieldCount = 8;
inline constexpr int kFieldMinSize = 0;
inline constexpr int kFieldMaxSize = 1;
inline constexpr int kFieldBag = 2;
inline constexpr int kFieldLicenceDensity = 3;
inline constexpr int kFieldFry = 4;
inline constexpr int kFieldFingerlings = 5;
inline constexpr int kFieldAdults = 6;
inline constexpr int kFieldStockingInterval = 7;

// One field: its name (CSV column, CLI key, R column, JSON key), unit, meaning, what leaving it
// empty means, and its accepted values (lowest..highest, whole numbers only when `whole`).
struct RegulationFieldRule {
  std::string_view name;
  std::string_view unit;
  std::string_view words;
  std::string_view none;
  double lowest;
  double highest;
  bool whole;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::max();

inline constexpr std::array<RegulationFieldRule, kRegulationFieldCount> kRegulationFields{{
    {"min_size_cm", "cm", "minimum size: fish shorter than this are released", "no minimum size", 0.0,
     kUnbounded, false},
    {"max_size_cm", "cm", "maximum size: fish longer than this are released (with a minimum size, a slot)",
     "no maximum size", 0.0, kUnbounded, false},
    {"bag", "fish per angler and day", "bag limit",
     "the bag of 10 fish that the model's unregulated lake has", 0.0, kUnbounded, false},
    {"licence_density", "licences per ha", "angling licences sold per ha of lake",
     "the licence density of the settings", 0.0, kUnbounded, false},
    {"fry", "fish per ha per stocking event", "fry stocked", "no fry stocked", 0.0, kUnbounded, false},
    {"fingerlings", "fish per ha per stocking event", "fingerlings stocked", "no fingerlings stocked", 0.0,
     kUnbounded, false},
    {"adults", "fish per ha per stocking event", "adult fish stocked (at the species' adult stocking age)",
     "no adults stocked", 0.0, kUnbounded, false},
    {"stocking_interval_years", "years", "years between stocking events",
     "the stocking interval of the settings", 1.0, 5.0, true},
}};

// The field of that name, nothing for an unknown name.
std::optional<int> regulationFieldIndex(std::string_view name);

// A named regulation; a NaN field is left empty (its `none` meaning holds).
struct Regulation {
  std::string name;
  std::array<double, kRegulationFieldCount> values{
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
};

// Why the regulation cannot run, in one sentence naming it and the field with its accepted values;
// nothing when it can.
std::optional<std::string> regulationProblem(const Regulation& regulation);

// The management the regulation puts in force. `unregulated` is the management of a sweep's
// baseline (the sweep start's management after the baseline reset for a lever other than the upper
// size limit, habitat applied): what every empty field keeps. Lengths become fractions of the
// species' maximum length whose product with it is the given length.
Management regulationManagement(const Regulation& regulation, const Management& unregulated,
                                const SpeciesBiology& species, const SpeciesStocking& stocking);

// A fraction f of the maximum length L with L x f == cm where such a double exists next to cm / L.
double lengthFraction(double cm, double L);

// The most simulations one evaluation, lever sweep or grid may ask for.
inline constexpr std::size_t kMaxRegulations = 2500;

// The regulations of a sweep of one field over `values`: the base regulation with that field set,
// named "min_size_cm=45".
std::vector<Regulation> leverRegulations(const Regulation& base, int field, const std::vector<double>& values);
// The cells of a grid of two fields, the first field's values outer: "min_size_cm=45, bag=3".
std::vector<Regulation> gridRegulations(const Regulation& base, int firstField, const std::vector<double>& first,
                                        int secondField, const std::vector<double>& second);

// Why a list of regulations with that status quo cannot run (empty, too many, a duplicate name, a bad
// regulation, a status quo outside the list); nothing when it can.
std::optional<std::string> regulationListProblem(const std::vector<Regulation>& regulations, std::size_t statusQuo);

// Values from "30:70:5" (from, to, step; `to` included when a step lands on it within a millionth of a
// step) or "30,40,55"; nothing with the reason in problem for text that is neither, a step of 0 or
// one that does not lead from `from` to `to`, or more than kMaxRegulations values.
std::optional<std::vector<double>> parseLeverValues(std::string_view text, std::string& problem);

// Reads "today: min_size_cm=45, bag=3" into regulation (the name before the first colon, then
// field=value pairs separated by commas; "field=" leaves the field empty). Checks the syntax and the
// field names, not the values; false with one sentence in problem otherwise.
bool parseRegulation(std::string_view text, Regulation& regulation, std::string& problem);

// The shortest text that reads back as the same double ("45", "3.0000000000000004").
std::string shortestText(double value);

}  // namespace fennow
