// The exported calls of blocks of ensemble draws: an ensemble's block text, and the join of blocks
// into an engine's ensemble.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_run.h"
#include "engine/engine_state.h"
#include "engine/ensemble_block.h"
#include "fennow/engine.h"

using namespace fennow;

extern "C" {

// The pointer returned belongs to the engine's ensemble results, so a later successful join, which
// replaces those results, leaves it dangling. NULL stands for no engine, a run in progress, no
// ensemble yet or a failure while building the text.
FENNOW_API const char* fennow_engine_ensemble_block(fennow_engine* engine) {
  if (engine == nullptr || engine->running.load(std::memory_order_acquire) || !engine->ensemble) return nullptr;
  try {
    EnsembleResults& results = *engine->ensemble;
    // The text is built on the first call and kept, so later calls return the same string.
    if (results.block.empty()) results.block = blockText(results);
    return results.block.c_str();
  } catch (...) {
    return nullptr;
  }
}

FENNOW_API int fennow_engine_ensemble_join(fennow_engine* engine, const char* const* blocks, const char* const* names,
                                           int32_t count, const fennow_ensemble* expected) {
  if (engine == nullptr) return FENNOW_E_ARGUMENT;
  return guardedRun(*engine, [&] {
    if (count < 1 || blocks == nullptr) {
      engine->error = "there is no block to join";
      return FENNOW_E_ARGUMENT;
    }
    std::vector<std::string_view> texts;
    std::vector<std::string> labels;
    for (int32_t i = 0; i < count; ++i) {
      if (blocks[i] == nullptr) {
        engine->error = "block " + std::to_string(i + 1) + " is NULL";
        return FENNOW_E_ARGUMENT;
      }
      // The views do not copy: the host's zero-terminated texts must stay unchanged until the join
      // returns.
      texts.emplace_back(blocks[i]);
      // Labels count from 1: without a name, blocks[0] is "block 1" in messages.
      labels.push_back(names != nullptr && names[i] != nullptr ? std::string(names[i]) : "block " + std::to_string(i + 1));
    }
    BlockExpectation expectation;
    if (expected != nullptr) {
      // A given record always fixes the seed, so a seed of 0 must match too, while 0 draws accepts
      // any number.
      expectation.seed = expected->seed;
      expectation.draws = expected->draws;
      // A record from a header before first_draw starts at draw 1.
      expectation.firstDraw =
          expected->struct_size >= offsetof(fennow_ensemble, first_draw) + sizeof(int32_t) ? expected->first_draw : 1;
    }
    // Built apart from the engine's ensemble, so blocks that do not fit never replace the one it
    // holds.
    auto results = std::make_unique<EnsembleResults>();
    if (auto problem = joinBlocks(texts, labels, expectation, *results)) {
      engine->error = *problem + "; nothing was joined";
      return FENNOW_E_SETTING;
    }
    buildEnsembleTables(*results);
    engine->ensemble = std::move(results);
    engine->error.clear();
    return FENNOW_OK;
  });
}

}  // extern "C"
