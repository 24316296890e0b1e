/*
 * Converts Cover records to and from JSON through a table of per-member codecs. Writing runs over
 * a CoverOut view, so the "settings" member can come from a settings object other than the cover's
 * own. Reading fills a default Cover member by member and stops at the first member that fails.
 */
#include "cover/cover.h"

#include "json/json_messages.h"
#include "json/record_fields.h"

namespace kesvo {

namespace {

// What a cover is written from: the cover, and the settings written as its
// "settings" (the cover's own, or the current ones a driver keeps apart).
struct CoverOut {
  // Both members are references, so a CoverOut must not outlive the cover and settings it was
  // built from.
  const Cover& record;
  const CoverSettings& settings;
};

struct SettingsCodec {
  static Value write(const CoverSettings& s) { return write_cover_settings(s); }
  // A missing member fails with the missing-field message; errors from inside the settings are
  // placed under the member name by in_member.
  static Result<CoverSettings, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    return in_member(name, read_cover_settings(*v));
  }
};

// A role or null; an absent member reads as null.
struct OptionalRoleCodec {
  static Value write(const std::optional<Role>& role) { return role ? role_to_json(*role) : Value(); }
  static Result<std::optional<Role>, std::string> read(std::string_view name, const Value* v) {
    if (!v || v->is_null()) return std::optional<Role>();
    // A present, non-null value that is not a valid role fails the whole read.
    Role role = KESVO_TRY(in_member(name, role_from_json(*v)));
    return std::optional<Role>(std::move(role));
  }
};

// The switch names; an item that is not a string fails with
// "switches: expected an array of strings, found {type}".
struct SwitchNamesCodec {
  static Value write(const std::vector<std::string>& names) { return TextListCodec::write(names); }
  static Result<std::vector<std::string>, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    // A value that is not an array at all is reported as expecting "an array"; only bad items get
    // the "an array of strings" wording.
    if (!v->is_array()) return fail_msg(expected_message(name, "an array", *v));
    std::vector<std::string> out;
    out.reserve(v->as_array().size());
    for (const Value& s : v->as_array()) {
      if (!s.is_string()) return fail_msg(expected_message(name, "an array of strings", s));
      out.emplace_back(s.as_string());
    }
    return out;
  }
};

// The entries are in the order of the 13 members that the header lists.
constexpr Field<CoverOut, Cover> kCoverFields[] = {
    field<IndexCodec, &Cover::plan, CoverOut>("plan"),
    field<TextCodec, &Cover::prefix, CoverOut>("prefix"),
    field<OptionalTextCodec, &Cover::group, CoverOut>("group"),
    field<FlagCodec, &Cover::hazardous, CoverOut>("hazardous"),
    field<SettingsCodec, &Cover::defaults, CoverOut>("defaults"),
    {"settings", [](const CoverOut& c) { return SettingsCodec::write(c.settings); },
     [](std::string_view name, const Value* v, Cover& c) -> Result<void, std::string> {
       c.settings = KESVO_TRY(SettingsCodec::read(name, v));
       return {};
     }},
    field<OptionalRoleCodec, &Cover::cur, CoverOut>("cur"),
    field<OptionalRoleCodec, &Cover::setp, CoverOut>("setp"),
    field<OptionalRoleCodec, &Cover::ins, CoverOut>("ins"),
    field<OptionalRoleCodec, &Cover::tilt, CoverOut>("tilt"),
    field<FlagCodec, &Cover::position_choice, CoverOut>("position_choice"),
    field<SwitchNamesCodec, &Cover::switches, CoverOut>("switches"),
    field<AnyOrNullCodec, &Cover::words, CoverOut>("words"),
};

}  // namespace

Value cover_to_json(const Cover& c) { return write_fields(CoverOut{c, c.settings}, kCoverFields); }

Value cover_to_json(const Cover& c, const CoverSettings& settings) {
  return write_fields(CoverOut{c, settings}, kCoverFields);
}

Result<Cover, std::string> cover_from_json(const Value& json) {
  // Used only to check that the JSON is an object; its error becomes the failure message.
  RecordReader r(json, "a cover object");
  if (!r.ok()) return fail_msg(r.error());
  Cover c;
  // The first member that fails to read ends the read with that member's message.
  KESVO_CHECK(read_fields(json, c, kCoverFields));
  return c;
}

}  // namespace kesvo
