/*
 * Converts motions to and from flat JSON objects through two field tables. kMotionDescFields
 * covers the nine description members and kMotionFields the four tracked ones; each entry pairs a
 * name with a codec whose write and read give that member's JSON form. motion_to_json appends both
 * tables into one object, and motion_from_json reads both back from that same object, so names
 * must not repeat across the two tables. The codecs defined here are for settle, mode, state,
 * target and last.
 */
#include "cover/motion.h"

#include "json/json_messages.h"
#include "json/record_fields.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// "settle" is written as null when it is not finite; such a delay arms no
// timer, like 0, and so does an absent or null member.
struct SettleCodec {
  static Value write(double settle) { return number_value(settle); }
  static Result<double, std::string> read(std::string_view name, const Value* v) {
    // A settle written as null because it was not finite therefore reads back as 0, not as its old
    // value.
    if (!v || v->is_null()) return 0.0;
    if (!v->is_number()) return fail_msg(expected_message(name, "a number", *v));
    return v->number_as_double();
  }
};

struct ModeCodec {
  static Value write(StateSource mode) { return Value(state_source_name(mode)); }
  static Result<StateSource, std::string> read(std::string_view name, const Value* v) {
    // Unlike the other codecs, mode has no null or absent form: absence fails as a missing field,
    // and null fails as the wrong type.
    if (!v) return fail_msg(missing_field_message(name));
    std::optional<StateSource> source = v->is_string() ? parse_state_source(v->as_string()) : std::nullopt;
    if (!source) return fail_msg(expected_message(name, "\"control\", \"inferred\" or \"none\"", *v));
    return *source;
  }
};

struct CoverStateCodec {
  static Value write(const std::optional<CoverState>& state) {
    return state ? Value(cover_state_name(*state)) : Value();
  }
  static Result<std::optional<CoverState>, std::string> read(std::string_view name, const Value* v) {
    // Absent or null reads as an unknown state; a string must be one of the five state names.
    if (!v || v->is_null()) return std::optional<CoverState>();
    std::optional<CoverState> s = v->is_string() ? parse_cover_state(v->as_string()) : std::nullopt;
    if (!s) return fail_msg(expected_message(name, "a cover state or null", *v));
    return s;
  }
};

// A position: a number written as an integer when whole, or null.
struct TargetCodec {
  static Value write(const std::optional<double>& target) { return target ? number_value(*target) : Value(); }
  static Result<std::optional<double>, std::string> read(std::string_view name, const Value* v) {
    if (!v || v->is_null()) return std::optional<double>();
    if (!v->is_number()) return fail_msg(expected_message(name, "a number or null", *v));
    return std::optional<double>(v->number_as_double());
  }
};

// The last position seen: a number as reported, or null.
struct LastCodec {
  // The reported Value is kept as it came, so an integer position writes back as the same integer
  // without passing through number_value.
  static Value write(const Value& last) { return last; }
  static Result<Value, std::string> read(std::string_view name, const Value* v) {
    if (!v || v->is_null()) return Value();
    if (!v->is_number()) return fail_msg(expected_message(name, "a number or null", *v));
    return *v;
  }
};

// The order of these entries is the order in which the members are written.
constexpr Field<MotionDesc> kMotionDescFields[] = {
    field<TextCodec, &MotionDesc::prop>("prop"),
    field<OptionalTextCodec, &MotionDesc::group>("group"),
    field<OptionalTextCodec, &MotionDesc::command>("command"),
    field<OptionalTextCodec, &MotionDesc::target_code>("target_code"),
    field<OptionalTextCodec, &MotionDesc::position>("position"),
    field<AnyOrNullCodec, &MotionDesc::words>("words"),
    field<SettleCodec, &MotionDesc::settle>("settle"),
    field<ModeCodec, &MotionDesc::mode>("mode"),
    field<FlagCodec, &MotionDesc::invert_report>("invert_report"),
};

// The tracked state, after the description's members.
constexpr Field<MotionTrack> kMotionFields[] = {
    field<CoverStateCodec, &MotionTrack::state>("state"),
    field<TargetCodec, &MotionTrack::target>("target"),
    field<FlagCodec, &MotionTrack::by_word>("by_word"),
    field<LastCodec, &MotionTrack::last>("last"),
};

}  // namespace

std::string_view cover_state_name(CoverState state) {
  switch (state) {
    case CoverState::Open: return "open";
    case CoverState::Closed: return "closed";
    case CoverState::Opening: return "opening";
    case CoverState::Closing: return "closing";
    case CoverState::Stopped: return "stopped";
  }
  // Fallback for a value outside the five enumerators.
  return "stopped";
}

std::optional<CoverState> parse_cover_state(std::string_view name) {
  if (name == "open") return CoverState::Open;
  if (name == "closed") return CoverState::Closed;
  if (name == "opening") return CoverState::Opening;
  if (name == "closing") return CoverState::Closing;
  if (name == "stopped") return CoverState::Stopped;
  return std::nullopt;
}

void append_motion_desc(Object& out, const MotionDesc& d) { append_fields(out, d, kMotionDescFields); }

Result<MotionDesc, std::string> read_motion_desc(const Value& json) {
  // The reader is built here only to check the shape of the input before any field is read; its
  // error is returned unchanged.
  RecordReader r(json, "a motion object");
  if (!r.ok()) return fail_msg(r.error());
  MotionDesc d;
  KESVO_CHECK(read_fields(json, d, kMotionDescFields));
  return d;
}

Result<void, std::string> require_motion_desc(const Value& json) { return require_fields(json, kMotionDescFields); }

Value motion_to_json(const MotionDesc& desc, const MotionTrack& track) {
  Object o;
  o.reserve(std::size(kMotionDescFields) + std::size(kMotionFields));
  append_fields(o, desc, kMotionDescFields);
  append_fields(o, track, kMotionFields);
  return Value(std::move(o));
}

// The Motion is passed as its MotionTrack base, so its own tracked state is written after its
// description.
Value motion_to_json(const Motion& m) { return motion_to_json(m.desc, m); }

Result<Motion, std::string> motion_from_json(const Value& json) {
  Motion m;
  m.desc = KESVO_TRY(read_motion_desc(json));
  // The same object is read again through the MotionTrack base, because a motion's tracked members
  // sit beside its description's members.
  MotionTrack& track = m;
  KESVO_CHECK(read_fields(json, track, kMotionFields));
  return m;
}

}  // namespace kesvo
