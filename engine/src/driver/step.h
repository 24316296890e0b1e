// Stepping a driver: one host input in, the ordered outputs out.
//
//   StepUndo undo(driver.state);          // driver/step_undo.h
//   auto out = step_driver(driver, rules, now, input, 0, &undo);
//   if (!out.ok()) undo.roll_back();      // the driver as it was
//
//   connected     the link is up; the descriptor once
//   disconnected  every property but the switches absent, "available"
//                 false, machines and motions reset, armed timers cancelled
//   message       a DP report: machines, motions, events and the values of
//                 the bindings it concerns
//   command       a host command: checked, then a settings switch, a
//                 machine's write or the DP writes of its binding; a refusal
//                 is a "reject" output
//   timer         a timer the driver armed fired: its machine or motion runs
//   describe      the descriptor once, then the seed inputs one level deeper
#pragma once

#include <vector>

#include "core/result.h"
#include "driver/driver.h"
#include "driver/step_undo.h"
#include "json/json.h"
#include "machine/messages.h"

namespace kesvo {

// Describe inputs nest their seeds; a step this deep fails.
inline constexpr unsigned kMaxInputDepth = 64;

// Steps `driver` with `input` at the host's time `now` (finite) against the
// rule-pack document `rules`, the one the driver was built from. Fails with
// Request "input nesting limit exceeded" at depth kMaxInputDepth, with
// Invalid for a failed evaluation of a binding, an event or a machine
// program, and with the errors of a machine's DP writes (Unsupported
// "device link is down" while the link is down). A failed step leaves the
// driver's state half changed: give an `undo` to take it back, or step a
// copy and keep it only on success.
Result<std::vector<Output>> step_driver(Driver& driver, const Value& rules, double now, const Input& input,
                                        unsigned depth = 0, StepUndo* undo = nullptr);

}  // namespace kesvo
