/*
 * Computes random numbers from a key and an index by hashing them, so a draw depends on nothing
 * but its arguments and no state passes between calls. The hashed words become uniforms strictly
 * inside 0 and 1, pairs of uniforms become normals by the polar method, and drawField fits either
 * kind to a field's distribution and limits.
 */
#include "core/random.h"

#include <cmath>

#include "core/exact_math.h"

namespace fennow {
namespace {

constexpr uint32_t kMultiplier0 = 0xD2511F53u;
constexpr uint32_t kMultiplier1 = 0xCD9E8D57u;
constexpr uint32_t kWeyl0 = 0x9E3779B9u;
constexpr uint32_t kWeyl1 = 0xBB67AE85u;

std::array<uint32_t, 4> wordsAt(const RandomKey& key, uint64_t index) {
  return philox4x32({static_cast<uint32_t>(index), static_cast<uint32_t>(index >> 32), key.draw, key.stream},
                    {static_cast<uint32_t>(key.seed), static_cast<uint32_t>(key.seed >> 32)});
}

// 52 of the 64 bits as the odd multiple (2k + 1) / 2^53: exact in a double, never 0 or 1.
double openUnit(uint32_t high, uint32_t low) {
  const uint64_t bits = ((static_cast<uint64_t>(high) << 32) | low) >> 12;
  return static_cast<double>(2 * bits + 1) * 0x1p-53;
}

}  // namespace

std::array<uint32_t, 4> philox4x32(std::array<uint32_t, 4> counter, std::array<uint32_t, 2> key) {
  for (int round = 0; round < 10; ++round) {
    const uint64_t product0 = static_cast<uint64_t>(kMultiplier0) * counter[0];
    const uint64_t product1 = static_cast<uint64_t>(kMultiplier1) * counter[2];
    counter = {static_cast<uint32_t>(product1 >> 32) ^ counter[1] ^ key[0], static_cast<uint32_t>(product1),
               static_cast<uint32_t>(product0 >> 32) ^ counter[3] ^ key[1], static_cast<uint32_t>(product0)};
    key = {key[0] + kWeyl0, key[1] + kWeyl1};
  }
  return counter;
}

double uniformOpen(const RandomKey& key, uint64_t index) {
  const std::array<uint32_t, 4> words = wordsAt(key, index);
  return openUnit(words[0], words[1]);
}

double standardNormal(const RandomKey& key, uint64_t index) {
  for (uint64_t attempt = 0; attempt < kPolarAttempts; ++attempt) {
    // Each index owns a block of kPolarAttempts counter values, so a retry does not run into the
    // words of the next index.
    const std::array<uint32_t, 4> words = wordsAt(key, index * kPolarAttempts + attempt);
    const double u = 2.0 * openUnit(words[0], words[1]) - 1.0;
    const double v = 2.0 * openUnit(words[2], words[3]) - 1.0;
    const double s = u * u + v * v;
    if (s < 1.0 && s > 0.0) return u * std::sqrt(-2.0 * math::log(s) / s);
  }
  return 0.0;  // every attempt outside the unit disc: chance about 1e-43
}

bool drawField(const FieldDistribution& dist, const RandomKey& key, double& value) {
  if (dist.kind == Distribution::Uniform) {
    value = dist.lower + (dist.upper - dist.lower) * uniformOpen(key, 0);
    return true;
  }
  double location = dist.mean;
  double scale = std::fabs(dist.mean * dist.cv);
  if (dist.kind == Distribution::Lognormal) {
    // mean and cv describe the value itself, not its logarithm. For mean 10 and cv 0.5 the
    // variance is ln 1.25 = 0.2231, the scale 0.4724 and the location 2.3026 - 0.1116 = 2.1910;
    // taking off half the variance keeps the mean at 10.
    const double variance = math::log(1.0 + dist.cv * dist.cv);
    scale = std::sqrt(variance);
    location = math::log(dist.mean) - variance / 2.0;
  }
  // Values outside the limits are drawn again, not clamped, so none pile up at a limit. If all
  // attempts miss, value is left as it was.
  for (uint64_t attempt = 0; attempt < kTruncationAttempts; ++attempt) {
    const double z = standardNormal(key, attempt);
    const double x = dist.kind == Distribution::Lognormal ? math::exp(location + scale * z) : location + scale * z;
    if (x >= dist.lower && x <= dist.upper) {
      value = x;
      return true;
    }
  }
  return false;
}

}  // namespace fennow
