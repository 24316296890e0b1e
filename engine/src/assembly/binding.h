// The binding of one property: where its value comes from, whether commands
// may be written through it, and the delta slot it accumulates into when
// its plan is a delta plan.
#pragma once

#include <string>

#include "assembly/source.h"
#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

struct Binding {
  Source source;
  bool writable = false;
  DeltaSlot slot;  // running total and last counted time stamp; 0 and null when new
};

// {"source", "writable", "total", "last_ts"}, in this order. "total" is
// always written as a float (0.0 for a new binding).
Value binding_to_json(const Binding& binding);
// The same with `slot` written as the binding's delta slot.
Value binding_to_json(const Binding& binding, const DeltaSlot& slot);

// Reads a binding back; all four members are required ("last_ts" may be
// null), "total" may be any number. Members of other names are ignored.
Result<Binding, std::string> binding_from_json(const Value& json);

}  // namespace kesvo
