// The profile's two file forms: what one writes the other reads back bit for bit, fields left out come
// from based_on, and texts that are no profile are turned away with a sentence naming what is wrong.
#include "engine/profile_io.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/profile_fields.h"

namespace fennow {
namespace {

constexpr int32_t kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

// Compares the three names and then each listed field by its bits, so a zero that lost its sign is
// noticed. What profileFields does not list is not compared here; tests that need it compare the
// sections themselves.
void expectSameBits(const SpeciesProfile& a, const SpeciesProfile& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.basedOn, b.basedOn);
  EXPECT_EQ(a.preferenceName, b.preferenceName);
  for (const ProfileField& field : profileFields()) {
    SCOPED_TRACE(field.key);
    EXPECT_EQ(std::bit_cast<uint64_t>(field.get(a)), std::bit_cast<uint64_t>(field.get(b)));
  }
}

// On a failed read the problem and the text are reported and an empty profile is returned, so the
// caller's comparisons run on instead of dereferencing nothing.
SpeciesProfile readBack(const std::string& text) {
  std::string problem;
  const std::optional<SpeciesProfile> read = readProfile(text, problem);
  EXPECT_TRUE(read.has_value()) << problem << "\n" << text;
  return read.value_or(SpeciesProfile{});
}

TEST(ProfileForms, EveryBuiltInSpeciesReadsBackAsItWasWritten) {
  for (const int32_t code : kCodes) {
    SCOPED_TRACE(code);
    const SpeciesProfile builtin = *builtinProfile(code);
    // Both forms go through the same readProfile, which has to tell JSON from CSV by the text
    // alone.
    for (const std::string& text : {profileJson(builtin), profileCsv(builtin)}) {
      const SpeciesProfile read = readBack(text);
      expectSameBits(read, builtin);
      // Also what no field shows (the unused pair, the values no computation reads) is the species'.
      EXPECT_EQ(read.biology, builtin.biology);
      EXPECT_EQ(read.stocking, builtin.stocking);
      EXPECT_EQ(read.angling, builtin.angling);
    }
  }
}

TEST(ProfileForms, NumbersAndOwnRowsRoundTripBitForBit) {
  SpeciesProfile profile = *builtinProfile(5);
  // The quotes need escaping in both forms, the comma needs a quoted field in CSV, and the ö is
  // more than one byte in UTF-8.
  profile.name = "Lake \"Mökki\", north basin";
  // The values that follow are hard to print: a sum that is not quite 0.3, the smallest positive
  // double, the largest finite one, a negative zero and a third. Each has to survive as text with
  // all its bits.
  ASSERT_FALSE(setProfileField(profile, "growthIncrement", 0.1 + 0.2));
  ASSERT_FALSE(setProfileField(profile, "weightA", 5e-324));
  ASSERT_FALSE(setProfileField(profile, "l2Reference", 1.7976931348623157e308));
  ASSERT_FALSE(setProfileField(profile, "matSlope", -0.0));
  ASSERT_FALSE(setProfileField(profile, "betaCatch.Class2", 1.0 / 3.0));
  ASSERT_FALSE(setProfileField(profile, "rickerRecruitment", 0));
  EXPECT_EQ(profile.preferenceName, "");
  for (const std::string& text : {profileJson(profile), profileCsv(profile)}) {
    const SpeciesProfile read = readBack(text);
    expectSameBits(read, profile);
    EXPECT_EQ(read.angling.preference, profile.angling.preference);
  }
  // Written as 0.3 the number would read back as a neighbouring double, so all 17 digits have to
  // appear.
  EXPECT_NE(profileJson(profile).find("\"growthIncrement\": 0.30000000000000004"), std::string::npos);
}

TEST(ProfileForms, AnUncertaintyDescriptionBesideTheFieldsLeavesTheProfileAsItIs) {
  for (const int32_t code : kCodes) {
    SCOPED_TRACE(code);
    const SpeciesProfile builtin = *builtinProfile(code);
    std::string json = profileJson(builtin);
    // The last closing brace is that of the profile object itself, so the description lands beside
    // the sections at the top level. The inserted text starts with a comma because other keys
    // stand before it.
    json.insert(json.rfind('}'), R"(, "uncertainty": {"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},
                                    "recruitment": {"sd": 0.3}})");
    expectSameBits(readBack(json), builtin);
  }
}

