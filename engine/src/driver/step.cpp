/*
 * Dispatches one host input to its handler and collects the outputs in order. step_driver wraps
 * the driver in a StepScope and calls step_input. step_input handles connect, disconnect, timers
 * and describe here, passes messages and commands to their own steps, and recurses into describe
 * seeds one level deeper. A disconnect clears the readings, resets machines and motions, and
 * cancels the armed timers. A fired timer is routed by the index in its name to a machine run or
 * to a motion's settle step.
 */
#include "driver/step.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "cover/motion_step.h"
#include "driver/input_steps.h"
#include "driver/machine_step.h"
#include "driver/outputs.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

void step_disconnected(StepScope& s) {
  using Part = StepUndo::Part;
  DriverState& st = s.state;
  // With both flags cleared, a following describe reports "available" false, and machine DP writes
  // fail until the link is up again.
  st.linked = false;
  st.synced = false;
  if (s.undo) {
    // Codes and DPs are moved into the undo because they are replaced outright; values are copied
    // because the loop below still reads them.
    s.undo->whole(Part::Codes, std::move(st.codes));
    s.undo->whole(Part::Dps, std::move(st.dps));
    s.undo->whole(Part::Values, st.values);
  }
  st.codes = Value::object();
  st.dps = Value::object();
  // Switch values survive (they are settings, not readings); "available" is
  // set anew below; every other property becomes unknown.
  Object old = std::move(st.values.as_object());
  Object kept;
  for (Member& m : old) {
    if (s.core.switches.contains(m.key)) {
      kept.append_new(std::move(m.key), std::move(m.value));
    } else if (m.key != "available") {
      // Each dropped property except "available" is announced absent, in stored order.
      s.out.push_back(AbsentOutput{m.key.str()});
    }
  }
  kept.set("available", Value(false));
  st.values = Value(std::move(kept));
  // Emitted every time, even when "available" was already false.
  s.out.push_back(ValueOutput{"available", Value(false)});
  reset_machines(s.core, st, s.undo);
  for (size_t j = 0; j < st.motions.size(); ++j) {
    if (s.undo) s.undo->motion(j);
    reset_motion(st.motions[j]);
  }
  // The snapshot is skipped when no timer is armed, since nothing changes.
  if (s.undo && !st.timers.empty()) s.undo->timers();
  std::vector<std::string> timers = std::move(st.timers);
  st.timers.clear();
  // Sorting makes the cancellation order independent of the order the timers were armed in.
  std::sort(timers.begin(), timers.end());
  for (std::string& name : timers) s.out.push_back(CancelTimerOutput{std::move(name)});
}

// The index in a timer name's prefix "c{index}" ("c+{index}" too), when it
// fits 32 bits.
std::optional<uint32_t> timer_index(std::string_view prefix) {
  // Example: "c12" gives 12; "x3" or "c5000000000" gives nothing.
  if (prefix.empty() || prefix[0] != 'c') return std::nullopt;
  const std::optional<uint64_t> index = parse_decimal_u64(prefix.substr(1));
  if (!index || *index > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*index);
}

Status step_timer(StepScope& s, const std::string& name) {
  DriverState& st = s.state;
  auto armed = std::find(st.timers.begin(), st.timers.end(), name);
  // A firing the driver does not hold as armed, such as one already cancelled, is ignored.
  if (armed == st.timers.end()) return {};
  if (s.undo) s.undo->timers();
  // Removed before the run, so the machine may arm the same name again.
  st.timers.erase(armed);
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return {};
  const std::optional<uint32_t> index = timer_index(std::string_view(name).substr(0, colon));
  if (!index) return {};
  const std::string_view own = std::string_view(name).substr(colon + 1);
  // Indices below the machine count name machines; index machines + j names motion j, as
  // timer_name builds them.
  if (*index < st.machines.size()) {
    Object context;
    context.reserve(3);
    context.append_new("now", Value(s.now));
    context.append_new("name", Value(own));
    context.append_new("codes", st.codes);
    return step_machine(s, *index, MachineInput::Timer, Value(std::move(context)));
  }
  const size_t j = *index - st.machines.size();
  // Only the settle timer of a motion present in both state and core runs; any other name was just
  // dropped from the list.
  if (j < st.motions.size() && j < s.core.motions.size() && own == kSettleTimer) {
    if (s.undo) s.undo->motion(j);
    const MotionDesc& desc = s.core.motions[j];
    MotionResult result = settle_motion(desc, st.motions[j], st.codes);
    apply_step_result(s, *index, desc.prop, std::move(result));
  }
  return {};
}

Status step_input(StepScope& s, const Input& input, unsigned depth) {
  // Checked first, so a step nested too deep fails before changing anything.
  if (depth >= kMaxInputDepth) return fail(ErrorKind::Request, "input nesting limit exceeded");
  if (std::holds_alternative<ConnectedInput>(input)) {
    s.state.linked = true;
    // On a second connect describe_once does nothing; only linked changes.
    describe_once(s.core, s.state, s.out, s.undo);
  } else if (std::holds_alternative<DisconnectedInput>(input)) {
    step_disconnected(s);
  } else if (const auto* message = std::get_if<MessageInput>(&input)) {
    return step_message(s, message->channel, message->json);
  } else if (const auto* command = std::get_if<CommandInput>(&input)) {
    step_command(s, command->prop, command->value);
  } else if (const auto* timer = std::get_if<TimerInput>(&input)) {
    return step_timer(s, timer->name);
  } else if (const auto* describe = std::get_if<DescribeInput>(&input)) {
    describe_once(s.core, s.state, s.out, s.undo);
    // A failing seed ends the step with its error; changes made by earlier seeds stay unless they
    // are undone.
    for (const Input& seed : describe->seed) KESVO_CHECK(step_input(s, seed, depth + 1));
    // Unless a seed synced the driver, "available" is reported false, emitted only when it
    // changed.
    if (!s.state.synced) set_value(s.state, "available", Value(false), s.out, s.undo);
  }
  return {};
}

}  // namespace

Result<std::vector<Output>> step_driver(Driver& driver, const Value& rules, double now, const Input& input,
                                        unsigned depth, StepUndo* undo) {
  std::vector<Output> out;
  StepScope s{*driver.core, driver.state, rules, now, out, undo};
  KESVO_CHECK(step_input(s, input, depth));
  return out;
}

}  // namespace kesvo
