#include "driver/carry.h"

#include <utility>

#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

namespace {

template <class T>
using Reader = Result<T, std::string> (*)(const Value&);

// An array member whose items are records: "{name}: {index}: {message}"
// for an item that does not read.
template <class T>
Result<std::vector<T>, std::string> read_records(const RecordReader& r, std::string_view name, Reader<T> read) {
  const Array* items = KESVO_TRY(r.array(name));
  std::vector<T> out;
  out.reserve(items->size());
  for (size_t i = 0; i < items->size(); ++i) {
    T item = KESVO_TRY(in_member(name, in_member(std::to_string(i), read((*items)[i]))));
    out.push_back(std::move(item));
  }
  return out;
}

Result<std::vector<std::string>, std::string> read_timers(const RecordReader& r) {
  const Array* items = KESVO_TRY(r.array("timers"));
  std::vector<std::string> out;
  out.reserve(items->size());
  for (const Value& item : *items) {
    if (!item.is_string()) {
      return fail_msg("timers: expected an array of strings, found an item that is " +
                      std::string(json_type_phrase(item)));
    }
    out.emplace_back(item.as_string());
  }
  return out;
}

Result<std::optional<bool>, std::string> read_delta(const Value& json) {
  if (json.is_null()) return std::optional<bool>();
  RecordReader r(json, "null or an object with the member accept_passive");
  if (!r.ok()) return fail_msg(r.error());
  return std::optional<bool>(KESVO_TRY(r.boolean("accept_passive")));
}

Result<Value, std::string> read_object(const RecordReader& r, std::string_view name) {
  return Value(*KESVO_TRY(r.object(name)));
}

Value delta_to_json(const std::optional<bool>& accept_passive) {
  if (!accept_passive) return Value();
  Object delta;
  delta.append_new("accept_passive", Value(*accept_passive));
  return Value(std::move(delta));
}

template <class T>
Value array_of(const std::vector<T>& items, Value (*write)(const T&)) {
  Array out;
  out.reserve(items.size());
  for (const T& item : items) out.push_back(write(item));
  return Value(std::move(out));
}

Value string_array(const std::vector<std::string>& items) {
  Array out;
  out.reserve(items.size());
  for (const std::string& s : items) out.emplace_back(s);
  return Value(std::move(out));
}

// The assembly as built, with each binding's running total and time stamp
// from the state.
Value assembly_json(const Assembly& assembly, const std::vector<DeltaSlot>& slots) {
  Value json = assembly_to_json(assembly);
  Object& bindings = json.as_object().member_at(1).value.as_object();
  for (size_t i = 0; i < bindings.size() && i < slots.size(); ++i) {
    Object& binding = bindings.member_at(i).value.as_object();
    binding.set("total", Value(slots[i].total));
    binding.set("last_ts", slots[i].last_ts);
  }
  return json;
}

Value covers_json(const std::vector<Cover>& covers, const std::vector<CoverSettings>& settings) {
  Array out;
  out.reserve(covers.size());
  for (size_t i = 0; i < covers.size(); ++i) {
    Value cover = cover_to_json(covers[i]);
    if (i < settings.size()) cover.as_object().set("settings", write_cover_settings(settings[i]));
    out.push_back(std::move(cover));
  }
  return Value(std::move(out));
}

// `State` is DriverState (copied from) or DriverState&& (moved from).
template <class State>
Value write_state(const DriverCore& core, State&& state) {
  Array plans;
  plans.reserve(core.plans.size());
  for (const Plan& p : core.plans) plans.push_back(plan_to_json(p));

  Object o;
  o.reserve(20);
  o.append_new("device", core.device);
  o.append_new("block", core.block);
  o.append_new("plans", Value(std::move(plans)));
  o.append_new("adapter", adapter_to_json(core.adapter));
  o.append_new("switches", switches_to_json(core.switches));
  o.append_new("own_blocks", core.own_blocks);
  o.append_new("assembly", assembly_json(core.assembly, state.slots));
  o.append_new("covers", covers_json(core.covers, state.settings));
  o.append_new("motions", array_of<Motion>(state.motions, motion_to_json));
  o.append_new("delta", delta_to_json(state.accept_passive));
  o.append_new("timers", string_array(state.timers));
  o.append_new("codes", std::forward<State>(state).codes);
  o.append_new("dps", std::forward<State>(state).dps);
  o.append_new("values", std::forward<State>(state).values);
  o.append_new("described", Value(state.described));
  o.append_new("linked", Value(state.linked));
  o.append_new("synced", Value(state.synced));
  o.append_new("seq", Value(state.seq));
  o.append_new("machines", Value(std::forward<State>(state).machines));
  o.append_new("rules_fingerprint", Value(std::forward<State>(state).rules_fingerprint));
  return Value(std::move(o));
}

}  // namespace

