// Property patches of an override block ("props" and "device"): relabel,
// hide or restrict assembled properties, add properties bound directly to
// one DP, and change device-level descriptor members.
#pragma once

#include <vector>

#include "assembly/assembly.h"
#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// Applies block["props"] in order (a patch with "src" adds a DP property:
// its own plan appended to `plans`, a declaration from the DP and the
// patch, and a binding of source kind "dp"), then block["device"], then
// prunes descriptor["groups"] to the groups some property still names
// (removing it when none is left). Runs for every driver, with or without a
// block. Failures are Override errors ("props.available cannot be
// overridden", "props.{name}: no such property", "{member} only applies to
// number", "trigger/event cannot be made read only", "props.{name}.src: no
// dp {code}", "property type does not fit dp", "dp is not writable",
// "invalid dp kind"); a failure ends the driver build, so what was patched
// before it is left as it is.
Status apply_property_patches(Assembly& assembly, std::vector<Plan>& plans, const Value& block, const Value& device,
                              const Value& rules);

}  // namespace kesvo
