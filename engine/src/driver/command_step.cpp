// A host command: checked against the property's descriptor, then a
// settings switch, a machine's write program or the DP writes of the
// property's binding. A refusal at any point is a "reject" output.
#include <variant>

#include "access/check.h"
#include "access/plan_writes.h"
#include "adapter/adapter.h"
#include "assembly/source.h"
#include "cover/cover_build.h"
#include "driver/input_steps.h"
#include "driver/machine_step.h"
#include "driver/running_binding.h"
#include "driver/settings.h"

namespace kesvo {

namespace {

void reject(StepScope& s, const std::string& prop, RejectCode code, std::string reason) {
  s.out.push_back(RejectOutput{prop, code, std::move(reason)});
}

// A failed write as the host sees it: "unsupported" for what the device
// cannot do, "invalid_value" for everything else, with the message as the
// reply envelope would show it.
void reject_failure(StepScope& s, const std::string& prop, const EngineError& error) {
  const RejectCode code = error.kind == ErrorKind::Unsupported ? RejectCode::Unsupported : RejectCode::InvalidValue;
  reject(s, prop, code, rendered_message(error));
}

void switch_setting(StepScope& s, const std::string& prop, const Setting& setting, Value value) {
  DriverState& st = s.state;
  if (setting.cover) {
    // A value the settings do not take leaves them as they are.
    if (setting.cover->cover < st.settings.size()) {
      if (s.undo) s.undo->settings();
      apply_setting(st.settings[setting.cover->cover], setting.cover->key, value);
    }
  } else if (st.accept_passive) {
    st.accept_passive = value.is_bool() && value.as_bool();
  }
  set_value(st, prop, std::move(value), s.out, s.undo);
  s.out.push_back(SettingsChangedOutput{settings_block(s.core, st)});
}

Result<Value> write_binding(StepScope& s, const Binding& built, const DeltaSlot& slot, const Value& value,
                            const Value& prop) {
  const RunningBinding binding(built, slot);
  Array writes = KESVO_TRY(plan_writes(binding.get(), s.core.plans, value, s.state.codes, s.rules, prop));
  Value encoded = KESVO_TRY(adapter_write(view(s.core.adapter), Value(std::move(writes))));
  Object message;
  message.append_new("dps", std::move(encoded));
  return Value(std::move(message));
}

}  // namespace

void step_command(StepScope& s, const std::string& prop, const Value& value) {
  const DriverCore& core = s.core;
  DriverState& st = s.state;
  CommandCheck check = check_command(core.assembly.descriptor, st.values, prop, value);
  if (!check.accepted()) {
    reject(s, prop, check.rejection->code, std::move(check.rejection->reason));
    return;
  }
  if (const Setting* setting = core.switches.find(prop)) {
    switch_setting(s, prop, *setting, std::move(check.value));
    return;
  }
  const size_t index = core.assembly.bindings.index_of(prop);
  if (index == BindingMap::npos || !core.assembly.bindings.at(index).binding.writable) {
    reject(s, prop, RejectCode::Unsupported, "no write path");
    return;
  }
  if (!st.linked) {
    reject(s, prop, RejectCode::Unavailable, "device link is down");
    return;
  }
  const Binding& binding = core.assembly.bindings.at(index).binding;
  if (const auto* machine = std::get_if<MachineSource>(&binding.source)) {
    Object context;
    context.reserve(4);
    context.append_new("prop", Value(prop));
    context.append_new("value", std::move(check.value));
    context.append_new("codes", st.codes);
    context.append_new("now", Value(s.now));
    // A failed run changes nothing, the machine's state included.
    Status run = step_machine(s, machine->index, MachineInput::Write, Value(std::move(context)));
    if (!run.ok()) reject_failure(s, prop, run.error());
    return;
  }
  Result<Value> message =
      write_binding(s, binding, running_slot(core, st, index), check.value, core.assembly.descriptor["props"][prop]);
  if (!message.ok()) {
    reject_failure(s, prop, message.error());
    return;
  }
  s.out.push_back(SendMessageOutput{std::move(message).value()});
}

}  // namespace kesvo
