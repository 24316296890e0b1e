/*
 * Converts settings switches to and from JSON. A switch is either the string "accept_passive" or
 * an object whose "cover" member holds a cover index and a setting name, read and written through
 * one shared field table. Switches keeps name and setting pairs in a vector in creation order, so
 * lookups are linear and set replaces an entry in place without moving it.
 */
#include "cover/setting.h"

#include "cover/cover_settings.h"
#include "json/json_messages.h"
#include "json/record_fields.h"

namespace kesvo {

namespace {

constexpr std::string_view kAcceptPassive = "accept_passive";

// A switch on a member the settings do not have would control nothing.
struct SettingNameCodec {
  static Value write(const std::string& key) { return Value(key); }
  // The name is read as text first, then refused unless is_cover_setting_name accepts it, so a
  // stored switch can only name an existing settings member.
  static Result<std::string, std::string> read(std::string_view name, const Value* v) {
    std::string key = KESVO_TRY(TextCodec::read(name, v));
    if (!is_cover_setting_name(key)) {
      return fail_msg(std::string(name) + ": expected a cover setting name, found " + json_quoted(key));
    }
    return key;
  }
};

constexpr Field<CoverSettingRef> kCoverRefFields[] = {
    field<IndexCodec, &CoverSettingRef::cover>("cover"),
    field<SettingNameCodec, &CoverSettingRef::key>("key"),
};

Result<CoverSettingRef, std::string> read_cover_ref(const Value& json) {
  RecordReader r(json, "an object with the members cover and key");
  // When the value is not an object of the expected shape, the RecordReader's message is returned
  // before any field is read.
  if (!r.ok()) return fail_msg(r.error());
  CoverSettingRef ref;
  KESVO_CHECK(read_fields(json, ref, kCoverRefFields));
  return ref;
}

}  // namespace

Value setting_to_json(const Setting& setting) {
  if (!setting.cover) return Value(kAcceptPassive);
  Object o;
  o.append_new("cover", write_fields(*setting.cover, kCoverRefFields));
  return Value(std::move(o));
}

Result<Setting, std::string> setting_from_json(const Value& json) {
  // The string form is tested first, so "accept_passive" never reaches the object path; any other
  // string falls through to the error below, quoted in the message.
  if (json.is_string() && json.as_string() == kAcceptPassive) return Setting::accept_passive();
  const Value* ref = json.is_object() ? json.find("cover") : nullptr;
  if (!ref) {
    std::string message = "expected \"accept_passive\" or a cover setting object, found ";
    message += json.is_string() ? json_quoted(json.as_string()) : std::string(json_type_phrase(json));
    return fail_msg(std::move(message));
  }
  CoverSettingRef cover = KESVO_TRY(in_member("cover", read_cover_ref(*ref)));
  return Setting{std::move(cover)};
}

const Setting* Switches::find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.first == name) return &e.second;
  }
  return nullptr;
}

void Switches::set(std::string name, Setting setting) {
  for (Entry& e : entries_) {
    if (e.first == name) {
      e.second = std::move(setting);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(setting));
}

Value switches_to_json(const Switches& switches) {
  Object o;
  o.reserve(switches.size());
  for (const auto& [name, setting] : switches) o.append_new(name, setting_to_json(setting));
  return Value(std::move(o));
}

Result<Switches, std::string> switches_from_json(const Value& json) {
  if (!json.is_object()) return fail_msg(std::string("expected an object of switches, found ") +
                                         std::string(json_type_phrase(json)));
  Switches switches;
  for (const Member& m : json.as_object()) {
    Result<Setting, std::string> s = setting_from_json(m.value);
    if (!s.ok()) return fail_msg(json_quoted(m.key) + ": " + s.error());
    // With duplicate member names, set lets the later setting win, while the switch keeps the
    // position of the first occurrence.
    switches.set(m.key.str(), std::move(s).value());
  }
  return switches;
}

}  // namespace kesvo
