// getSeries and the species-facts getters, for every species code and the codes without a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "host/getters.h"
#include "engine/model.h"
#include "host/host_records.h"

namespace fennow {
namespace {

// Checks that a series value is found by three separately bounded indices and that species facts
// follow the species code. The series tests fill the store with its own positions, then compare
// each answer with the position worked out by hand. The species tests build a fresh Model and
// HostRecords for each code, set the code and a mean stocked length, and query through const
// references. Length lookups take both settings and host records, density lookups only the
// settings, and age at maturation the bare code, so no state passes between tests.
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Fills every position with its own flat position, so a wrong address shows as a wrong value.
std::unique_ptr<HostRecords> hostWithNumberedSeries() {
  auto host = std::make_unique<HostRecords>();
  for (std::size_t i = 0; i < host->series.values.size(); ++i) {
    // Whole numbers this small are exact in a double, so the tests can compare with EXPECT_EQ and
    // need no tolerance.
    host->series.values[i] = static_cast<double>(i);
  }
  return host;
}

// The valid ranges are a 0..9, b 0..9 and index 0..20. For example (2, 3, 4) reads 420 + 63 + 4 =
// 487, and (9, 9, 20) reads 1890 + 189 + 20 = 2099, the last position.
TEST(GetSeries, ReadsFlatPositionAOf210PlusBOf21PlusIndex) {
  const auto host = hostWithNumberedSeries();
  struct Case {
    int32_t a, b, index;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 20}, Case{2, 3, 4},
                        Case{9, 9, 20}, Case{6, 4, 10}}) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.index);
    EXPECT_EQ(seriesValue(host->series, c.a, c.b, c.index), c.a * 210.0 + c.b * 21.0 + c.index);
  }
}

// Each index needs its own range check, because a sum can hide a bad one: (1, -1, 0) adds up to
// 189, which belongs to another series. The check must also come before the multiplication, since
// kIntMax * 210 does not fit in int32_t.
TEST(GetSeries, AnyIndexOutsideItsRangeIsNaNEvenWhenTheFlatPositionIsInside) {
  const auto host = hostWithNumberedSeries();
  struct Case {
    int32_t a, b, index;
  };
  // (0, 0, 21) and (0, 10, 0) have flat positions 21 and 210, inside the store.
  for (const Case& c : {Case{0, 0, 21}, Case{0, 10, 0}, Case{0, 0, -1}, Case{0, -1, 20}, Case{1, -1, 0},
                        Case{-1, 9, 20}, Case{10, 0, 0}, Case{9, 9, 21}, Case{kIntMax, 0, 0},
                        Case{kIntMin, 0, 0}, Case{0, kIntMax, 0}, Case{0, 0, kIntMin}}) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.index);
    EXPECT_TRUE(std::isnan(seriesValue(host->series, c.a, c.b, c.index)));
  }
}

// What each species code answers, from the published species and stocking tables.
struct SpeciesFacts {
  int32_t code;
  // Expected from speciesLength for the kinds other than 1, 2 and 3; those give the fry,
  // fingerling and mean stocked lengths.
  double lengthMax;
  double fryLength;
  double fingerlingLength;
  int32_t ageMaturation;
  // The three densities answer kinds 0, 1 and 2 of speciesMaxDensity, in this order.
  int32_t fryMax;
  int32_t fingerlingMax;
  int32_t adultMax;
};

// Named because codes 11, 12 and 13 repeat the facts of 1, 6 and 7; a number changed here changes
// both rows.
constexpr SpeciesFacts kEel{1, 100.0, 7.5, 12.0, 7, 968, 430, 54};
constexpr SpeciesFacts kCarp{6, 110.0, 4.0, 15.0, 2, 1967, 155, 23};  // adults 23.5 truncated
constexpr SpeciesFacts kRainbow{7, 95.0, 4.0, 12.0, 3, 2303, 284, 61};
const SpeciesFacts kFacts[] = {
    kEel,
    {2, 69.0, 4.0, 8.0, 3, 1346, 461, 137},          // Brown
    {3, 48.0, 2.0, 6.0, 4, 19129, 1938, 290},        // Perch
    {4, 82.0, 2.0, 5.0, 5, 123844, 11756, 314},      // Bream
    {5, 120.0, 2.0, 20.0, 2, 3173, 58, 20},          // Pike
    kCarp,
    kRainbow,
    {8, 39.0, 3.0, 5.0, 3, 79206, 17813, 1224},      // Roach
    {9, 103.0, 2.0, 12.0, 3, 2355, 101, 26},         // Zander
    {11, kEel.lengthMax, kEel.fryLength, kEel.fingerlingLength, kEel.ageMaturation, kEel.fryMax,
     kEel.fingerlingMax, kEel.adultMax},
    {12, kCarp.lengthMax, kCarp.fryLength, kCarp.fingerlingLength, kCarp.ageMaturation, kCarp.fryMax,
     kCarp.fingerlingMax, kCarp.adultMax},
    {13, kRainbow.lengthMax, kRainbow.fryLength, kRainbow.fingerlingLength, kRainbow.ageMaturation,
     kRainbow.fryMax, kRainbow.fingerlingMax, kRainbow.adultMax},
};

