#include "driver/carry.h"

#include <utility>

#include "access/plan_state.h"
#include "json/json_messages.h"
#include "json/record_fields.h"
#include "json/value_view.h"

namespace kesvo {

namespace {

// A driver is written from its core and its state; `take`, when set, is the
// state again, whose values may be moved out instead of copied.
struct DriverOut {
  const DriverCore& core;
  const DriverState& state;
  DriverState* take;
};

// And read back into a core of its own and a state.
struct DriverIn {
  DriverCore& core;
  DriverState& state;
};

using Fields = Field<DriverOut, DriverIn>;
using ReadResult = Result<void, std::string>;

// A member of the core, in the form of `Codec`.
template <class Codec, auto Member>
constexpr Fields core_field(std::string_view name) {
  return {name, [](const DriverOut& d) -> Value { return Codec::write(d.core.*Member); },
          [](std::string_view n, const Value* v, DriverIn& d) -> ReadResult {
            d.core.*Member = KESVO_TRY(Codec::read(n, v));
            return {};
          }};
}

// A member of the state; moved out when the state is taken and `Movable`.
template <class Codec, auto Member, bool Movable = false>
constexpr Fields state_field(std::string_view name) {
  return {name,
          [](const DriverOut& d) -> Value {
            if constexpr (Movable) {
              if (d.take) return Value(std::move(d.take->*Member));
            }
            return Codec::write(d.state.*Member);
          },
          [](std::string_view n, const Value* v, DriverIn& d) -> ReadResult {
            d.state.*Member = KESVO_TRY(Codec::read(n, v));
            return {};
          }};
}

// An object member, taken as it is.
struct ObjectCodec {
  static Value write(const Value& v) { return v; }
  static Result<Value, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_object()) return fail_msg(expected_message(name, "an object", *v));
    return Value(v->as_object());
  }
};

// A member of the core, taken as it is and only ever read. From a state read
// out of a request's document it stays a view of the document (no copy) and
// is written back as that view; from an owned state it is copied.
struct ViewCodec {
  static Value write(const Value& v) { return Value::view_of(v).make_own(0); }
  static Result<Value, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    return Value::view_of(*v).make_own(0);
  }
};

// The same for an array.
struct ArrayViewCodec {
  static Value write(const Value& v) { return ViewCodec::write(v); }
  static Result<Value, std::string> read(std::string_view name, const Value* v) {
    if (v && !v->is_array()) return fail_msg(expected_message(name, "an array", *v));
    return ViewCodec::read(name, v);
  }
};

// An array member, taken as it is.
struct ArrayCodec {
  static Value write(const Array& a) { return Value(a); }
  static Value write(const Value& v) { return v; }
  static Result<Array, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_array()) return fail_msg(expected_message(name, "an array", *v));
    return v->as_array();
  }
};

// Null or {"accept_passive": bool}; an absent member reads as null (the
// device has no delta property).
struct DeltaCodec {
  static Value write(const std::optional<bool>& accept_passive) {
    if (!accept_passive) return Value();
    Object delta;
    delta.append_new("accept_passive", Value(*accept_passive));
    return Value(std::move(delta));
  }
  static Result<std::optional<bool>, std::string> read(std::string_view name, const Value* v) {
    if (!v || v->is_null()) return std::optional<bool>();
    RecordReader r(*v, "null or an object with the member accept_passive");
    if (!r.ok()) return fail_msg(std::string(name) + ": " + r.error());
    return std::optional<bool>(KESVO_TRY(in_member(name, r.boolean("accept_passive"))));
  }
};

using PlansCodec = RecordListCodec<Plan, plan_to_json, plan_from_json>;
using AdapterCodec = RecordCodec<Adapter, adapter_to_json, adapter_from_json>;
using SwitchesCodec = RecordCodec<Switches, switches_to_json, switches_from_json>;
using MotionsCodec = RecordListCodec<Motion, motion_to_json, motion_from_json>;
using CoversCodec = RecordListCodec<Cover, cover_to_json, cover_from_json>;

Value write_assembly(const DriverOut& d) { return assembly_to_json(d.core.assembly, d.state.slots); }

