/*
 * Checks the catalogue of uncertainty terms and numbers against the check that reads descriptions,
 * both through the C interface. The tests walk each table by index, build a small JSON description
 * from the entry and pass it to fennow_ensemble_check with default settings. A catalogue that
 * promises a range or a distribution the check does not honour fails here. The last test covers
 * the table functions themselves, with indices just outside and null results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fennow/engine.h"

namespace {

// The description that sets one number of the catalogue ("cv", "recruitment.sd") to value.
std::string describing(const std::string& name, double value) {
  // Seventeen significant digits bring a double back to the same bits, so a value one step past a
  // bound is still past it after the trip through text.
  char number[64];
  std::snprintf(number, sizeof number, "%.17g", value);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    return "{\"biology.growthIncrement\": {\"dist\": \"lognormal\", \"" + name + "\": " + number + "}}";
  }
  return "{\"" + name.substr(0, dot) + "\": {\"" + name.substr(dot + 1) + "\": " + number + "}}";
}

int check(const std::string& description, std::string& message) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  fennow_ensemble ensemble;
  fennow_ensemble_init(&ensemble);
  // Only the pointer is stored, so description has to outlive the check call below.
  ensemble.uncertainty = description.c_str();
  char text[512] = "";
  const int code = fennow_ensemble_check(&settings, &ensemble, text, sizeof text);
  message = text;
  return code;
}

// Each bound the catalogue gives is where the check of a description turns a value away, and the
// sentence names the range in the catalogue's words.
TEST(UncertaintyTerms, NumbersHaveTheBoundsOfTheChecks) {
  // With an empty table the loop would pass without checking anything.
  ASSERT_GT(fennow_uncertainty_number_count(), 0);
  for (int32_t i = 0; i < fennow_uncertainty_number_count(); ++i) {
    fennow_uncertainty_number_info n{};
    ASSERT_EQ(fennow_uncertainty_number(i, &n), FENNOW_OK);
    SCOPED_TRACE(n.name);
    std::string message;
    EXPECT_EQ(check(describing(n.name, n.neutral), message), FENNOW_OK) << message;
    struct Bound { double value; bool excluded; double outward; };
    for (const Bound& b : {Bound{n.minimum, n.minimum_excluded != 0, -HUGE_VAL}, Bound{n.maximum, n.maximum_excluded != 0, HUGE_VAL}}) {
      const int atBound = check(describing(n.name, b.value), message);
      EXPECT_EQ(atBound, b.excluded ? FENNOW_E_SETTING : FENNOW_OK) << b.value << ": " << message;
      // An excluded bound is itself the first value refused; an included one needs the next double
      // outward, so an included maximum of 1 is tried as 1.0000000000000002.
      const double beyond = b.excluded ? b.value : std::nextafter(b.value, b.outward);
      ASSERT_EQ(check(describing(n.name, beyond), message), FENNOW_E_SETTING) << beyond;
      EXPECT_NE(message.find(std::string("accepted ") + n.accepted), std::string::npos) << message;
    }
  }
}

// Every distribution a field may take is accepted by the check with its required members alone.
TEST(UncertaintyTerms, EachDistributionRunsWithItsRequiredMembers) {
  for (int32_t i = 0; i < fennow_uncertainty_term_count(); ++i) {
    fennow_uncertainty_term_info t{};
    ASSERT_EQ(fennow_uncertainty_term(i, &t), FENNOW_OK);
    SCOPED_TRACE(t.name);
    EXPECT_NE(std::string(t.words), "");
    const std::string required = t.required;
    std::string description;
    // Recruitment is a section of its own without a dist member, so its smallest description is an
    // empty object.
    if (std::string(t.name) == "recruitment") {
      description = "{\"recruitment\": {}}";
    } else {
      description = "{\"biology.growthIncrement\": {\"dist\": \"" + std::string(t.name) + "\"";
      if (required.find("cv") != std::string::npos) description += ", \"cv\": 0.1";
      if (required.find("lower") != std::string::npos) description += ", \"lower\": 10, \"upper\": 30";
      description += "}}";
    }
    std::string message;
    EXPECT_EQ(check(description, message), FENNOW_OK) << description << ": " << message;
  }
}

TEST(UncertaintyTerms, IndicesOutsideTheTablesAreRefused) {
  fennow_uncertainty_term_info t{};
  fennow_uncertainty_number_info n{};
  // The index -1 and the count are the nearest values on either side of the valid range 0 to count
  // - 1.
  for (const int32_t index : {-1, fennow_uncertainty_term_count()}) EXPECT_EQ(fennow_uncertainty_term(index, &t), FENNOW_E_ARGUMENT);
  for (const int32_t index : {-1, fennow_uncertainty_number_count()}) EXPECT_EQ(fennow_uncertainty_number(index, &n), FENNOW_E_ARGUMENT);
  EXPECT_EQ(fennow_uncertainty_term(0, nullptr), FENNOW_E_ARGUMENT);
  EXPECT_EQ(fennow_uncertainty_number(0, nullptr), FENNOW_E_ARGUMENT);
}

}  // namespace
