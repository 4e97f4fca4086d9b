// The exported catalogue of the uncertainty description's terms.
#include <cstddef>

#include "engine/uncertainty_terms.h"
#include "fennow/engine.h"

using fennow::kUncertaintyNumbers;
using fennow::kUncertaintyTerms;

FENNOW_API int32_t fennow_uncertainty_term_count(void) { return static_cast<int32_t>(kUncertaintyTerms.size()); }

FENNOW_API int fennow_uncertainty_term(int32_t index, fennow_uncertainty_term_info* out) {
  // The range check comes before the cast to size_t, which would turn -1 into a huge index. On a
  // bad argument, out stays unwritten.
  if (out == nullptr || index < 0 || index >= fennow_uncertainty_term_count()) return FENNOW_E_ARGUMENT;
  // The table's views cover whole string literals, so data() is null-terminated and valid for the
  // life of the program; an entry viewing part of a string would break that.
  const fennow::UncertaintyTerm& term = kUncertaintyTerms[static_cast<std::size_t>(index)];
  *out = {term.name.data(), term.members.data(), term.required.data(), term.words.data()};
  return FENNOW_OK;
}

FENNOW_API int32_t fennow_uncertainty_number_count(void) { return static_cast<int32_t>(kUncertaintyNumbers.size()); }

FENNOW_API int fennow_uncertainty_number(int32_t index, fennow_uncertainty_number_info* out) {
  if (out == nullptr || index < 0 || index >= fennow_uncertainty_number_count()) return FENNOW_E_ARGUMENT;
  // The exclusion flags go out as 1 or 0: index 2 gives bounds -1 and 1, both flagged 1.
  const fennow::UncertaintyNumber& n = kUncertaintyNumbers[static_cast<std::size_t>(index)];
  *out = {n.name.data(), n.minimum, n.maximum, n.minimumExcluded ? 1 : 0, n.maximumExcluded ? 1 : 0, n.neutral,
          n.accepted.data(), n.words.data()};
  return FENNOW_OK;
}