TEST(SpeciesGetters, EverySpeciesCodeAnswersFromItsTableRow) {
  for (const SpeciesFacts& f : kFacts) {
    SCOPED_TRACE(testing::Message() << "species code " << f.code);
    auto model = std::make_unique<Model>();
    auto records = std::make_unique<HostRecords>();
    model->settings.speciesCode = f.code;
    // No length in the table equals 31.25, so kind 3 cannot pass by answering from the species
    // row.
    records->meanLengthStocked = 31.25;
    const HostRecords& host = *records;
    const RunSettings& settings = model->settings;
    // Kind 0, every kind other than 1..3, and the extremes give the maximum length.
    for (int32_t kind : {0, 4, 7, -1, kIntMin, kIntMax}) {
      EXPECT_EQ(speciesLength(settings, host, kind), f.lengthMax) << "kind " << kind;
    }
    EXPECT_EQ(speciesLength(settings, host, 1), f.fryLength);
    EXPECT_EQ(speciesLength(settings, host, 2), f.fingerlingLength);
    EXPECT_EQ(speciesLength(settings, host, 3), 31.25);
    EXPECT_EQ(speciesAgeMaturation(f.code), f.ageMaturation);
    EXPECT_EQ(speciesMaxDensity(settings, 0), f.fryMax);
    EXPECT_EQ(speciesMaxDensity(settings, 1), f.fingerlingMax);
    EXPECT_EQ(speciesMaxDensity(settings, 2), f.adultMax);
    // An unknown kind gives 0 here, whereas speciesLength falls back to the maximum length.
    for (int32_t kind : {3, -1, kIntMin, kIntMax}) {
      EXPECT_EQ(speciesMaxDensity(settings, kind), 0) << "kind " << kind;
    }
  }
}

TEST(SpeciesGetters, CodesWithoutARowAnswerTheNotComputedMarker) {
  // 10 is the gap between 9 and 11, while 0 and 14 lie just outside the two ends of the table.
  for (int32_t code : {0, 10, 14, -1, kIntMin, kIntMax}) {
    SCOPED_TRACE(testing::Message() << "species code " << code);
    auto model = std::make_unique<Model>();
    auto records = std::make_unique<HostRecords>();
    model->settings.speciesCode = code;
    records->meanLengthStocked = 31.25;
    const HostRecords& host = *records;
    const RunSettings& settings = model->settings;
    // Kinds 4 and -1 fall back to the maximum length, which also needs a row, so they give the
    // marker too.
    for (int32_t kind : {0, 1, 2, 4, -1}) {
      EXPECT_EQ(speciesLength(settings, host, kind), -1.0) << "kind " << kind;
    }
    // The mean length of stocked fish needs no row.
    EXPECT_EQ(speciesLength(settings, host, 3), 31.25);
    EXPECT_EQ(speciesAgeMaturation(code), -1);
    for (int32_t kind : {0, 1, 2}) {
      EXPECT_EQ(speciesMaxDensity(settings, kind), -1) << "kind " << kind;
    }
    // A kind outside 0..2 answers 0 whatever the code.
    for (int32_t kind : {3, -1}) {
      // The kind outranks the missing row: code 14 gives -1 for kind 2 but 0 for kind 3.
      EXPECT_EQ(speciesMaxDensity(settings, kind), 0) << "kind " << kind;
    }
  }
}

}  // namespace
}  // namespace fennow
