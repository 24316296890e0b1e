#include "cover/cover.h"

#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

namespace {

Value optional_role(const std::optional<Role>& role) { return role ? role_to_json(*role) : Value(); }

Result<std::optional<Role>, std::string> read_optional_role(const RecordReader& r, std::string_view name) {
  const Value& v = r.optional(name);
  if (v.is_null()) return std::optional<Role>();
  Role role = KESVO_TRY(in_member(name, role_from_json(v)));
  return std::optional<Role>(std::move(role));
}

Result<CoverSettings, std::string> read_settings(const RecordReader& r, std::string_view name) {
  const Value* v = KESVO_TRY(r.required(name));
  return in_member(name, read_cover_settings(*v));
}

}  // namespace

Value cover_to_json(const Cover& c) {
  Array switches;
  switches.reserve(c.switches.size());
  for (const std::string& s : c.switches) switches.emplace_back(s);
  Object o;
  o.reserve(13);
  o.append_new("plan", Value(c.plan));
  o.append_new("prefix", Value(c.prefix));
  o.append_new("group", c.group ? Value(*c.group) : Value());
  o.append_new("hazardous", Value(c.hazardous));
  o.append_new("defaults", write_cover_settings(c.defaults));
  o.append_new("settings", write_cover_settings(c.settings));
  o.append_new("cur", optional_role(c.cur));
  o.append_new("setp", optional_role(c.setp));
  o.append_new("ins", optional_role(c.ins));
  o.append_new("tilt", optional_role(c.tilt));
  o.append_new("position_choice", Value(c.position_choice));
  o.append_new("switches", Value(std::move(switches)));
  o.append_new("words", c.words);
  return Value(std::move(o));
}

Result<Cover, std::string> cover_from_json(const Value& json) {
  RecordReader r(json, "a cover object");
  if (!r.ok()) return fail_msg(r.error());
  Cover c;
  c.plan = KESVO_TRY(r.index("plan"));
  c.prefix = KESVO_TRY(r.string("prefix"));
  c.group = KESVO_TRY(r.optional_string("group"));
  c.hazardous = KESVO_TRY(r.boolean("hazardous"));
  c.defaults = KESVO_TRY(read_settings(r, "defaults"));
  c.settings = KESVO_TRY(read_settings(r, "settings"));
  c.cur = KESVO_TRY(read_optional_role(r, "cur"));
  c.setp = KESVO_TRY(read_optional_role(r, "setp"));
  c.ins = KESVO_TRY(read_optional_role(r, "ins"));
  c.tilt = KESVO_TRY(read_optional_role(r, "tilt"));
  c.position_choice = KESVO_TRY(r.boolean("position_choice"));
  const Array* switches = KESVO_TRY(r.array("switches"));
  c.switches.reserve(switches->size());
  for (const Value& s : *switches) {
    if (!s.is_string()) return fail_msg(expected_message("switches", "an array of strings", s));
    c.switches.emplace_back(s.as_string());
  }
  c.words = r.optional("words");
  return c;
}

}  // namespace kesvo
