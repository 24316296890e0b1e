// Turning an accepted command value into the DP writes of its binding.
#pragma once

#include <span>

#include "assembly/binding.h"
#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// The DP writes ({"code", "value"} objects, in order) for the command value
// `value` of a property bound by `binding`; `prop` is its descriptor and
// `codes` the DP codes (DP code -> decoded value).
//
// A layout row's "write" is evaluated in the plan context over the codes
// with "roles", "values", "state" (the entity state with the binding's
// running total), "definition" and "value"; its result names the action
// ("action") and its arguments ("args") that the entity's action program
// runs with. A "dp" source encodes the command value, or its "send" value
// when it is a trigger, for its DP.
//
// Failures: Invalid with the locating message ("binding refers to a missing
// plan", "binding refers to an unknown entity"), with the message of a
// failed "write" or entity state evaluation, and the action's own failures
// (a refused action is Invalid with its reason); Value with the codec's
// message when the DP does not accept the value; Invalid "no write path"
// for "machine" and "motion" sources, which the driver writes itself.
Result<Array> plan_writes(const Binding& binding, std::span<const Plan> plans, const Value& value, const Value& codes,
                          const Value& rules, const Value& prop);

}  // namespace kesvo
