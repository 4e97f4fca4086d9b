// The engine's computing calls give the same answers whatever floating-point state the host's thread
// has set, and give that state back.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <thread>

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
#endif

}  // namespace
