// The declarative converter of an override block: extra properties computed
// by a small state machine (block["converters"]["declarative"]). It is the
// driver's only machine, always machine 0.
//
//   std::optional<Value> initial = KESVO_TRY(add_converter(assembly, block));
//   if (initial) machines = {*initial};   // its state starts as a copy of "initial_state"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// block["converters"]["declarative"], or nullptr when the block declares no
// converter.
const Value* converter_definition(const Value& block);

// The names of the properties the converter declares, in order; empty
// without a converter.
std::vector<std::string> converter_props(const Value& block);

// Adds the converter's properties to the assembly: each declaration is
// copied into descriptor["props"] (replacing a property of that name in
// place, or appended) and bound to machine 0 (writable when "rw" is true or
// the type is "trigger"). Returns the converter machine's initial state (a
// copy of "initial_state", the empty object when absent), or nothing
// without a converter. Fails (Override) with "converter property taken" for
// a declaration of "available" and "writable declarative property needs
// write program".
Result<std::optional<Value>> add_converter(Assembly& assembly, const Value& block);

}  // namespace kesvo
