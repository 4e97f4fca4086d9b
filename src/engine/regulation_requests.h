// The evaluation requests of the exported calls: named regulations with a status quo, or a status quo
// with the values of one or two levers, checked as the engine checks them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/regulation_run.h"
#include "fennow/engine.h"

namespace fennow {

// The request of count regulations measured against regulations[statusQuo]; the sentence when they
// cannot run.
std::optional<std::string> regulationsRequest(const fennow_regulation* regulations, int32_t count, int32_t statusQuo,
                                              EvaluationRequest& out);
// The request of a user sweep (one lever) or grid (two) around statusQuo (NULL: the unregulated lake).
std::optional<std::string> leversRequest(const fennow_regulation* statusQuo, const fennow_lever_values* levers,
                                         int32_t leverCount, EvaluationRequest& out);

}  // namespace fennow