TEST(ProfileForms, FieldsLeftOutComeFromBasedOn) {
  // The name perch is in lower case here and capitalised in the CSV, and both must find the same
  // species.
  const SpeciesProfile json = readBack(R"({"format": "fennow-profile/1", "based_on": "perch",
      "biology": {"maxAge": 12, "naturalReproduction": false}, "angling": {"preference": "Pike"}})");
  // The CSV form also carries a byte order mark, CRLF line ends, a comma inside quotes and rows
  // that stop after the value, none of which may change what is read.
  const SpeciesProfile csv = readBack(
      "\xEF\xBB\xBFsection,field,value,unit,meaning\r\nprofile,format,fennow-profile/1,,\r\n"
      "profile,based_on,Perch,,\r\nbiology,maxAge,12,years,\"oldest, in years\"\r\nbiology,naturalReproduction,false\r\n"
      "angling,preference,Pike\r\n");
  // Row 2 has to be the species called Perch and preference record 0 the one called Pike;
  // reordering either table breaks the comparison with both texts.
  SpeciesProfile expected = builtinProfileForRow(2);
  expected.biology.maxAge = 12;
  expected.biology.naturalRecruitment = false;
  usePreferenceRecord(expected, 0);
  expectSameBits(json, expected);
  expectSameBits(csv, expected);
  // Only based_on is given, so the false can come from nowhere but the built-in species.
  EXPECT_EQ(readBack(R"({"format": "fennow-profile/1", "based_on": "eel-stocked"})").biology.naturalRecruitment,
            false);
}

TEST(ProfileForms, TextsThatAreNoProfileSayWhy) {
  // An object left open after its comma: each case appends one faulty entry and the closing brace.
  // Pike supplies the other fields, so the appended entry is the only thing to complain about.
  const std::string head = R"({"format": "fennow-profile/1", "based_on": "Pike", )";
  struct Case { std::string text; std::string says; };
  const Case cases[] = {
      {"", "the profile is empty"},
      {"{\"format\": \"fennow-profile/2\"}", "format is 'fennow-profile/2', accepted fennow-profile/1"},
      {"{\"based_on\": \"Pike\"}", "format is missing"},
      {head + R"("biology": {"maxAeg": 3}})", "'biology.maxAeg' is not a profile field; did you mean 'maxAge'?"},
      {head + R"("biology": {"maxAge": 2.5}})", "biology.maxAge is 2.5, accepted a whole number 1 to 20"},
      {head + R"("biology": {"maxAge": "ten"}})", "biology.maxAge is 'ten', accepted a whole number 1 to 20"},
      {head + R"("biology": {"matureFishLeave": 2}})", "biology.matureFishLeave is 2, accepted 0 or 1"},
      {head + R"("stocking": {"maxAge": 3}})", "stocking.maxAge: maxAge is a field of biology"},
      {head + R"("biology": {"maxAge": 3, "maxAge": 4}})", "biology.maxAge is given twice"},
      {head + R"("angling": {"preference": "Bass"}})", "angling.preference is 'Bass', accepted one of the records"},
      {head + R"("angling": {"preference": {"betaCatch": [1, 2, 3]}}})", "preference.betaCatch has 3 values"},
      {head + R"("biology": {"maxAge": [3]}})", "the profile biology.maxAge holds a list"},
      {head + R"("biology": {"maxAge": null}})", "holds null"},
      {head + R"("biology": 3})", "biology is 3, accepted an object of fields"},
      {head + R"("habitat": {}})", "the profile key habitat holds an object"},
      {head + R"("colour": "green"})", "'colour' is not a key of a profile"},
      {R"({"format": "fennow-profile/1", "based_on": "Pik"})", "based_on is 'Pik', accepted a built-in species"},
      {R"({"format": "fennow-profile/1", "name": "Home lake"})", "biology.maxAge is missing"},
      {R"({"format": "fennow-profile/1", "based_on": "Pike", "biology": {"maxAge": 3)", "not JSON as expected"},
      {"{\"a\": [[[[[1]]]]]}", "nests 6 levels deep, accepted at most 4"},
      {std::string(kProfileMaxBytes + 1, ' '), "bytes, accepted at most 262144"},
      {"name,value\nPike,1\n", "line 1 is not the header"},
      {"section,field,value\nprofile,format,\"fennow-profile/1\n", "line 2 has a quote that is not closed"},
      {"section,field,value\nprofile,format,fennow-profile/1\nbiology,maxAge\n", "line 3 has 2 fields"},
      {"section,field,value\nlake,depth,3\n", "section 'lake' is not one of"},
      {"section,field,value\n" + std::string(kProfileMaxLineBytes + 1, 'x') + "\n", "line 2 has 4097 bytes"},
      {"section,field,value\nprofile,format,fennow-profile/1\nprofile,based_on,Pike\nbiology,gsi,0.1.2\n",
       "biology.gsi is '0.1.2' (line 4), accepted 0 to 1"},
      {"section,field,value\nprofile,format,fennow-profile/1\nprofile,based_on,Pike\nprofile,name,Lake \xEA\n",
       "name is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    // Two of the texts run to thousands of bytes, so the trace shows only the first 120.
    SCOPED_TRACE(c.text.substr(0, 120));
    std::string problem;
    EXPECT_FALSE(readProfile(c.text, problem).has_value());
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace fennow
