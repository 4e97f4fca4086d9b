// Species profiles through the engine API: every built-in species written as a profile and read back,
// JSON and CSV, gives the results of its species code bit for bit in every scenario type; a profile
// names its files; the handle's calls answer as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fennow/engine.h"
#include "output/output_test_support.h"

namespace {

using fennow::testing::Files;
using fennow::testing::filesIn;
using fennow::testing::TempOutputDirectory;

// Runs sweeps through the C interface and compares whole outputs as bytes, with profiles standing
// in for species codes. A species' built-in profile is written to text, parsed back and handed to
// a run by pointer in the settings; the collected tables must then equal those of a run chosen by
// code. Other tests compare the files two such runs write, and follow a single profile handle
// through its setters, checks and survey import. Handles are freed by their owner after the run
// that reads them. The code list has no 10, for which the built-in lookup returns null.
constexpr int32_t kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

// Lets the Profile pointer release a handle on each way out of a test, an early return from a
// failed ASSERT included. unique_ptr skips the deleter for null, so a refused parse can be held in
// a Profile too.
struct ProfileFree {
  void operator()(fennow_profile* p) const { fennow_profile_free(p); }
};
using Profile = std::unique_ptr<fennow_profile, ProfileFree>;

// Calls the writer twice: with no buffer to learn the length, then into a string one byte longer,
// because the returned length leaves out the terminating zero. The final resize drops that byte,
// which would otherwise be handed on to the parser as part of the text. The writer must return a
// length of zero or more.
std::string textOf(int (*write)(const fennow_profile*, char*, size_t), const fennow_profile* profile) {
  const int length = write(profile, nullptr, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  write(profile, text.data(), text.size());
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A refused text is recorded as a failure with the parser's message, but the test goes on, so the
// caller may get a null Profile. Use it only for texts that must parse; refusals are tested by
// calling the parser directly.
Profile parsed(const std::string& text) {
  char message[512];
  Profile profile(fennow_profile_parse(text.data(), text.size(), message, sizeof message));
  EXPECT_NE(profile, nullptr) << message;
  return profile;
}

// Every table and detail table of the last run, labels and bits.
std::vector<std::string> resultsOf(const fennow_engine* engine) {
  std::vector<std::string> results;
  // Turns a table into two strings: its label, shape and column labels, then its raw values, 48
  // bytes for a 2x3 table. Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match,
  // which == on doubles would not. The copies stay comparable after the same engine has run again.
  const auto keep = [&](const fennow_table& t) {
    std::string labels = std::string(t.label) + "|" + std::to_string(t.rows) + "x" + std::to_string(t.columns);
    for (int32_t c = 0; c < t.columns; ++c) labels += std::string("|") + t.column_labels[c];
    results.push_back(labels);
    results.emplace_back(reinterpret_cast<const char*>(t.values),
                         static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.columns) * sizeof(double));
  };
  for (int32_t i = 0; i < fennow_engine_table_count(engine); ++i) {
    fennow_table table{};
    EXPECT_EQ(fennow_engine_table(engine, i, &table), FENNOW_OK);
    keep(table);
  }
  // Probes the 4 x 4 pairs of kind and r; a pair without a detail table is skipped without a
  // failure. A table present in one run and absent in the other still shows, since the lists then
  // differ in length.
  for (int32_t kind = 0; kind < 4; ++kind) {
    for (int32_t r = 0; r < 4; ++r) {
      fennow_table table{};
      if (fennow_engine_detail(engine, kind, r, &table) == FENNOW_OK) keep(table);
    }
  }
  return results;
}

// The settings come by value, but the copy still points to the caller's profile, which has to
// outlive this call. A failed run is reported with the engine's own message and does not stop the
// test.
std::vector<std::string> run(fennow_engine* engine, fennow_settings settings) {
  EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  return resultsOf(engine);
}

// One scenario type per test, so that the types run side by side.
class BuiltInAsProfile : public ::testing::TestWithParam<int32_t> {};

// The codes of one scenario type: all of them, or under the sanitizers (where each sweep takes many
// times longer) one per type, taking turns, so that the types together still cover every code.
std::vector<int32_t> codesFor([[maybe_unused]] int32_t scenarioType) {
#ifdef FENNOW_SANITIZED_BUILD
  std::vector<int32_t> codes;
  // The step of 8 equals the number of scenario types, so the types share out the 12 codes without
  // overlap: type 0 takes indexes 0 and 8 (codes 1 and 9), type 3 takes 3 and 11 (codes 4 and 13),
  // type 4 only index 4 (code 5). If the range of types changes, the step has to change with it or
  // codes are lost or repeated.
  for (std::size_t i = static_cast<std::size_t>(scenarioType); i < std::size(kCodes); i += 8) codes.push_back(kCodes[i]);
  return codes;
#else
  return std::vector<int32_t>(std::begin(kCodes), std::end(kCodes));
#endif
}

TEST_P(BuiltInAsProfile, JsonAndCsvReadBacksGiveTheSpeciesCodesResultsBitForBit) {
  fennow_engine* engine = fennow_engine_new(nullptr);
  for (const int32_t code : codesFor(GetParam())) {
    SCOPED_TRACE(code);
    fennow_settings settings;
    fennow_settings_init(&settings);
    settings.species_code = code;
    settings.scenario_type = GetParam();
    // Switches the class mix on and off by parity, so that with the full code list each species
    // and each scenario type meets both values: code 5 has 1 in type 0 and 0 in type 1. The three
    // percentages add up to 100.
    settings.class_mix = (code + GetParam()) % 2;
    settings.class_percent[0] = 30;
    settings.class_percent[1] = 50;
    settings.class_percent[2] = 20;
    // The reference run must come before the loop, which overwrites the species code and sets the
    // profile. The settings are built afresh for each code, so neither carries over to the next
    // one.
    const std::vector<std::string> byCode = run(engine, settings);
    const Profile builtin(fennow_profile_builtin(code));
    for (auto write : {&fennow_profile_to_json, &fennow_profile_to_csv}) {
      const Profile readBack = parsed(textOf(write, builtin.get()));
      // The decoy code differs from the tested one in each case (9 for code 5, otherwise 5), so a
      // run that still used the species code would produce another species' tables and fail.
      settings.species_code = code == 5 ? 9 : 5;  // the profile alone chooses the species
      settings.profile = readBack.get();
      EXPECT_TRUE(run(engine, settings) == byCode);
    }
  }
  fennow_engine_free(engine);
}

// The end of the range is excluded, so the types run are 0 to 7.
INSTANTIATE_TEST_SUITE_P(EveryScenarioType, BuiltInAsProfile, ::testing::Range(0, 8));

// Runs species 12 by code and by a renamed built-in profile into two directories, then maps each
// file of the first run to its expected name and text in the second.
TEST(ProfileRun, NamesTheFilesFromTheProfileAndWritesThoseOfTheSpeciesCodeOtherwiseTheSame) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.species_code = 12;
  TempOutputDirectory byCode;
  TempOutputDirectory byProfile;
  fennow_engine* engine = fennow_engine_new(byCode.path().string().c_str());
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  fennow_engine_free(engine);

  const Profile profile(fennow_profile_builtin(12));
  char message[256];
  ASSERT_EQ(fennow_profile_set_name(profile.get(), "Carp (lake 2)", message, sizeof message), FENNOW_OK);
  settings.profile = profile.get();
  char name[256];
  ASSERT_GT(fennow_result_file_name(&settings, "Nd_lake", -1, name, sizeof name), 0);
  // The space and both brackets each become an underscore, giving "Carp__lake_2_"; the one that
  // follows belongs to "_final_output".
  EXPECT_STREQ(name, "Carp__lake_2__final_output_Nd_lake_Harv_regsvar0lic5.txt");
  engine = fennow_engine_new(byProfile.path().string().c_str());
  ASSERT_EQ(fennow_engine_run(engine, &settings), FENNOW_OK) << fennow_engine_error(engine);
  fennow_engine_free(engine);

  const Files expected = filesIn(byCode.path());
  const Files written = filesIn(byProfile.path());
  // Equal counts, with each expected name found below, also rule out extra files in the profile's
  // run.
  ASSERT_EQ(written.size(), expected.size());
  for (const auto& [file, text] : expected) {
    SCOPED_TRACE(file);
    // Cuts the four letters of "Carp" and keeps the rest, so "Carp_final_output..." becomes
    // "Carp__lake_2__final_output...".
    std::string renamed = "Carp__lake_2_" + file.substr(4);
    ASSERT_EQ(written.count(renamed), 1u);
    // The detail files name the species in a column of their own.
    std::string want = text;
    // The position need not move on after a replacement: the new text starts with ",Carp_", which
    // no longer matches ",Carp,", so the search finds the next occurrence and the loop ends.
    for (std::size_t at = 0; (at = want.find(",Carp,", at)) != std::string::npos;) {
      want.replace(at, 6, ",Carp__lake_2_,");
    }
    EXPECT_TRUE(written.at(renamed) == want);
  }
}

TEST(ProfileRun, ABrokenProfileRunsNothingAndSaysWhy) {
  const Profile profile(fennow_profile_builtin(5));
  char message[512];
  // The setter takes this value without complaint; it is the check of the whole settings that
  // refuses it, after a dry run with the profile. The run has to refuse with the same code.
  ASSERT_EQ(fennow_profile_set(profile.get(), "srAlpha", 1e-9, message, sizeof message), FENNOW_OK);
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.profile = profile.get();
  EXPECT_EQ(fennow_settings_check(&settings, message, sizeof message), FENNOW_E_SETTING);
  EXPECT_NE(std::string(message).find("profile 'Pike': the dry run"), std::string::npos) << message;
  fennow_engine* engine = fennow_engine_new(nullptr);
  EXPECT_EQ(fennow_engine_run(engine, &settings), FENNOW_E_SETTING);
  EXPECT_NE(std::string(fennow_engine_error(engine)).find("nothing was run"), std::string::npos);
  fennow_engine_free(engine);
}

// Works on one handle from start to end, so the steps depend on their order: values set early are
// still there for the later checks.
TEST(ProfileHandle, FieldsByKeyChecksAndSurveyValues) {
  const Profile profile(fennow_profile_builtin(9));
  double value = 0.0;
  EXPECT_EQ(fennow_profile_get(profile.get(), "biology.maxAge", &value), FENNOW_OK);
  EXPECT_EQ(value, 16.0);
  EXPECT_EQ(fennow_profile_get(profile.get(), "betaCatch.Class3", &value), FENNOW_OK);
  EXPECT_EQ(value, 0.3483);
  // An unknown key is an argument error when read but a setting error when written, where a
  // message can also suggest the nearest key.
  EXPECT_EQ(fennow_profile_get(profile.get(), "maxAgee", &value), FENNOW_E_ARGUMENT);
  char message[512];
  EXPECT_EQ(fennow_profile_set(profile.get(), "catchabilty", 0.01, message, sizeof message), FENNOW_E_SETTING);
  EXPECT_STREQ(message, "'catchabilty' is not a profile field; did you mean 'catchability'?");
  EXPECT_EQ(fennow_profile_set(profile.get(), "betaCatch.Class3", 0.3, message, sizeof message), FENNOW_OK);
  EXPECT_STREQ(fennow_profile_preference(profile.get()), "");
  EXPECT_EQ(fennow_profile_set_preference(profile.get(), "Zander", message, sizeof message), FENNOW_OK);
  EXPECT_STREQ(fennow_profile_preference(profile.get()), "Zander");

  // The setter stores 2 although the accepted range ends at 1; the range is enforced by the check
  // and by the parser. The short key "gsi" and the "biology.gsi" of the report are the same field.
  EXPECT_EQ(fennow_profile_set(profile.get(), "gsi", 2.0, message, sizeof message), FENNOW_OK);
  char report[2048];
  // The result is 1 for one error line; the two warnings do not raise it. Both follow from the bad
  // gsi: a K of 1.224 is ln 3.4, that is ln(1 + 2 x 3.6 / 3).
  EXPECT_EQ(fennow_profile_check(profile.get(), 1, report, sizeof report), 1);
  EXPECT_STREQ(report,
               "error: biology.gsi is 2, accepted 0 to 1\n"
               "warning: L-infinity (3 x growthIncrement / (gsi x investmentFactor)) is 5.9 cm, usually 20 to 200 cm\n"
               "warning: K (ln(1 + gsi x investmentFactor / 3)) is 1.224 per year, usually 0.05 to 0.8\n");
  // Writing does not check, so the out-of-range profile still becomes JSON; reading that text back
  // is what fails.
  const std::string json = textOf(&fennow_profile_to_json, profile.get());
  EXPECT_EQ(fennow_profile_parse(json.data(), json.size(), message, sizeof message), nullptr);
  EXPECT_STREQ(message, "biology.gsi is 2, accepted 0 to 1");

  fennow_survey survey;
  fennow_survey_init(&survey);
  survey.linf = 90.0;
  EXPECT_EQ(fennow_profile_from_survey(profile.get(), &survey, message, sizeof message), FENNOW_E_SETTING);
  EXPECT_STREQ(message, "k is missing: linf and k are given together");
  survey.k = 0.25;
  survey.lw_a = -5.1;
  survey.lw_b = 3.1;
  survey.lw_length_mm = 1;
  // Puts gsi back inside 0 to 1 before the survey import that is expected to succeed. On success
  // the message buffer lists the fields that were set.
  EXPECT_EQ(fennow_profile_set(profile.get(), "gsi", 0.1, message, sizeof message), FENNOW_OK);
  EXPECT_EQ(fennow_profile_from_survey(profile.get(), &survey, message, sizeof message), FENNOW_OK);
  EXPECT_NE(std::string(message).find("set growthIncrement"), std::string::npos) << message;
  EXPECT_NE(std::string(message).find("set weightA"), std::string::npos) << message;
  EXPECT_EQ(fennow_profile_get(profile.get(), "weightB", &value), FENNOW_OK);
  EXPECT_EQ(value, 3.1);

  fennow_profile_field_info field{};
  ASSERT_EQ(fennow_profile_field(0, &field), FENNOW_OK);
  EXPECT_STREQ(field.key, "maxAge");
  EXPECT_STREQ(field.accepted, "a whole number 1 to 20");
  // The count is one past the last valid index, so it must be refused.
  EXPECT_EQ(fennow_profile_field(fennow_profile_field_count(), &field), FENNOW_E_ARGUMENT);
  EXPECT_EQ(fennow_profile_builtin(10), nullptr);
}

}  // namespace
