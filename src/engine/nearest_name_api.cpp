// The name nearest to a mistyped word, for the hosts' "did you mean" hints.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/profile_fields.h"
#include "fennow/engine.h"

extern "C" FENNOW_API int32_t fennow_nearest_name(const char* word, const char* const* names, int32_t count) {
  if (word == nullptr || names == nullptr) return -1;
  int32_t best = -1;
  std::size_t bestDistance = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (names[i] == nullptr) continue;
    const std::size_t d = fennow::editDistance(word, names[i]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  // A near name differs in at most a third of its letters.
  if (best < 0 || bestDistance * 3 > std::max<std::size_t>(std::string_view(names[best]).size(), 3)) return -1;
  return best;
}