// The running totals belong to the state; the core keeps the bindings as
// built.
ReadResult read_assembly(std::string_view name, const Value* v, DriverIn& d) {
  using AssemblyCodec = RecordCodec<Assembly, assembly_to_json, assembly_from_json>;
  d.core.assembly = KESVO_TRY(AssemblyCodec::read(name, v));
  d.state.slots.reserve(d.core.assembly.bindings.size());
  for (NamedBinding& b : d.core.assembly.bindings) d.state.slots.push_back(std::exchange(b.binding.slot, DeltaSlot{}));
  return {};
}

// The covers as built, with each cover's current settings from the state.
Value write_covers(const DriverOut& d) {
  const std::vector<Cover>& covers = d.core.covers;
  const std::vector<CoverSettings>& settings = d.state.settings;
  Array out;
  out.reserve(covers.size());
  for (size_t i = 0; i < covers.size(); ++i) {
    out.push_back(i < settings.size() ? cover_to_json(covers[i], settings[i]) : cover_to_json(covers[i]));
  }
  return Value(std::move(out));
}

// The motions as built (the core's descriptions), each with what it tracks.
Value write_motions(const DriverOut& d) {
  const std::vector<MotionDesc>& descs = d.core.motions;
  const std::vector<MotionTrack>& tracks = d.state.motions;
  Array out;
  out.reserve(descs.size());
  for (size_t i = 0; i < descs.size() && i < tracks.size(); ++i) out.push_back(motion_to_json(descs[i], tracks[i]));
  return Value(std::move(out));
}

ReadResult read_motions(std::string_view name, const Value* v, DriverIn& d) {
  std::vector<Motion> motions = KESVO_TRY(MotionsCodec::read(name, v));
  d.core.motions.reserve(motions.size());
  d.state.motions.reserve(motions.size());
  for (Motion& m : motions) {
    d.core.motions.push_back(std::move(m.desc));
    d.state.motions.push_back(std::move(static_cast<MotionTrack&>(m)));
  }
  return {};
}

ReadResult read_covers(std::string_view name, const Value* v, DriverIn& d) {
  d.core.covers = KESVO_TRY(CoversCodec::read(name, v));
  d.state.settings.reserve(d.core.covers.size());
  for (const Cover& c : d.core.covers) d.state.settings.push_back(c.settings);
  return {};
}

constexpr Fields kDriverFields[] = {
    core_field<ViewCodec, &DriverCore::device>("device"),
    core_field<ViewCodec, &DriverCore::block>("block"),
    core_field<PlansCodec, &DriverCore::plans>("plans"),
    core_field<AdapterCodec, &DriverCore::adapter>("adapter"),
    core_field<SwitchesCodec, &DriverCore::switches>("switches"),
    core_field<ArrayViewCodec, &DriverCore::own_blocks>("own_blocks"),
    {"assembly", write_assembly, read_assembly},
    {"covers", write_covers, read_covers},
    {"motions", write_motions, read_motions},
    state_field<DeltaCodec, &DriverState::accept_passive>("delta"),
    state_field<TextListCodec, &DriverState::timers>("timers"),
    state_field<ObjectCodec, &DriverState::codes, true>("codes"),
    state_field<ObjectCodec, &DriverState::dps, true>("dps"),
    state_field<ObjectCodec, &DriverState::values, true>("values"),
    state_field<FlagCodec, &DriverState::described>("described"),
    state_field<FlagCodec, &DriverState::linked>("linked"),
    state_field<FlagCodec, &DriverState::synced>("synced"),
    state_field<IndexCodec, &DriverState::seq>("seq"),
    state_field<ArrayCodec, &DriverState::machines, true>("machines"),
    state_field<TextCodec, &DriverState::rules_fingerprint, true>("rules_fingerprint"),
};

}  // namespace

Value write_driver_state(const Driver& driver) {
  return write_fields(DriverOut{*driver.core, driver.state, nullptr}, kDriverFields);
}

Value write_driver_state(Driver&& driver) {
  return write_fields(DriverOut{*driver.core, driver.state, &driver.state}, kDriverFields);
}

Result<Driver, std::string> read_driver_state(const Value& json) {
  RecordReader r(json, "a driver state object");
  if (!r.ok()) return fail_msg(r.error());
  auto core = make_shared<DriverCore>();
  Driver d;
  DriverIn in{*core, d.state};
  KESVO_CHECK(read_fields(json, in, kDriverFields));
  core->roles = role_descriptions(core->plans);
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
