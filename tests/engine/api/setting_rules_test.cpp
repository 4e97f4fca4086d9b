// The rule table through the engine API: the catalogue describes every field of the record, and the
// settings of the shared verdict table (tests/data/setting_verdicts.tsv, which every host's tests
// read too) get their verdict from fennow_settings_set and fennow_settings_check.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fennow/engine.h"

namespace {

// Checks the library's setting rules against a table of expected verdicts and against the
// library's own catalogue. Each table row becomes a list of name and text pairs with the exact
// answer expected: "accepted" or the full refusal message. The pairs are applied in order to a
// freshly initialised record, which is then checked as a whole. The other tests walk the catalogue
// by index and compare records byte for byte around a change.
struct Verdict {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string verdict;
};

// Reads lines of the form "name=value & name=value", a tab, then the verdict; empty lines and
// lines starting with # are skipped. A file that cannot be opened gives no rows, which the test's
// minimum of 20 turns into a failure.
std::vector<Verdict> verdictTable() {
  std::ifstream file(FENNOW_TEST_DATA_DIR "/setting_verdicts.tsv");
  std::vector<Verdict> rows;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    Verdict row;
    row.verdict = line.substr(tab + 1);
    std::string settings = line.substr(0, tab);
    while (!settings.empty()) {
      // Takes one pair per turn: "a=1 & b=2" gives a=1, then the remainder after the three
      // characters of " & ", and the last pair empties the string. Only the first = splits a pair,
      // so a value may contain another one.
      const std::size_t amp = settings.find(" & ");
      const std::string pair = settings.substr(0, amp);
      const std::size_t eq = pair.find('=');
      row.settings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
      settings = amp == std::string::npos ? "" : settings.substr(amp + 3);
    }
    rows.push_back(row);
  }
  return rows;
}

// The verdict of the library: the first setting it cannot take, or the check of the whole record.
std::string libraryVerdict(const Verdict& row) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  char message[512] = "";
  for (const auto& [name, text] : row.settings) {
    // Settings build up in one record, so a later one is judged with the earlier ones in place.
    // The first refusal ends the row, and its message becomes the verdict.
    if (fennow_settings_set(&settings, name.c_str(), text.c_str(), message, sizeof message) != FENNOW_OK) return message;
  }
  if (fennow_settings_check(&settings, message, sizeof message) != FENNOW_OK) return message;
  return "accepted";
}

TEST(SettingRules, TheVerdictTableHoldsGoodAndBadSettingsOfEveryKind) {
  const std::vector<Verdict> rows = verdictTable();
  ASSERT_GE(rows.size(), 20u);
  for (const Verdict& row : rows) {
    // The trace reads the first pair, so a row of the table must hold at least one setting.
    SCOPED_TRACE(row.settings.front().first + "=" + row.settings.front().second);
    EXPECT_EQ(libraryVerdict(row), row.verdict);
  }
}

TEST(SettingRules, TheCatalogueNamesEveryFieldOnceWithItsValueAtLoad) {
  fennow_settings atLoad;
  fennow_settings_init(&atLoad);
  std::set<std::string> names;
  int32_t settingsFields = 0;
  for (int32_t i = 0; i < fennow_setting_count(); ++i) {
    fennow_setting_info info{};
    ASSERT_EQ(fennow_setting(i, &info), FENNOW_OK);
    SCOPED_TRACE(info.name);
    // The insert reports false for a name already seen, and the lookup below must lead back to the
    // same index.
    EXPECT_TRUE(names.insert(info.name).second);
    EXPECT_EQ(fennow_setting_find(info.name), i);
    EXPECT_NE(std::string(info.words), "");
    EXPECT_NE(std::string(info.accepted), "");
    if (std::string(info.record) == "settings") ++settingsFields;
    for (int32_t c = 0; c < info.choices; ++c) {
      fennow_setting_choice_info choice{};
      EXPECT_EQ(fennow_setting_choice(i, c, &choice), FENNOW_OK);
    }
    fennow_setting_choice_info none{};
    // The number of choices is one past the last valid one. For a setting without choices this
    // makes index 0 the refused one.
    EXPECT_EQ(fennow_setting_choice(i, info.choices, &none), FENNOW_E_ARGUMENT);
  }
  // Every field of the record but struct_size and the profile handle.
  EXPECT_EQ(settingsFields, 13);
  fennow_setting_info info{};
  EXPECT_EQ(fennow_setting(fennow_setting_count(), &info), FENNOW_E_ARGUMENT);
  EXPECT_EQ(fennow_setting_find("no_such_setting"), -1);
  // "licences" is another name for licence_density, and the lookup leads to the entry under its
  // main name.
  ASSERT_EQ(fennow_setting(fennow_setting_find("licences"), &info), FENNOW_OK);
  EXPECT_STREQ(info.name, "licence_density");
  EXPECT_EQ(info.default_value, atLoad.licence_density);
  ASSERT_EQ(fennow_setting(fennow_setting_find("survival_index"), &info), FENNOW_OK);
  EXPECT_EQ(info.default_value, atLoad.survival_index);
}

TEST(SettingRules, SettingFromTextChangesOnlyThatSettingAndARejectionNothing) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  fennow_settings before = settings;
  char message[256];
  // The text is the growth value, not its index: "0.8" is stored as index 1. Once that field is
  // put back, the whole record must match its earlier bytes, which shows that nothing else was
  // touched.
  ASSERT_EQ(fennow_settings_set(&settings, "growth", "0.8", message, sizeof message), FENNOW_OK);
  EXPECT_EQ(settings.growth_index, 1);
  settings.growth_index = before.growth_index;
  EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
  // Only the third number is unacceptable. The unchanged bytes show that the first two were not
  // stored before the refusal.
  EXPECT_EQ(fennow_settings_set(&settings, "class_mix", "50,30,101", message, sizeof message), FENNOW_E_SETTING);
  EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
  EXPECT_EQ(fennow_settings_set(&settings, "colour", "red", message, sizeof message), FENNOW_E_SETTING);
  EXPECT_EQ(std::string(message).rfind("'colour' is not a setting", 0), 0u) << message;
  // A null record is a mistake in the call, so it gets the argument error and not the setting
  // error of a refused value.
  EXPECT_EQ(fennow_settings_set(nullptr, "growth", "1", message, sizeof message), FENNOW_E_ARGUMENT);
}

}  // namespace
