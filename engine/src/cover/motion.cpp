#include "cover/motion.h"

#include "json/json_messages.h"
#include "json/record_reader.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

Value optional_text(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

}  // namespace

std::string_view cover_state_name(CoverState state) {
  switch (state) {
    case CoverState::Open: return "open";
    case CoverState::Closed: return "closed";
    case CoverState::Opening: return "opening";
    case CoverState::Closing: return "closing";
    case CoverState::Stopped: return "stopped";
  }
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

void append_motion_desc(Object& out, const MotionDesc& d) {
  out.append_new("prop", Value(d.prop));
  out.append_new("group", optional_text(d.group));
  out.append_new("command", optional_text(d.command));
  out.append_new("target_code", optional_text(d.target_code));
  out.append_new("position", optional_text(d.position));
  out.append_new("words", d.words);
  out.append_new("settle", number_value(d.settle));
  out.append_new("mode", Value(state_source_name(d.mode)));
  out.append_new("invert_report", Value(d.invert_report));
}

Result<MotionDesc, std::string> read_motion_desc(const Value& json) {
  RecordReader r(json, "a motion object");
  if (!r.ok()) return fail_msg(r.error());
  MotionDesc d;
  d.prop = KESVO_TRY(r.string("prop"));
  d.group = KESVO_TRY(r.optional_string("group"));
  d.command = KESVO_TRY(r.optional_string("command"));
  d.target_code = KESVO_TRY(r.optional_string("target_code"));
  d.position = KESVO_TRY(r.optional_string("position"));
  d.words = r.optional("words");
  // "settle" is written as null when it is not finite; such a delay arms no
  // timer, like 0.
  const Value& settle = r.optional("settle");
  if (!settle.is_null() && !settle.is_number()) return fail_msg(expected_message("settle", "a number", settle));
  d.settle = settle.number_as_double();
  const Value* mode = KESVO_TRY(r.required("mode"));
  std::optional<StateSource> source = mode->is_string() ? parse_state_source(mode->as_string()) : std::nullopt;
  if (!source) return fail_msg(expected_message("mode", "\"control\", \"inferred\" or \"none\"", *mode));
  d.mode = *source;
  d.invert_report = KESVO_TRY(r.boolean("invert_report"));
  return d;
}

Value motion_to_json(const Motion& m) {
  Object o;
  o.reserve(13);
  append_motion_desc(o, m.desc);
  o.append_new("state", m.state ? Value(cover_state_name(*m.state)) : Value());
  o.append_new("target", m.target ? number_value(*m.target) : Value());
  o.append_new("by_word", Value(m.by_word));
  o.append_new("last", m.last);
  return Value(std::move(o));
}

Result<Motion, std::string> motion_from_json(const Value& json) {
  Motion m;
  m.desc = KESVO_TRY(read_motion_desc(json));
  RecordReader r(json, "a motion object");
  const Value& state = r.optional("state");
  if (!state.is_null()) {
    std::optional<CoverState> s = state.is_string() ? parse_cover_state(state.as_string()) : std::nullopt;
    if (!s) return fail_msg(expected_message("state", "a cover state or null", state));
    m.state = s;
  }
  m.target = KESVO_TRY(r.optional_number("target"));
  m.by_word = KESVO_TRY(r.boolean("by_word"));
  const Value& last = r.optional("last");
  if (!last.is_null() && !last.is_number()) return fail_msg(expected_message("last", "a number or null", last));
  m.last = last;
  return m;
}

}  // namespace kesvo
