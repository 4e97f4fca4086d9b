// Loads the built shared library by path and calls its exports by name, as a host application does.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <dlfcn.h>

#include <cmath>
#include <cstdint>

namespace {

using SetParamsFn = void (*)(int32_t, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, int32_t, int32_t, int32_t);
using SetParamFn = void (*)(int32_t, int32_t);
using GetSeriesFn = double (*)(int32_t, int32_t, int32_t);
using GetStepFn = int32_t (*)();
using GetLengthFn = double (*)(int32_t);
using IntOfIntFn = int32_t (*)(int32_t);

template <typename Fn>
Fn lookUp(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

// One test: the library keeps one process-wide state, and its values at load are seen only once.
// The library is not closed, as a host keeps it for the life of the process.
TEST(ExportsByName, HostLoadsTheLibraryAndCallsEveryExport) {
  void* const library = dlopen(FENNOW_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  const auto setParams = lookUp<SetParamsFn>(library, "setParams");
  const auto setParam = lookUp<SetParamFn>(library, "setParam");
  const auto getSeries = lookUp<GetSeriesFn>(library, "getSeries");
  const auto getStep = lookUp<GetStepFn>(library, "getStep");
  const auto getLength = lookUp<GetLengthFn>(library, "getLength");
  const auto getAgeMaturation = lookUp<IntOfIntFn>(library, "getAgeMaturation");
  const auto getMaxDensity = lookUp<IntOfIntFn>(library, "getMaxDensity");
  ASSERT_NE(setParams, nullptr);
  ASSERT_NE(setParam, nullptr);
  ASSERT_NE(getSeries, nullptr);
  ASSERT_NE(getStep, nullptr);
  ASSERT_NE(getLength, nullptr);
  ASSERT_NE(getAgeMaturation, nullptr);
  ASSERT_NE(getMaxDensity, nullptr);
  // The library's own functions stay hidden.
  EXPECT_EQ(dlsym(library, "_ZN6fennow16remapAnglerClassEii"), nullptr);

  // At load: counter 1, an empty store, species code 0 without a row.
  EXPECT_EQ(getStep(), 1);
  EXPECT_EQ(getSeries(0, 0, 0), 0.0);
  EXPECT_EQ(getSeries(9, 9, 20), 0.0);
  EXPECT_TRUE(std::isnan(getSeries(0, 0, 21)));
  EXPECT_TRUE(std::isnan(getSeries(-1, 0, 0)));
  EXPECT_EQ(getLength(0), -1.0);
  EXPECT_EQ(getLength(3), 0.0);
  EXPECT_EQ(getMaxDensity(0), -1);
  EXPECT_EQ(getMaxDensity(3), 0);

  // Pike.
  setParams(5, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(0), 120.0);
  EXPECT_EQ(getLength(7), 120.0);
  EXPECT_EQ(getLength(1), 2.0);
  EXPECT_EQ(getLength(2), 20.0);
  EXPECT_EQ(getMaxDensity(0), 3173);
  EXPECT_EQ(getMaxDensity(1), 58);
  EXPECT_EQ(getMaxDensity(2), 20);
  EXPECT_EQ(getMaxDensity(3), 0);
  // The argument, not the stored Pike, selects the species.
  EXPECT_EQ(getAgeMaturation(1), 7);
  EXPECT_EQ(getAgeMaturation(11), 7);
  EXPECT_EQ(getAgeMaturation(10), -1);

  // setParam changes neither the species nor anything the getters answer.
  setParam(6, 2);
  EXPECT_EQ(getLength(0), 120.0);
  EXPECT_EQ(getMaxDensity(0), 3173);
  EXPECT_EQ(getStep(), 1);

  // Carp without reproduction: 23.5 adults per ha truncate to 23.
  setParams(12, 2.5, 1, 0, 2, 2, 2, 3, 1, 20, 30, 50, -1, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(0), 110.0);
  EXPECT_EQ(getMaxDensity(2), 23);

  // No row for code 10.
  setParams(10, 5.0, 0, 0, 2, 2, 2, 3, 0, 0, 0, 0, 0, 1, 1, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(getLength(1), -1.0);
  EXPECT_EQ(getMaxDensity(1), -1);
  EXPECT_EQ(getMaxDensity(7), 0);
}

}  // namespace

#endif  // !defined(_WIN32)
