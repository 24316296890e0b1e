// The entity state: what an entity's definition computes from the device
// status with its "state" member ({"bind", "fields"}). Layout rows, actions
// and event detection all read it.
#pragma once

#include "expr/eval.h"
#include "json/json.h"

namespace kesvo {

// Binds "total" (a float; a value that is not finite binds 0), then every
// member of entity["state"]["bind"] in order as an evaluated variable, and
// evaluates every member of entity["state"]["fields"] in order into a new
// object. Missing "bind" or "fields" count as empty. The variables bound
// here are removed again before returning.
ExprResult entity_state(const Value& rules, const Value& entity, EvalContext& ctx, double total);

}  // namespace kesvo
