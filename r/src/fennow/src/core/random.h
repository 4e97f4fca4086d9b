// Random numbers that give the same bits on every machine, at any thread count and in any order of
// work: a counter-based generator (Philox4x32-10) keyed by the seed, whose counter holds the draw, the
// stream and the position in the stream, and the project's own transforms to the distributions.
//
// Nothing here keeps state between calls: the value at (seed, draw, stream, index) is a pure function
// of those four numbers, so draw i of an ensemble is the same parameter set for every scenario, level
// and regulation (common random numbers), whoever computes it and when.
#pragma once

#include <array>
#include <cstdint>

namespace fennow {

// Four 32-bit words of Philox4x32 with ten rounds, for the given counter and key.
std::array<uint32_t, 4> philox4x32(std::array<uint32_t, 4> counter, std::array<uint32_t, 2> key);

// Where a number sits: the ensemble's seed, the draw (member) of the ensemble, the stream (what the
// number is for: one per uncertain field, one for the recruitment deviations) and the position in the
// stream (a year, an attempt of a rejection step).
struct RandomKey {
  uint64_t seed = 0;
  uint32_t draw = 0;
  uint32_t stream = 0;
};

// A uniform number in the open interval (0, 1): 53 random bits, centred in their step, so neither 0
// nor 1 comes out (logarithms of it stay finite).
double uniformOpen(const RandomKey& key, uint64_t index);

// A standard normal number by the polar method (only logarithm, square root and division, all of them
// correctly rounded), using positions 2*index*kPolarAttempts ... of the stream for its attempts.
double standardNormal(const RandomKey& key, uint64_t index);

// The distributions an uncertain field can have.
enum class Distribution : int32_t { Uniform = 0, Normal = 1, Lognormal = 2 };

// One field's distribution: uniform between lower and upper; normal or lognormal by mean and
// coefficient of variation (standard deviation over mean), both truncated to [lower, upper].
struct FieldDistribution {
  Distribution kind = Distribution::Uniform;
  double mean = 0.0;
  double cv = 0.0;
  double lower = 0.0;
  double upper = 0.0;
};

// The value of one draw of a field. A normal or lognormal value outside [lower, upper] is drawn again
// from the next positions of the stream; false when kTruncationAttempts attempts all fell outside (the
// interval holds almost none of the distribution), value then untouched.
bool drawField(const FieldDistribution& dist, const RandomKey& key, double& value);

inline constexpr uint64_t kPolarAttempts = 64;
inline constexpr uint64_t kTruncationAttempts = 1000;

}  // namespace fennow
