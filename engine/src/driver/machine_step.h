// Running a driver's machines. The only machine a driver has is the
// declarative converter of its override block, machine 0.
//
// A machine program sees the members of its input's context as variables,
// in order, then "config" (null) and "state" (a copy of the machine's
// state):
//   message  {"now", "codes", "changed", "active"}
//   timer    {"now", "name", "codes"}      ("name": the timer's own name)
//   command  {"prop", "value", "codes", "now"}
//   reset    {}
#pragma once

#include <cstddef>

#include "core/result.h"
#include "driver/driver.h"
#include "driver/outputs.h"
#include "json/json.h"
#include "machine/machine.h"

namespace kesvo {

// The definition of machine `index` (null when it has none).
const Value& machine_definition(const DriverCore& core, size_t index);

// Runs machine `index` on one input, checks what it emits against its
// declarations and applies the effects (apply_step_result). The machine
// takes its new state only when all of that succeeded; a failure changes
// nothing and emits nothing. Program failures are Invalid errors.
Status step_machine(StepScope& s, size_t index, MachineInput kind, const Value& context);

// After the link was lost: every machine runs its "reset" program and keeps
// the state it produced, its other effects dropped; a machine whose reset
// fails starts again from its definition's "initial_state" (the empty
// object when it has none).
void reset_machines(const DriverCore& core, DriverState& state, StepUndo* undo = nullptr);

}  // namespace kesvo
