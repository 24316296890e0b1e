/*
 * Runs the driver's machines: machine_definition gives the override block's converter for index 0
 * and null otherwise, run_checked runs one program and checks its emissions, step_machine applies
 * a run's effects before swapping in its new state, and reset_machines keeps only the state each
 * reset produced.
 */
#include "driver/machine_step.h"

#include "patches/converter.h"
#include "patches/emissions.h"

namespace kesvo {

namespace {

Result<MachineEffects> run_checked(const Value& definition, MachineInput kind, const Value& context,
                                   const Value& state) {
  // A command's program is chosen by the context's "prop".
  const Value& command = kind == MachineInput::Write ? context : Value::null_value();
  MachineEffects effects = KESVO_TRY(
      with_kind(ErrorKind::Invalid, run_machine(definition, kind, command, state, Value::null_value(), context)));
  KESVO_CHECK(check_emissions(definition, effects));
  return effects;
}

}  // namespace

const Value& machine_definition(const DriverCore& core, size_t index) {
  const Value* converter = index == 0 ? converter_definition(core.block) : nullptr;
  return converter ? *converter : Value::null_value();
}

Status step_machine(StepScope& s, size_t index, MachineInput kind, const Value& context) {
  const Value& definition = machine_definition(s.core, index);
  MachineEffects effects = KESVO_TRY(run_checked(definition, kind, context, s.state.machines[index]));
  // The new state is taken out first, since the effects are moved into apply_step_result; the
  // machine's state is replaced only after that succeeded.
  Value next = std::move(effects.state);
  KESVO_CHECK(apply_step_result(s, index, definition, std::move(effects)));
  // The old state goes to the undo record before it is overwritten, so a rolled-back step restores
  // it.
  if (s.undo) s.undo->replacing(StepUndo::Part::Machines, index, std::move(s.state.machines[index]));
  s.state.machines[index] = std::move(next);
  return {};
}

void reset_machines(const DriverCore& core, DriverState& state, StepUndo* undo) {
  const Value context = Value::object();
  for (size_t i = 0; i < state.machines.size(); ++i) {
    const Value& definition = machine_definition(core, i);
    Result<MachineEffects> run = run_checked(definition, MachineInput::Reset, context, state.machines[i]);
    // Both branches replace the state, so the old one is recorded whether or not the reset ran.
    if (undo) undo->replacing(StepUndo::Part::Machines, i, std::move(state.machines[i]));
    if (run.ok()) {
      state.machines[i] = std::move(run.value().state);
    } else {
      const Value* initial = definition.find("initial_state");
      state.machines[i] = initial ? *initial : Value::object();
    }
  }
}

}  // namespace kesvo
