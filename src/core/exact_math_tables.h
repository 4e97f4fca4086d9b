// Constants and tables of the correctly rounded exp, log, log10 and pow (written by
// tools/exact_math_tables.c into exact_math_tables.cpp).
#pragma once

#include <cstdint>

namespace fennow::math::detail {

// m * 2^(exp - 256) with a 256-bit mantissa m whose top bit is set (m[3] the most significant limb),
// or zero when every limb is 0.
struct Big {
  bool negative;
  std::int32_t exp;
  std::uint64_t m[4];
};

// One interval of mantissas near 1 + j/256: c ~ 1/m, t = tHi + tLo the logarithm that goes with it.
struct LogEntry {
  double c;
  double tHi;
  double tLo;
};

extern const double kLn2Hi;
extern const double kLn2Lo;
extern const Big kLn2Big;
extern const double kInvLn10[2];
extern const Big kInvLn10Big;
extern const double kLn2By4096[3];
extern const double kInvLn2By4096;
extern const double kExp2Coarse[64][2];
extern const double kExp2Fine[64][2];
extern const LogEntry kLogTable[257];

}  // namespace fennow::math::detail
