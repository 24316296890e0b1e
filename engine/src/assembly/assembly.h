// The assembly of a device: what the host sees (the device descriptor) and
// what the driver runs (one binding per property), the entities the rule
// pack keeps hidden and the cover slots the covers are built from.
//
// A plain value: the driver build fills it once (assemble, then the cover,
// override and patch steps); afterwards only the bindings' delta slots
// change.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "assembly/binding_map.h"
#include "core/result.h"
#include "cover/cover.h"
#include "json/json.h"

namespace kesvo {

struct Assembly {
  Value descriptor;                      // the device descriptor (an object once assembled)
  BindingMap bindings;                   // property name -> Binding, every property but "available"
  std::vector<std::string> unsupported;  // "{platform}:{key}" of every hidden entity
  std::vector<CoverSlot> covers;         // one per exposed entity with a cover description
};

// {"descriptor", "bindings" (object of name -> binding), "unsupported",
// "covers" (arrays [plan, prefix, group or null, hazardous])}, in this
// order.
Value assembly_to_json(const Assembly& assembly);
// The same with slots[i] written as the delta slot of the i-th binding (a
// driver keeps the running slots apart from the bindings as built).
Value assembly_to_json(const Assembly& assembly, std::span<const DeltaSlot> slots);

// Reads an assembly back: all four members are required, members of other
// names are ignored. The descriptor may be any JSON value (the driver's own
// consistency check decides what it accepts). Failures name the member
// path, e.g. "bindings: \"power\": source: missing field `kind`" or
// "covers: 0: group: expected a string or null, found a number".
Result<Assembly, std::string> assembly_from_json(const Value& json);

// The JSON form of a cover slot: [plan, prefix, group or null, hazardous].
Value cover_slot_to_json(const CoverSlot& slot);
Result<CoverSlot, std::string> cover_slot_from_json(const Value& json);

}  // namespace kesvo
