// The check of what a converter machine emits, applied to every successful
// run before the driver applies its effects: a run that fails it changes
// nothing.
#pragma once

#include "core/result.h"
#include "json/json.h"
#include "machine/machine.h"

namespace kesvo {

// Whether an emitted value (already through fit_value) fits its
// declaration: "text" a string, "binary" a boolean, "number" a number,
// "select" an element of "options", "event" a string element of "options"
// (the driver reports it as an event); anything else does not fit.
bool fits_property(const Value& value, const Value& declaration);

// Checks the events of `effects` in order against definition["props"]:
// every name must be declared (Invalid "converter emits undeclared property
// {name}"); each value is replaced by fit_value of it for its declaration;
// a value that is then not null must fit (Invalid "converter value does not
// fit property {name}"). On failure the events may be partly fitted: the
// caller drops the whole run.
Status check_emissions(const Value& definition, MachineEffects& effects);

}  // namespace kesvo
