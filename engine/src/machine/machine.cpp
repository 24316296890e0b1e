/*
 * Runs one machine program. run_machine picks the program for the input kind and binds the
 * caller's variables and config by reference into a fresh context, with a held copy of state. It
 * then gives rule_statement to run_program as the statement handler. rule_statement tries set,
 * emit, timer and send in that order, so a statement holding several of these keys is handled as
 * the first one only. Effects gather in one MachineEffects, and the held state is taken into it
 * after the program ends.
 */
#include "machine/machine.h"

#include "entity/action.h"
#include "entity/held_variables.h"

namespace kesvo {

FlowResult rule_statement(EvalContext& ctx, const Value& statement, HeldVariables& held, MachineEffects& fx) {
  if (const Value* path = statement.find("set")) {
    const std::vector<std::string_view> segments = path_segments(*path);
    // Only the first segment is checked here; the remaining segments are walked inside the held
    // state value.
    if (segments.empty() || segments[0] != "state") return fail_msg("rules can assign only state slots");
    Value v = KESVO_TRY(evaluate_member(ctx, statement, "value"));
    Value* state = held.writable(ctx, "state");
    if (!state) return fail_msg("no state");
    walk_path(*state, segments.data() + 1, segments.size() - 1) = std::move(v);
    return ProgramFlow::Continue;
  }
  if (const Value* name = statement.find("emit")) {
    Value v = KESVO_TRY(evaluate_member(ctx, statement, "value"));
    fx.events.set(name->string_or_empty(), std::move(v));
    return ProgramFlow::Continue;
  }
  if (const Value* name = statement.find("timer")) {
    Value after = KESVO_TRY(evaluate_member(ctx, statement, "after"));
    // JSON numbers are always finite.
    const bool valid = after.is_null() || (after.is_number() && after.number_as_double() >= 0);
    if (!valid) return fail_msg("timer delay must be a finite nonnegative number or null");
    fx.timers.set(name->string_or_empty(), std::move(after));
    return ProgramFlow::Continue;
  }
  if (const Value* send = statement.find("send")) {
    fx.sends.push_back(KESVO_TRY(evaluate_send(ctx, *send)));
    return ProgramFlow::Continue;
  }
  return fail_msg("unknown rule statement");
}

namespace {

// A Write program is looked up by the command's prop, so a command without a string prop looks up
// the empty name.
const Value& machine_program(const Value& definition, MachineInput kind, const Value& command) {
  switch (kind) {
    case MachineInput::Update: return definition["update"];
    case MachineInput::Timer: return definition["timer"];
    case MachineInput::Reset: return definition["reset"];
    case MachineInput::Write: return definition["write"][command["prop"].string_or_empty()];
  }
  // Reached only for a kind outside the enumerators, which then runs the null program.
  return Value::null_value();
}

}  // namespace

Result<MachineEffects, std::string> run_machine(const Value& definition, MachineInput kind, const Value& command,
                                                const Value& state, const Value& config, const Value& variables) {
  const Value& program = machine_program(definition, kind, command);
  EvalContext ctx;
  // Variables that are not an object bind nothing.
  if (variables.is_object()) {
    for (const Member& m : variables.as_object()) ctx.bind_stable_ref(m.key, m.value);
  }
  ctx.bind_stable_ref("config", config);
  HeldVariables held;
  held.bind(ctx, "state", state);
  MachineEffects fx;
  // A failure anywhere in the program returns early, discarding every effect recorded so far; only
  // a complete run yields MachineEffects.
  KESVO_TRY(run_program(ctx, program, [&](EvalContext& c, const Value& statement) -> FlowResult {
    return rule_statement(c, statement, held, fx);
  }));
  // Taken after the run so that every set made by the program is in the returned state.
  fx.state = held.take(ctx, "state");
  return fx;
}

}  // namespace kesvo
