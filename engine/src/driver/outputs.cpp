/*
 * Turns what a driver step produced into ordered outputs and keeps DriverState in line with what
 * was emitted. set_value is the change filter that property writes here pass through. arm_timer
 * and cancel_timer keep state.timers as the names the host was asked to arm. describe_once emits
 * the descriptor and switch values once per state. The two apply_step_result overloads apply a
 * machine run or a motion step, recording each change in the optional StepUndo before making it so
 * that a failed step can be rolled back.
 */
#include "driver/outputs.h"

#include <algorithm>
#include <variant>

#include "adapter/adapter.h"
#include "assembly/source.h"
#include "cover/cover_build.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// Asks the host to arm a timer. Re-arming one that is armed asks again
// (the host restarts it); the list holds each name once.
void arm_timer(StepScope& s, std::string name, Value after) {
  std::vector<std::string>& timers = s.state.timers;
  if (std::find(timers.begin(), timers.end(), name) == timers.end()) {
    // The snapshot is taken before the push, so roll_back restores the list without this name.
    if (s.undo) s.undo->timers();
    timers.push_back(name);
  }
  s.out.push_back(SetTimerOutput{std::move(name), std::move(after)});
}

// Cancels a timer; only one the host was asked to arm needs cancelling.
void cancel_timer(StepScope& s, std::string name) {
  std::vector<std::string>& timers = s.state.timers;
  auto it = std::find(timers.begin(), timers.end(), name);
  // An unlisted name emits nothing, so cancelling twice yields a single CancelTimerOutput.
  if (it == timers.end()) return;
  if (s.undo) s.undo->timers();
  timers.erase(it);
  s.out.push_back(CancelTimerOutput{std::move(name)});
}

// True only when the binding exists and its source is machine `index`; properties bound to another
// machine, to a motion or to nothing are skipped.
bool bound_to_machine(const Binding* binding, size_t index) {
  const auto* source = binding ? std::get_if<MachineSource>(&binding->source) : nullptr;
  return source && source->index == index;
}

}  // namespace

void set_value(DriverState& state, std::string_view prop, Value value, std::vector<Output>& out, StepUndo* undo) {
  using Part = StepUndo::Part;
  Object& values = state.values.as_object();
  const size_t at = values.index_of(prop);
  if (value.is_null()) {
    // Null for a property that has no value yet is no change and emits nothing.
    if (at == Object::npos) return;
    // Removing moves the last member into the gap: kept whole.
    if (undo) undo->whole(Part::Values, state.values);
    values.erase(prop);
    out.push_back(AbsentOutput{std::string(prop)});
    return;
  }
  if (at != Object::npos) {
    Value& old = values.member_at(at).value;
    // Loosely equal values, such as a stored 1 and a new true, give no output and no undo record.
    if (loose_equal(old, value)) return;
    // The old value goes to the undo with its position, so roll_back puts it back in the same
    // member.
    if (undo) undo->replacing(Part::Values, at, std::move(old));
    old = value;
  } else {
    values.append_new(prop, value);
    // The undo records only that a member was appended; roll_back then erases the last member.
    if (undo) undo->appended(Part::Values);
  }
  out.push_back(ValueOutput{std::string(prop), std::move(value)});
}

void make_room(Value& object, size_t n) {
  // Beyond a few dozen members the object grows as usual: a large device
  // may declare far more than it ever reports.
  constexpr size_t kMostRoom = 32;
  // Example: a descriptor with 50 props reserves 32 and one with 10 reserves 10; an object that is
  // already filled, or a value that is not an object, is left as it is.
  if (object.is_object() && object.as_object().empty() && n > 0) object.set_object(std::min(n, kMostRoom));
}

Value switch_value(const DriverState& state, const Setting& setting) {
  if (!setting.cover) return Value(state.accept_passive.value_or(false));
  // A cover index past state.settings gives null instead of reading out of range.
  if (setting.cover->cover >= state.settings.size()) return Value();
  return cover_setting_value(state.settings[setting.cover->cover], setting.cover->key);
}

void describe_once(const DriverCore& core, DriverState& state, std::vector<Output>& out, StepUndo* undo) {
  if (state.described) return;
  // Set first, so a later connect or describe returns here at once.
  state.described = true;
  const Value& descriptor = core.assembly.descriptor;
  out.push_back(DescriptorOutput{descriptor});
  const Value& props = descriptor["props"];
  if (props.is_object()) make_room(state.values, props.as_object().size());
  for (const MotionDesc& m : core.motions) {
    // Only motions whose property the descriptor declares are announced absent.
    if (m.mode != StateSource::Inferred && props.find(m.prop)) out.push_back(AbsentOutput{m.prop});
  }
  // Through set_value, each switch is emitted only when it differs from the stored value.
  for (const auto& [name, setting] : core.switches) set_value(state, name, switch_value(state, setting), out, undo);
}

std::string timer_name(size_t index, std::string_view own) {
  // Example: index 3 and own "poll" give "c3:poll".
  std::string name = "c";
  name += std::to_string(index);
  name += ':';
  name += own;
  return name;
}

Status apply_step_result(StepScope& s, size_t index, const Value& definition, MachineEffects&& effects) {
  const bool writes = !effects.sends.empty();
  Value encoded;
  if (writes) {
    if (!s.state.linked) return fail(ErrorKind::Unsupported, "device link is down");
    // Encoding happens before any state changes, so a down link or an encoding error leaves
    // nothing changed by this call.
    encoded = KESVO_TRY(adapter_write(view(s.core.adapter), Value(std::move(effects.sends))));
  }
  const Value& declarations = definition["props"];
  for (Member& m : effects.events) {
    if (!bound_to_machine(s.core.assembly.bindings.find(m.key), index)) continue;
    // An event property holds no value; its emission is the event itself
    // (the emission check let through only a string option).
    if (!m.value.is_null() && declarations[m.key]["type"].string_or_empty() == "event") {
      s.out.push_back(EventOutput{m.key.str(), std::string(m.value.string_or_empty())});
      continue;
    }
    set_value(s.state, m.key, std::move(m.value), s.out, s.undo);
  }
  for (Member& m : effects.timers) {
    std::string name = timer_name(index, m.key);
    // A null request cancels; any other value is the delay handed to the host.
    if (m.value.is_null()) {
      cancel_timer(s, std::move(name));
    } else {
      arm_timer(s, std::move(name), std::move(m.value));
    }
  }
  // The encoded send is the last output of the run, after the values and timers.
  if (writes) {
    Object message;
    message.append_new("dps", std::move(encoded));
    s.out.push_back(SendMessageOutput{Value(std::move(message))});
  }
  return {};
}

void apply_step_result(StepScope& s, size_t index, std::string_view prop, MotionResult&& result) {
  if (result.assign) {
    const Binding* binding = s.core.assembly.bindings.find(prop);
    // An assignment to a property bound to a machine, or to no binding, is dropped.
    if (binding && std::holds_alternative<MotionSource>(binding->source)) {
      set_value(s.state, prop, std::move(*result.assign), s.out, s.undo);
    }
  }
  if (result.timer) {
    // A motion has this single timer, named from its index like the machine timers.
    std::string name = timer_name(index, kSettleTimer);
    if (result.timer->arm) {
      arm_timer(s, std::move(name), std::move(result.timer->after));
    } else {
      cancel_timer(s, std::move(name));
    }
  }
}

}  // namespace kesvo
