// The engine's computing calls give the same answers whatever floating-point state the host's thread
// has set, and give that state back.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fennow/engine.h"

namespace {

#if defined(__GLIBC__)
// A licence density of 0.1 is named "0.100000": printf's %f rounds in the current rounding mode, so
// an upward-rounding host thread would get "0.100001" unless the call pins the mode.
TEST(EngineFloatingPoint, FileNamesDoNotFollowTheHostThreadsRoundingMode) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.licence_density = 0.1;
  for (const int rounding : {FE_UPWARD, FE_DOWNWARD}) {
    char name[256] = {};
    int length = 0;
    int roundingAfter = 0;
    int trappingAfter = 0;
    std::thread host([&] {
      std::fesetround(rounding);
      feenableexcept(FE_ALL_EXCEPT);
      length = fennow_result_file_name(&settings, "Nd_lake", -1, name, sizeof name);
      trappingAfter = fegetexcept();
      roundingAfter = std::fegetround();
      std::fesetenv(FE_DFL_ENV);
    });
    host.join();
    SCOPED_TRACE(rounding);
    EXPECT_GT(length, 0);
    EXPECT_EQ(std::string(name), "Pike_final_output_Nd_lake_Harv_regsvar0lic0.100000.txt");
    EXPECT_EQ(roundingAfter, rounding);
    EXPECT_EQ(trappingAfter, FE_ALL_EXCEPT);
  }
}

// Every value of every table of a memory-only Pike type-0 sweep, as bytes.
std::vector<unsigned char> tableBytes(const fennow_engine* engine) {
  std::vector<unsigned char> bytes;
  for (int32_t t = 0; t < fennow_engine_table_count(engine); ++t) {
    fennow_table table{};
    EXPECT_EQ(fennow_engine_table(engine, t, &table), FENNOW_OK);
    const auto* first = reinterpret_cast<const unsigned char*>(table.values);
    bytes.insert(bytes.end(), first, first + sizeof(double) * table.rows * table.columns);
  }
  return bytes;
}

// The same sweep on an ordinary thread and on one that rounds upward and traps on every exception:
// no trap, bit-identical tables, and the thread's state given back, also after a rejected setting.
TEST(EngineFloatingPoint, ASweepFromATrappingUpwardRoundingThreadGivesTheSameTables) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  fennow_settings rejected = settings;
  rejected.scenario_type = 8;
  fennow_engine* const reference = fennow_engine_new(nullptr);
  fennow_engine* const engine = fennow_engine_new(nullptr);
  ASSERT_NE(reference, nullptr);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(fennow_engine_run(reference, &settings), FENNOW_OK);

  int results[2] = {};
  int roundingAfter[2] = {};
  int trappingAfter[2] = {};
  std::thread host([&] {
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_ALL_EXCEPT);
    results[0] = fennow_engine_run(engine, &rejected);
    trappingAfter[0] = fegetexcept();
    roundingAfter[0] = std::fegetround();
    results[1] = fennow_engine_run(engine, &settings);
    trappingAfter[1] = fegetexcept();
    roundingAfter[1] = std::fegetround();
    std::fesetenv(FE_DFL_ENV);
  });
  host.join();
  EXPECT_EQ(results[0], FENNOW_E_SETTING);
  EXPECT_EQ(results[1], FENNOW_OK);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(roundingAfter[n], FE_UPWARD) << n;
    EXPECT_EQ(trappingAfter[n], FE_ALL_EXCEPT) << n;
  }
  const std::vector<unsigned char> expected = tableBytes(reference);
  EXPECT_FALSE(expected.empty());
  EXPECT_TRUE(tableBytes(engine) == expected);
  fennow_engine_free(engine);
  fennow_engine_free(reference);
}
#endif

}  // namespace
