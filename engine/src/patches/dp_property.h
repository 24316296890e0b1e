// A property bound directly to one DP: the property patch form with "src".
// It gets a plan of its own (platform "override"), a declaration made from
// the DP's kind and spec and from the patch, and a "dp" binding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assembly/assembly.h"
#include "core/result.h"
#include "data/dp_kind.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// The property type a DP shows as by itself: "number" for Integer, "binary"
// for Boolean, "select" for Enum, "text" for every other kind.
std::string_view natural_property_type(DpKind kind);

// Adds the property `name` for the patch `patch` (which has "src", the DP
// code) of an override block: the DP is looked up in "status_range", then
// "function" of `device`; the property's type is the patch's "type" or the
// DP's natural type, and must be that natural type, "text" or "trigger".
// The plan is appended to `plans`; the declaration and the binding replace
// a property of that name in place or are appended.
//
// Fails (Override) with "props.{name}.src: no dp {code}", "property type
// does not fit dp", "dp is not writable" (a trigger, or "rw" true, for a DP
// that is not in "function") and "invalid dp kind", in that order of
// checking. Nothing is changed on failure.
Status add_dp_property(Assembly& assembly, std::vector<Plan>& plans, const std::string& name, const Value& patch,
                       const Value& device);

}  // namespace kesvo
