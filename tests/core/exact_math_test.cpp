// Special values of the correctly rounded functions (C's annex F), on every build the processor runs,
// and the choice of the build at start-up. Their rounding is checked against MPFR by exact_math_check.
#include "core/exact_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using fennow::math::Functions;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

std::vector<const Functions*> builds() {
  std::vector<const Functions*> all = {&fennow::math::genericFunctions()};
  if (const Functions* fma = fennow::math::fmaFunctions()) all.push_back(fma);
  return all;
}

// The same double, the sign of zero included; any NaN matches any NaN.
::testing::AssertionResult sameDouble(double got, double want) {
  std::uint64_t g, w;
  std::memcpy(&g, &got, sizeof g);
  std::memcpy(&w, &want, sizeof w);
  if (g == w || (std::isnan(got) && std::isnan(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << got << " instead of " << want;
}

struct Unary {
  double (*Functions::*function)(double);
  const char* name;
  double x, want;
};

TEST(ExactMath, UnarySpecialValues) {
  const Unary cases[] = {
      {&Functions::exp, "exp", 0.0, 1.0}, {&Functions::exp, "exp", -0.0, 1.0},
      {&Functions::exp, "exp", kInf, kInf}, {&Functions::exp, "exp", -kInf, 0.0},
      {&Functions::exp, "exp", kNan, kNan}, {&Functions::exp, "exp", 0x1p-60, 1.0},
      {&Functions::exp, "exp", -0x1p-60, 1.0}, {&Functions::exp, "exp", kMin, 1.0},
      {&Functions::exp, "exp", kMax, kInf}, {&Functions::exp, "exp", -kMax, 0.0},
      {&Functions::exp, "exp", 710.0, kInf}, {&Functions::exp, "exp", -745.2, 0.0},
      {&Functions::log, "log", 1.0, 0.0}, {&Functions::log, "log", 0.0, -kInf},
      {&Functions::log, "log", -0.0, -kInf}, {&Functions::log, "log", kInf, kInf},
      {&Functions::log, "log", -kInf, kNan}, {&Functions::log, "log", -1.0, kNan},
      {&Functions::log, "log", -kMin, kNan}, {&Functions::log, "log", kNan, kNan},
      {&Functions::log10, "log10", 1.0, 0.0}, {&Functions::log10, "log10", 0.0, -kInf},
      {&Functions::log10, "log10", kInf, kInf}, {&Functions::log10, "log10", -2.0, kNan},
      {&Functions::log10, "log10", 10.0, 1.0}, {&Functions::log10, "log10", 1e-5, -5.0},
      {&Functions::log10, "log10", 1e22, 22.0}, {&Functions::log10, "log10", 1e-300, -300.0},
  };
  for (const Functions* f : builds()) {
    for (const Unary& c : cases) {
      SCOPED_TRACE(::testing::Message() << f->name << " " << c.name << "(" << std::hexfloat << c.x << ")");
      EXPECT_TRUE(sameDouble((f->*c.function)(c.x), c.want));
    }
  }
}

// exp at the edges of overflow and of the subnormal range, where the results are rounded at fewer
// bits.
TEST(ExactMath, ExpRangeEdges) {
  const double largestFinite = 0x1.62e42fefa39efp+9;  // exp of it is just below the largest double
  for (const Functions* f : builds()) {
    SCOPED_TRACE(f->name);
    EXPECT_TRUE(std::isfinite(f->exp(largestFinite)));
    EXPECT_TRUE(sameDouble(f->exp(std::nextafter(largestFinite, kInf)), kInf));
    EXPECT_TRUE(sameDouble(f->exp(-744.0), 2 * kMin));  // 1.55 times the smallest subnormal
    EXPECT_TRUE(sameDouble(f->exp(-745.1), kMin));  // 0.52 times
    const double belowNormal = f->exp(-708.5);
    EXPECT_TRUE(belowNormal > 0 && belowNormal < std::numeric_limits<double>::min());
  }
}

struct Binary {
  double x, y, want;
};

TEST(ExactMath, PowSpecialValues) {
  const Binary cases[] = {
      // x^0 = 1 and 1^y = 1, even for NaN.
      {kNan, 0.0, 1.0}, {kNan, -0.0, 1.0}, {1.0, kNan, 1.0}, {1.0, kInf, 1.0}, {kNan, 1.0, kNan},
      {2.0, kNan, kNan},
      // Zero bases: odd integer exponents keep the sign.
      {0.0, -3.0, kInf}, {-0.0, -3.0, -kInf}, {-0.0, -2.0, kInf}, {-0.0, -0.5, kInf}, {-0.0, -kInf, kInf},
      {-0.0, 3.0, -0.0}, {-0.0, 2.0, 0.0}, {-0.0, 0.5, 0.0}, {0.0, kInf, 0.0},
      // Infinite exponents.
      {-1.0, kInf, 1.0}, {-1.0, -kInf, 1.0}, {0.5, -kInf, kInf}, {-0.5, kInf, 0.0}, {2.0, -kInf, 0.0},
      {-2.0, kInf, kInf},
      // Infinite bases.
      {-kInf, -3.0, -0.0}, {-kInf, -2.0, 0.0}, {-kInf, 3.0, -kInf}, {-kInf, 2.5, kInf}, {kInf, -1e-300, 0.0},
      {kInf, 1e-300, kInf},
      // Negative bases: integer exponents only.
      {-2.0, 3.0, -8.0}, {-2.0, 2.0, 4.0}, {-2.0, 0.5, kNan}, {-8.0, 1.0 / 3.0, kNan}, {-1.0, 0x1p60, 1.0},
      {-1.0, 0x1p60 + 0x1p8 + 1.0 - 1.0, 1.0}, {-2.0, -1075.0, -0.0}, {-2.0, -1074.0, kMin}, {-2.0, 1023.0, -0x1p1023},
      // Exact results, midpoints between doubles (ties to even) and the subnormal range.
      {4.0, 0.5, 2.0}, {0x1p-1074, 0.5, 0x1p-537}, {2.0, -1075.0, 0.0}, {0.5, 1075.0, 0.0},
      {3.0, -1.0, 1.0 / 3.0}, {10.0, 22.0, 1e22}, {10.0, 23.0, 1e23}, {9.0, 1.5, 27.0}, {16.0, 0.25, 2.0},
      {1.0 + 0x1p-26, 2.0, 1.0 + 0x1p-25 + 0x1p-52}, {0x1.0000001p0, 3.0, 0x1.0000003p0},
      {0x1.8p-358, 3.0, 3 * kMin /* 3.375 times the smallest subnormal */},
      {2.0, 1024.0, kInf}, {0.5, -1024.0, kInf}, {2.0, -1074.5, kMin}, {2.0, -1075.5, 0.0},
  };
  for (const Functions* f : builds()) {
    for (const Binary& c : cases) {
      SCOPED_TRACE(::testing::Message() << f->name << " pow(" << std::hexfloat << c.x << ", " << c.y << ")");
      EXPECT_TRUE(sameDouble(f->pow(c.x, c.y), c.want));
    }
  }
}

// Results near the largest double and the smallest normal one, on both sides of where the quick
// evaluation hands over to the careful one (y log x near 709.7 and -708.3, and the exponent's ends);
// the expected values are MPFR's.
TEST(ExactMath, RangeEdgesOfTheQuickEvaluation) {
  const double e = 0x1.5bf0a8b145769p+1;
  const Binary pows[] = {
      {2.0, 1023.87, 0x1.d3e1b7419544ap+1023},   {2.0, 1023.99, 0x1.fc769e9b9c396p+1023},
      {2.0, -1021.8, 0x1.2611186bae718p-1022},   {2.0, -1021.9, 0x1.125fbee2506bp-1022},
      {e, 709.69, 0x1.d2aa3fc4e29e1p+1023},      {e, -708.29, 0x1.1cbedc684a9a2p-1022},
      {10.0, 308.25, 0x1.fa788589d81d3p+1023},   {10.0, -307.6, 0x1.20ff9b4f31928p-1022},
      // Large y on x near 1: y log x's low part is large, or its error bound is.
      {0x1.000001ad7f29bp+0, 0x1.a13b86p+32, 0x1.d941ae6e762d4p+1009},
      {0x1.fffffca501acbp-1, 0x1.a6003ap+32, 0x1.7c87489ecaceap-1022},
  };
  const Binary exps[] = {{709.7, 0, 0x1.d75ae7a50ee14p+1023},
                         {-708.38, 0, 0x1.043ce2fdaaf21p-1022},
                         {-708.3, 0, 0x1.19e98b83de7a3p-1022}};
  for (const Functions* f : builds()) {
    for (const Binary& c : pows) {
      SCOPED_TRACE(::testing::Message() << f->name << " pow(" << std::hexfloat << c.x << ", " << c.y << ")");
      EXPECT_TRUE(sameDouble(f->pow(c.x, c.y), c.want));
    }
    for (const Binary& c : exps) {
      SCOPED_TRACE(::testing::Message() << f->name << " exp(" << std::hexfloat << c.x << ")");
      EXPECT_TRUE(sameDouble(f->exp(c.x), c.want));
    }
  }
}

TEST(ExactMath, OneBuildIsChosen) {
  const std::string path = fennow::math::activePath();
  EXPECT_TRUE(path == "fma" || path == "generic" || path == "platform" || path == "mpfr") << path;
}

}  // namespace
