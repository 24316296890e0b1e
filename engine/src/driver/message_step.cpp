// A DP report: decode it, advance the machines and motions, fire events and
// recompute the properties the report concerns.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "access/plan_state.h"
#include "access/read_binding.h"
#include "adapter/adapter.h"
#include "assembly/source.h"
#include "cover/motion_step.h"
#include "data/merge.h"
#include "driver/input_steps.h"
#include "driver/machine_step.h"
#include "driver/running_binding.h"
#include "entity/event.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// The codes a report changed: all of them on the active channel and in the
// first report after a connection; otherwise those whose value is new or
// differs (numbers and booleans compared as doubles).
std::vector<std::string> changed_codes(const Value& decoded, const Value& codes, bool all) {
  std::vector<std::string> changed;
  changed.reserve(decoded.as_object().size());
  for (const Member& m : decoded.as_object()) {
    const Value* old = all ? nullptr : codes.find(m.key);
    if (all || !old || !loose_equal(*old, m.value)) changed.push_back(m.key.str());
  }
  return changed;
}

// The time stamp of a report: its "t" when that is a boolean or an integer
// that fits a signed 64-bit integer, otherwise the message counter.
Value report_time_stamp(const Value& t, uint64_t seq) {
  if (t.is_bool() || t.is_int()) return t;
  if (t.is_uint() && t.as_uint() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return t;
  return Value(seq);
}

Value string_array(const std::vector<std::string>& items) {
  Array a;
  a.reserve(items.size());
  for (const std::string& s : items) a.emplace_back(s);
  return Value(std::move(a));
}

// merge_deep of `source` into the state's object `part` (`target`), each
// member's change recorded for `undo` when there is one.
void merge_recorded(Value& target, const Value& source, StepUndo* undo, StepUndo::Part part) {
  if (!undo || undo->kept_whole(part)) {
    merge_deep(target, source);
    return;
  }
  if (!target.is_object() || !source.is_object()) return;
  Object& t = target.as_object();
  for (const Member& m : source.as_object()) {
    const size_t i = t.index_of(m.key);
    if (i == Object::npos) {
      t.append_new(m.key, m.value);
      undo->appended(part);
      continue;
    }
    Value& existing = t.member_at(i).value;
    if (existing.is_object() && m.value.is_object()) {
      undo->replacing(part, i, existing);  // merged in place: a copy is kept
      merge_deep(existing, m.value);
    } else {
      undo->replacing(part, i, std::move(existing));
      existing = m.value;
    }
  }
}

// An event plan's event, when its first element is one of the property's
// options.
void emit_event(StepScope& s, const std::string& prop, const Value& event) {
  if (!event.is_array() || event.as_array().empty()) return;
  const Value& first = event.as_array().front();
  const Value& options = s.core.assembly.descriptor["props"][prop]["options"];
  if (!options.is_array()) return;
  for (const Value& option : options.as_array()) {
    if (strict_equal(option, first)) {
      s.out.push_back(EventOutput{prop, std::string(option.string_or_empty())});
      return;
    }
  }
}

}  // namespace

