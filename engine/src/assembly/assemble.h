// Assembly of a device into entities: the walk over the plans of a device
// that builds the device descriptor (identity and one property descriptor
// per entity property), a binding per property, the list of hidden
// entities and the cover slots.
//
//   Result<Assembly, std::string> a =
//       assemble(device, plans, device_info(device, quirk, rules), allow_hazardous, rules);
//
// Every entity's layout rows are evaluated in the entity's plan context
// (see entity/plan_context.h) with two more variables: "allow_hazardous"
// (the caller's switch) and "hazard" (the truthiness of the entity's
// "hazard" expression). Failures are the messages of the expressions that
// failed; the caller gives them their category.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "assembly/assembly.h"
#include "core/result.h"
#include "expr/eval.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// Assembles the device. `device` is the device description ("id",
// "product_id", "name" and "status" are read), `plans` the plans in order
// (bindings refer to them by index), `device_info` the device information
// record ("manufacturer" and "model" are read) and `rules` the rule pack.
//
// The descriptor's members, in order: "il" (0), "id", "source" ("kesvo"),
// "props" ("available" first, then every property in creation order),
// "identifiers" ({"kesvo_id"} and "kesvo_product_id" when truthy), then
// when truthy: "kind" and "class" (of the first composite entity), "label"
// (device["name"]), "vendor", "model" (of the device information) and
// "groups" (group name -> {"kind", "class" when truthy} of every further
// composite entity).
Result<Assembly, std::string> assemble(const Value& device, std::span<const Plan> plans, const Value& device_info,
                                       bool allow_hazardous, const Value& rules);

// A property or group name for `text` (valid UTF-8) that is neither a
// member of `props` nor "available": the text in lower case with every
// character other than a to z and 0 to 9 replaced by "_" ("prop" when that
// leaves nothing), followed by "_2", "_3", ... when it is taken.
std::string unique_name(std::string_view text, const Object& props);

// Evaluates every member of resolve_use(value) in order into a new object,
// leaving out members whose result is null. A value that is not an object
// gives an empty object.
ExprResult evaluate_object(EvalContext& ctx, const Value& rules, const Value& value);

}  // namespace kesvo
