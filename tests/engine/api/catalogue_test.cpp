// The catalogue as a host sees it through the shared library: it agrees with the desktop getters and
// names exactly the files a sweep writes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fennow/FennowModel.h"
#include "fennow/engine.h"

namespace {

// Sets nothing itself: Pike and type 0 are what fennow_settings_init starts with, so a change of
// those defaults would change what the tests here ask for.
fennow_settings pikeType0() {
  fennow_settings settings;
  fennow_settings_init(&settings);
  return settings;
}

// A repetition of -1 names a final output table, 0 and up a detail file. A refused label is
// reported here and gives an empty name, so the test goes on and the caller's comparison fails
// too.
std::string fileName(const fennow_settings& settings, const std::string& label, int32_t repetition) {
  char buffer[256];
  const int length = fennow_result_file_name(&settings, label.c_str(), repetition, buffer, sizeof buffer);
  EXPECT_GT(length, 0) << label;
  return length > 0 ? std::string(buffer) : std::string();
}

TEST(Catalogue, SpeciesFactsAreThoseOfTheDesktopGetters) {
  ASSERT_EQ(fennow_species_count(), 12);
  std::set<int32_t> codes;
  for (int32_t i = 0; i < fennow_species_count(); ++i) {
    fennow_species_info species{};
    ASSERT_EQ(fennow_species(i, &species), FENNOW_OK);
    SCOPED_TRACE(species.key);
    codes.insert(species.code);
    fennow_species_info byCode{};
    // Looking a species up by position and by code must lead to the same entry.
    ASSERT_EQ(fennow_species_by_code(species.code, &byCode), FENNOW_OK);
    EXPECT_STREQ(byCode.key, species.key);
    // The codes above 10 are the lakes that live from stocking alone, so code 11 gives 0 and code
    // 5 gives 1.
    EXPECT_EQ(species.natural_reproduction, species.code > 10 ? 0 : 1);

    // The length and density getters take no species, they answer for the one set last, so this
    // call must come before them.
    setParams(species.code, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
    EXPECT_EQ(species.max_length_cm, getLength(0));
    EXPECT_EQ(species.fry_length_cm, getLength(1));
    EXPECT_EQ(species.fingerling_length_cm, getLength(2));
    EXPECT_EQ(species.age_maturation, getAgeMaturation(species.code));
    EXPECT_EQ(species.max_fry_density, getMaxDensity(0));
    EXPECT_EQ(species.max_fingerling_density, getMaxDensity(1));
    EXPECT_EQ(species.max_adult_density, getMaxDensity(2));
  }
  // A set drops duplicates, so 12 entries mean that no code occurs twice. The codes are 1 to 9 and
  // 11 to 13, with a gap at 10.
  EXPECT_EQ(codes.size(), 12u);
  EXPECT_EQ(codes.count(10), 0u);

  fennow_species_info first{};
  // Position and code are different numbers: position 0 holds code 5.
  ASSERT_EQ(fennow_species(0, &first), FENNOW_OK);
  EXPECT_EQ(first.code, 5);
  EXPECT_STREQ(first.name, "Pike");
  fennow_species_info eel{};
  ASSERT_EQ(fennow_species_by_code(11, &eel), FENNOW_OK);
  EXPECT_STREQ(eel.name, "Eel");
  EXPECT_STREQ(eel.key, "eel-stocked");
  // One code below the range, the one in the gap and one above the range.
  for (int32_t code : {0, 10, 14}) EXPECT_EQ(fennow_species_by_code(code, &eel), FENNOW_E_ARGUMENT) << code;
  EXPECT_EQ(fennow_species(12, &eel), FENNOW_E_ARGUMENT);
}

// Every variable and detail kind of a Pike type-0 sweep names one of the files that sweep writes.
TEST(Catalogue, VariablesAndDetailsNameTheFilesOfASweep) {
  // Only the file names of the golden set are used here, not the contents.
  const std::filesystem::path golden = std::filesystem::path(FENNOW_TEST_DATA) / "pike_type0";
  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(golden)) written.insert(entry.path().filename().string());

  const fennow_settings settings = pikeType0();
  ASSERT_EQ(fennow_variable_count(), 36);
  std::set<std::string> named;
  for (int32_t i = 0; i < fennow_variable_count(); ++i) {
    fennow_variable_info variable{};
    ASSERT_EQ(fennow_variable(i, &variable), FENNOW_OK);
    SCOPED_TRACE(variable.label);
    // The variables with one table per angler class come last: positions 24 to 35, twelve of the
    // 36.
    EXPECT_EQ(variable.per_angler_class, i >= 24 ? 1 : 0);
    EXPECT_GT(std::strlen(variable.words), 0u);
    EXPECT_GT(std::strlen(variable.unit), 0u);
    // A variable kept per class has no file under its bare label, so its table for the generic
    // class stands for it.
    const std::string label = std::string(variable.label) + (variable.per_angler_class ? "Generic" : "");
    named.insert(fileName(settings, label, -1));
  }
  // The golden set holds the two age summaries of the detail files.
  for (int32_t kind : {0, 1}) named.insert(fileName(settings, fennow_detail_name(kind), 0));
  // Comparing whole sets catches a named file that is not written as well as a written file that
  // is not named: 36 variables and 2 age summaries make 38 names.
  EXPECT_EQ(named, written);

  fennow_variable_info variable{};
  ASSERT_EQ(fennow_variable(10, &variable), FENNOW_OK);
  EXPECT_STREQ(variable.label, "Nd_lake");
  EXPECT_EQ(variable.output_variable, 1);
  EXPECT_EQ(fennow_variable(36, &variable), FENNOW_E_ARGUMENT);
}

TEST(Catalogue, ResultFileNamesFollowTheSettingsAndRejectUnknownLabels) {
  fennow_settings settings = pikeType0();
  settings.species_code = 12;
  settings.scenario_type = 3;
  settings.licence_density = 2.5;
  // The density is written with six decimals, so 2.5 becomes 2.500000. A repetition, as in the
  // next check, adds its number at the end as _line3.
  EXPECT_EQ(fileName(settings, "WTPClass2", -1), "Carp_final_output_WTPClass2_Harv_regsvar3lic2.500000.txt");
  EXPECT_EQ(fileName(settings, "Size_classes_EndYr", 3), "Carp_final_output_Size_classes_EndYr_Harv_regsvar3lic2.500000_line3.txt");

  // Like snprintf: the whole length comes back, the buffer holds what fits.
  char small[8];
  const int length = fennow_result_file_name(&settings, "Nd_lake", -1, small, sizeof small);
  EXPECT_EQ(length, static_cast<int>(std::strlen("Carp_final_output_Nd_lake_Harv_regsvar3lic2.500000.txt")));
  // Eight bytes hold seven characters and the closing zero.
  EXPECT_STREQ(small, "Carp_fi");
  // A null buffer of size 0 asks for the length alone, so a caller can measure first and allocate
  // after.
  EXPECT_EQ(fennow_result_file_name(&settings, "Nd_lake", -1, nullptr, 0), length);

  struct Case {
    const char* label;
    int32_t repetition;
  };
  // In order: a per-class label without its class, a class on a label that has none, a class
  // beyond the last, a repetition for a final table, a detail label without a repetition, one with
  // repetition 4 where 3 is still accepted, and an empty label.
  for (const Case& c : {Case{"WTP", -1}, Case{"Nd_lakeGeneric", -1}, Case{"WTPClass4", -1}, Case{"Nd_lake", 0},
                        Case{"Wild_N_L_EndYr", -1}, Case{"Wild_N_L_EndYr", 4}, Case{"", -1}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(fennow_result_file_name(&settings, c.label, c.repetition, small, sizeof small), FENNOW_E_ARGUMENT);
  }
  // The species is checked too: the label is a good one, but no species has code 10.
  settings.species_code = 10;
  EXPECT_EQ(fennow_result_file_name(&settings, "Nd_lake", -1, small, sizeof small), FENNOW_E_ARGUMENT);
}

TEST(Catalogue, PlansLeversAndColumnsFitTogether) {
  ASSERT_EQ(fennow_scenario_type_count(), 8);
  const int32_t simulations[] = {66, 99, 99, 99, 132, 132, 132, 132};
  for (int32_t type = 0; type < 8; ++type) {
    fennow_plan_info plan{};
    ASSERT_EQ(fennow_plan(type, &plan), FENNOW_OK);
    EXPECT_EQ(plan.level_simulations, simulations[type]) << type;
    // Each scenario runs all 11 levels once per repetition. Type 4 has 3 scenarios and 4
    // repetitions: 3 * 4 * 11 = 132.
    EXPECT_EQ(plan.level_simulations, plan.scenarios * plan.repetitions * 11) << type;
    for (int32_t s = 0; s < plan.scenarios; ++s) {
      fennow_scenario_info scenario{};
      ASSERT_EQ(fennow_plan_scenario(type, s, &scenario), FENNOW_OK);
      // A scenario has a second lever as its axis exactly when the plan repeats; otherwise the
      // lever is -1 and the words are empty.
      EXPECT_EQ(scenario.axis_lever == -1, plan.repetitions == 1) << type;
      EXPECT_EQ(std::strlen(scenario.axis_words) == 0, plan.repetitions == 1) << type;
    }
    fennow_scenario_info beyond{};
    EXPECT_EQ(fennow_plan_scenario(type, plan.scenarios, &beyond), FENNOW_E_ARGUMENT);
  }
  fennow_scenario_info scenario{};
  ASSERT_EQ(fennow_plan_scenario(7, 1, &scenario), FENNOW_OK);
  // Lever numbers are positions in the names listed below: this scenario varies USL and repeats
  // over Bag.
  EXPECT_EQ(scenario.lever, 1);
  EXPECT_EQ(scenario.axis_lever, 2);
  EXPECT_EQ(scenario.repetition_levels[1], 0.7);
  fennow_plan_info plan{};
  EXPECT_EQ(fennow_plan(8, &plan), FENNOW_E_ARGUMENT);

  ASSERT_EQ(fennow_settings_column_count(), 10);
  EXPECT_STREQ(fennow_settings_column_label(0), "Lic_Nha");
  EXPECT_EQ(fennow_settings_column_label(10), nullptr);
  ASSERT_EQ(fennow_lever_count(), 6);
  const char* const names[] = {"MSL", "USL", "Bag", "Stk_fry", "Stk_finger", "Stk_adult"};
  // Fry and fingerlings share one settings column, so the six levers lead to only five different
  // columns.
  const char* const columns[] = {"MSL_cm", "USL_cm", "Bag_Limit", "YOY_stock_density_Nha", "YOY_stock_density_Nha",
                                 "NonYOY_stock_density_Nha"};
  for (int32_t l = 0; l < 6; ++l) {
    fennow_lever_info lever{};
    ASSERT_EQ(fennow_lever(l, &lever), FENNOW_OK);
    EXPECT_STREQ(lever.name, names[l]);
    EXPECT_STREQ(lever.column_label, columns[l]);
    // The lever's column number must lead back to the same label among the settings columns.
    EXPECT_STREQ(fennow_settings_column_label(lever.column), lever.column_label);
  }
  EXPECT_STREQ(fennow_angler_class_name(2), "Class2");
  // Functions that return text have no error code to give, so a position past the end comes back
  // as null.
  EXPECT_EQ(fennow_angler_class_name(4), nullptr);
  EXPECT_EQ(fennow_detail_name(4), nullptr);
}

TEST(Catalogue, IndexSettingsListWhatTheirIndexesSelect) {
  const std::pair<const char*, std::vector<double>> cases[] = {
      {"habitat_dd_index", {0.5, 0.75, 1.0, 2.0}},
      {"habitat_slope_index", {0.5, 0.75, 1.0, 2.0}},
      {"growth_index", {0.6, 0.8, 1.0, 1.2}},
      {"survival_index", {0.5, 0.75, 0.9, 1.0}},
      {"stocking_interval_index", {1, 2, 3, 4, 5}},
  };
  for (const auto& [field, expected] : cases) {
    // Eight places are more than the longest list of five needs, so the returned count is that of
    // a complete list, and the resize below cuts off the unused -1 entries.
    std::vector<double> values(8, -1.0);
    ASSERT_EQ(fennow_setting_values(field, values.data(), 8), static_cast<int32_t>(expected.size())) << field;
    values.resize(expected.size());
    EXPECT_EQ(values, expected) << field;
  }
  // A short buffer gets only what fits; the count is the whole.
  double first[2] = {-1.0, -1.0};
  EXPECT_EQ(fennow_setting_values("growth_index", first, 1), 4);
  EXPECT_EQ(first[0], 0.6);
  // The untouched -1 shows that nothing was written past the capacity of 1.
  EXPECT_EQ(first[1], -1.0);
  EXPECT_EQ(fennow_setting_values("growth_index", nullptr, 0), 4);
  // Known settings that are not indexes, a name in the wrong case and an empty name all give 0
  // values rather than an error code.
  for (const char* other : {"species_code", "licence_density", "Growth_index", ""}) {
    EXPECT_EQ(fennow_setting_values(other, first, 2), 0) << other;
  }
  EXPECT_EQ(fennow_setting_values(nullptr, first, 2), 0);
}

TEST(Catalogue, SettingsStartAtTheValuesAtLoadWithPike) {
  fennow_settings settings;
  // Filling the record with a pattern first makes a field that init leaves alone stand out, where
  // memory that happened to be zero could hide it.
  std::memset(&settings, 0x5a, sizeof settings);
  fennow_settings_init(&settings);
  EXPECT_EQ(settings.struct_size, sizeof(fennow_settings));
  EXPECT_EQ(settings.species_code, 5);
  EXPECT_EQ(settings.licence_density, 5.0);
  EXPECT_EQ(settings.habitat_dd_index, 2);
  EXPECT_EQ(settings.survival_index, 3);
  EXPECT_EQ(settings.class_percent[2], 0);
  EXPECT_EQ(settings.threads, 0);
  // The function answers for the loaded library and the constant comes from the header this test
  // was compiled with, so the two must belong together.
  EXPECT_EQ(fennow_engine_version(), FENNOW_ENGINE_VERSION);
}

}  // namespace
