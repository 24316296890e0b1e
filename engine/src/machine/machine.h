// Machines: per-device state machines of the rule pack's language.
//
// A machine reacts to the driver's inputs with one of its programs ("update",
// "timer", "reset", or "write"[prop] for a command) and keeps a state value
// between runs. Besides "if", "$use" and "let", machine programs know the
// rule statements:
//   {"set": path, "value": expr}     assign inside "state" (the path's first
//                                    segment must be "state")
//   {"emit": name, "value": expr}    record an event (a later emit of the
//                                    same name replaces the value)
//   {"timer": name, "after": expr}   start (a finite number >= 0) or cancel
//                                    (null) a timer
//   {"send": {"code": expr, "value": expr}}   append a DP send
#pragma once

#include <string>

#include "core/result.h"
#include "entity/held_variables.h"
#include "expr/eval.h"
#include "json/json.h"

namespace kesvo {

// The programs of a machine, by the input that runs them.
enum class MachineInput { Update = 0, Timer = 1, Reset = 2, Write = 3 };

// What one machine program run produced.
struct MachineEffects {
  Value state;   // the final value of the variable "state"
  Object events; // event name -> value, in order of first emission
  Object timers; // timer name -> delay (a number), or null to cancel
  Array sends;   // {"code", "value"} objects, in order
};

// Runs one rule statement ("set", "emit", "timer" or "send") of a program
// run in `ctx`, whose variable "state" is held in `held`, recording its
// effects in `fx`; anything else fails with "unknown rule statement". The
// statement handler of run_machine, for tools that run a program of their
// own.
FlowResult rule_statement(EvalContext& ctx, const Value& statement, HeldVariables& held, MachineEffects& fx);

// Runs one machine program. The program is definition["update"],
// ["timer"] or ["reset"], or for MachineInput::Write
// definition["write"][command["prop"]]; a missing program is empty. Each
// member of `variables` (an object) is bound as a variable referring to the
// caller's value, then "config" (also by reference) and "state" (a copy of
// `state`). Statement failures: "rules can assign only state slots", "no
// state", "timer delay must be a finite nonnegative number or null",
// "unknown rule statement"; every program error passes through.
Result<MachineEffects, std::string> run_machine(const Value& definition, MachineInput kind, const Value& command,
                                                const Value& state, const Value& config, const Value& variables);

}  // namespace kesvo