Status step_message(StepScope& s, Channel channel, const Value& json) {
  const DriverCore& core = s.core;
  DriverState& st = s.state;
  describe_once(core, st, s.out, s.undo);

  // The report without its time stamp "t" (removed as from any object: the
  // last member takes its place); copied only when it has one.
  const Value* payload = &json;
  Value trimmed;
  Value t;
  if (json.find("t")) {
    trimmed = json;
    t = std::move(*trimmed.find("t"));
    trimmed.as_object().erase("t");
    payload = &trimmed;
  }
  if (!truthy(*payload)) return {};
  make_room(st.dps, core.adapter.entries.size());
  make_room(st.codes, core.adapter.entries.size());
  merge_recorded(st.dps, *payload, s.undo, StepUndo::Part::Dps);
  Value decoded = adapter_read(view(core.adapter), *payload, s.rules);
  if (!decoded.is_object()) decoded = Value::object();

  const bool was_synced = st.synced;
  const std::vector<std::string> changed =
      changed_codes(decoded, st.codes, channel == Channel::Active || !was_synced);
  const bool active = channel == Channel::Active || (channel == Channel::Passive && was_synced && !changed.empty());
  if (st.seq < std::numeric_limits<uint64_t>::max()) ++st.seq;
  const Value ts = report_time_stamp(t, st.seq);
  merge_recorded(st.codes, decoded, s.undo, StepUndo::Part::Codes);
  if (!was_synced) {
    st.linked = true;
    st.synced = true;
    set_value(st, "available", Value(true), s.out, s.undo);
  }

  for (size_t i = 0; i < st.machines.size(); ++i) {
    Object context;
    context.reserve(4);
    context.append_new("now", Value(s.now));
    context.append_new("codes", st.codes);
    context.append_new("changed", string_array(changed));
    context.append_new("active", Value(active));
    KESVO_CHECK(step_machine(s, i, MachineInput::Update, Value(std::move(context))));
  }
  for (size_t j = 0; j < st.motions.size() && j < core.motions.size(); ++j) {
    if (s.undo) s.undo->motion(j);
    const MotionDesc& desc = core.motions[j];
    MotionResult result = update_motion(desc, st.motions[j], st.codes, changed, active);
    apply_step_result(s, st.machines.size() + j, desc.prop, std::move(result));
  }

  const bool accept = channel == Channel::Active || (channel == Channel::Passive && st.accept_passive.value_or(false));
  const Value& props = core.assembly.descriptor["props"];
  // Readability is fixed by the build; a core read back from a carried
  // state looks it up.
  auto readable = [&](size_t i, const Binding& b) {
    return i < core.readable.size() ? core.readable[i] : binding_readable(b, core.plans, s.rules);
  };
  StateCache cache;  // the codes stay as they are from here on
  for (size_t i = 0; i < core.assembly.bindings.size(); ++i) {
    const NamedBinding& nb = core.assembly.bindings.at(i);
    const std::optional<uint64_t> plan_index = source_plan(nb.binding.source);
    if (!plan_index) continue;  // machines and motions set their own values
    const Plan& plan = core.plans[*plan_index];
    if (plan.slot_kind == SlotKind::Event) {
      if (channel != Channel::Active) continue;
      const std::optional<Value> event =
          KESVO_TRY(with_kind(ErrorKind::Invalid, event_of(plan, st.codes, changed, s.rules)));
      if (event) emit_event(s, nb.name, *event);
      continue;
    }
    bool recompute = !was_synced;
    if (plan.slot_kind == SlotKind::Delta) {
      if (!readable(i, nb.binding)) continue;
      // Only reports after the first one since the connection are counted;
      // the first one just shows the total.
      if (!recompute && !plan.depends_on.empty()) {
        // A state without totals (none were needed when it was built)
        // takes the bindings' as built before it counts.
        for (size_t k = st.slots.size(); k < core.assembly.bindings.size(); ++k) {
          st.slots.push_back(core.assembly.bindings.at(k).binding.slot);
        }
        if (s.undo) s.undo->slot(i);
        recompute = delta_step(st.slots[i], decoded[plan.depends_on.front()], ts, accept);
      }
    } else {
      // Readability is looked up only for what the report concerns.
      recompute = (recompute || concerns(plan, changed)) && readable(i, nb.binding);
    }
    if (!recompute) continue;
    const RunningBinding binding(nb.binding, running_slot(core, st, i));
    Value value = KESVO_TRY(with_kind(
        ErrorKind::Invalid, evaluate_binding(binding.get(), core.plans, core.roles, st.codes, s.rules, props[nb.name], cache)));
    set_value(st, nb.name, std::move(value), s.out, s.undo);
  }
  return {};
}

}  // namespace kesvo