Value write_driver_state(const Driver& driver) { return write_state(*driver.core, driver.state); }

Value write_driver_state(Driver&& driver) { return write_state(*driver.core, std::move(driver.state)); }

Result<Driver, std::string> read_driver_state(const Value& json) {
  RecordReader r(json, "a driver state object");
  if (!r.ok()) return fail_msg(r.error());
  auto core = make_shared<DriverCore>();
  Driver d;
  DriverState& st = d.state;
  core->device = *KESVO_TRY(r.required("device"));
  core->block = *KESVO_TRY(r.required("block"));
  core->plans = KESVO_TRY(read_records<Plan>(r, "plans", plan_from_json));
  core->adapter = KESVO_TRY(in_member("adapter", adapter_from_json(*KESVO_TRY(r.required("adapter")))));
  core->switches = KESVO_TRY(in_member("switches", switches_from_json(*KESVO_TRY(r.required("switches")))));
  core->own_blocks = Value(*KESVO_TRY(r.array("own_blocks")));
  core->assembly = KESVO_TRY(in_member("assembly", assembly_from_json(*KESVO_TRY(r.required("assembly")))));
  // The running totals belong to the state; the core keeps the bindings as
  // built.
  st.slots.reserve(core->assembly.bindings.size());
  for (NamedBinding& b : core->assembly.bindings) st.slots.push_back(std::exchange(b.binding.slot, DeltaSlot{}));
  core->covers = KESVO_TRY(read_records<Cover>(r, "covers", cover_from_json));
  st.settings.reserve(core->covers.size());
  for (const Cover& c : core->covers) st.settings.push_back(c.settings);
  st.motions = KESVO_TRY(read_records<Motion>(r, "motions", motion_from_json));
  st.accept_passive = KESVO_TRY(in_member("delta", read_delta(r.optional("delta"))));
  st.timers = KESVO_TRY(read_timers(r));
  st.codes = KESVO_TRY(read_object(r, "codes"));
  st.dps = KESVO_TRY(read_object(r, "dps"));
  st.values = KESVO_TRY(read_object(r, "values"));
  st.described = KESVO_TRY(r.boolean("described"));
  st.linked = KESVO_TRY(r.boolean("linked"));
  st.synced = KESVO_TRY(r.boolean("synced"));
  st.seq = KESVO_TRY(r.index("seq"));
  st.machines = *KESVO_TRY(r.array("machines"));
  st.rules_fingerprint = KESVO_TRY(r.string("rules_fingerprint"));
  d.core = std::move(core);
  return d;
}

Status check_driver(const Driver& driver) {
  const DriverCore& core = *driver.core;
  const DriverState& st = driver.state;
  const Value& descriptor = core.assembly.descriptor;
  bool valid = descriptor.is_object() && descriptor["props"].is_object() && core.own_blocks.is_array() &&
               core.own_blocks.as_array().size() == 2;
  for (const NamedBinding& b : core.assembly.bindings) {
    if (const std::optional<uint64_t> plan = source_plan(b.binding.source)) valid = valid && *plan < core.plans.size();
    if (const auto* machine = std::get_if<MachineSource>(&b.binding.source)) {
      valid = valid && machine->index < st.machines.size();
    }
  }
  for (const auto& [name, setting] : core.switches) {
    valid = valid && (setting.cover ? setting.cover->cover < core.covers.size() : st.accept_passive.has_value());
  }
  for (const Cover& c : core.covers) valid = valid && c.plan < core.plans.size();
  if (!valid) return fail(ErrorKind::Request, "invalid driver state");
  return {};
}

}  // namespace kesvo
