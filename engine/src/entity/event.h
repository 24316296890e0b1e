// Event detection of event plans: whether a report makes an event entity
// fire, and with which event.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// Only a change of the plan's primary code triggers detection: the entity
// state is computed from `status` (DP code -> decoded value) with the total
// 0, and its member "event", when truthy, is the event. Nothing otherwise.
// Fails with the entity state's evaluation error, or when the plan's
// platform has no entity definition.
Result<std::optional<Value>, std::string> event_of(const Plan& plan, const Value& status,
                                                   std::span<const std::string> changed, const Value& rules);

}  // namespace kesvo
