/*
 * Validates override blocks member by member and stops at the first problem. check_overrides runs
 * check_block on each device's block and prefixes the device key. check_block checks allowed
 * member names and types, then passes dp entries, remaps, cover settings, property patches and the
 * declarative converter to their own checks. Cover blocks may hold one level of groups, checked by
 * the same function with top false. Errors come back through KESVO_CHECK unchanged except for that
 * key prefix.
 */
#include "overrides/check.h"

#include <string_view>
#include <unordered_set>

#include "data/dp_kind.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

using checks::among;
using checks::check_names;
using checks::failed;
using checks::is_negative;
using checks::is_nonempty_string;

constexpr std::string_view kBlockKeys[] = {"category", "dp",   "remove",        "remap", "props", "device",
                              "converters", "auto", "expose_unused", "cover", "delta"};
constexpr std::string_view kDevicePatchKeys[] = {"kind", "class", "label", "vendor", "model"};
constexpr std::string_view kDpEntryKeys[] = {"code", "type", "values", "mode", "report_type"};
constexpr std::string_view kRemapKeys[] = {"alias", "invert"};
constexpr std::string_view kDeltaKeys[] = {"accept_passive"};

// check_block has already required dp to be an object before this runs.
CheckResult check_dp_entries(const Value& dp) {
  for (const Member& m : dp.as_object()) {
    const Value& entry = m.value;
    KESVO_CHECK(check_names(entry, kDpEntryKeys));
    if (!truthy(entry["code"])) return failed("invalid dp definition");
    // An entry with a type is a full DP definition; without one it may only rename, so {"code":
    // "x"} is the sole untyped form.
    if (const Value* type = entry.find("type")) {
      if (!type->is_string() || !parse_kind(*type)) return failed("invalid dp definition");
      // Mode is checked only on typed entries; an untyped entry with a mode fails as a rename with
      // extra members.
      if (const Value* mode = entry.find("mode")) {
        const std::string_view s = mode->string_or_empty();
        // The is_string test short-circuits, so `s` is compared only when the mode is a string;
        // only "R", "W" and "RW" pass.
        if (!mode->is_string() || (s != "R" && s != "W" && s != "RW")) return failed("invalid mode");
      }
    } else if (entry.as_object().size() != 1) {
      return failed("a rename takes only a `code`");
    }
  }
  return {};
}

CheckResult check_remaps(const Value& remap) {
  for (const Member& m : remap.as_object()) {
    const Value& entry = m.value;
    if (!entry.is_object()) return failed("remap needs object");
    KESVO_CHECK(check_names(entry, kRemapKeys));
    if (const Value* invert = entry.find("invert"); invert && !invert->is_bool()) return failed("invert needs bool");
    const Value* alias = entry.find("alias");
    // Entries without alias need only the invert check above.
    if (!alias) continue;
    if (!alias->is_object()) return failed("alias needs object");
    for (const Member& a : alias->as_object()) {
      if (!a.value.is_string()) return failed("alias values need strings");
    }
    // Two reported words may not map to one engine word: writing that word
    // back could not tell which reported word to send.
    std::unordered_set<std::string_view> seen;
    seen.reserve(alias->as_object().size());
    for (const Member& a : alias->as_object()) {
      // E.g. {"open":"on","opened":"on"} fails here at the second member.
      if (!seen.insert(a.value.as_string()).second) return failed("duplicate alias");
    }
  }
  return {};
}

}  // namespace

CheckResult check_overrides(const Value& overrides, const Value& rules) {
  if (!overrides.is_object()) return failed("overrides must be object");
  for (const Member& m : overrides.as_object()) {
    // E.g. key "abc" with a numeric block fails as "abc: override block must be object".
    if (!m.value.is_object()) return failed(m.key + ": override block must be object");
    // `final` is false for map entries, so the whole-block checks are left to the effective block.
    CheckResult r = check_block(m.value, rules, false);
    if (!r.ok()) return failed(m.key + ": " + r.error());
  }
  return {};
}

CheckResult check_block(const Value& block, const Value& rules, bool final) {
  KESVO_CHECK(check_names(block, kBlockKeys));
  // dp, remap and converters are iterated as objects further down, so their types are settled
  // first.
  for (std::string_view member : {"dp", "props", "remap", "converters"}) {
    if (const Value* v = block.find(member); v && !v->is_object()) {
      return failed(std::string(member) + ": must be object");
    }
  }
  if (const Value* category = block.find("category"); category && !is_nonempty_string(category)) {
    return failed("category: needs a nonempty string");
  }
  if (const Value* device = block.find("device")) {
    KESVO_CHECK(check_names(*device, kDevicePatchKeys));
    for (const Member& m : device->as_object()) {
      // E.g. a numeric label fails as "device.label: needs a string or null".
      if (!m.value.is_string() && !m.value.is_null()) return failed("device." + m.key + ": needs a string or null");
    }
  }
  if (const Value* dp = block.find("dp")) KESVO_CHECK(check_dp_entries(*dp));
  for (std::string_view member : {"auto", "expose_unused"}) {
    if (const Value* v = block.find(member); v && !v->is_bool()) {
      return failed(std::string(member) + ": true or false");
    }
  }
  if (const Value* remove = block.find("remove")) {
    // An empty array passes; one non-string element fails the whole list.
    bool ok = remove->is_array();
    if (ok) {
      for (const Value& code : remove->as_array()) ok = ok && code.is_string();
    }
    if (!ok) return failed("remove needs list of codes");
  }
  if (const Value* props = block.find("props")) KESVO_CHECK(check_property_patches(*props));
  if (const Value* remap = block.find("remap")) KESVO_CHECK(check_remaps(*remap));
  // Always checked with top true, so groups are allowed directly inside the cover block but not
  // within a group.
  if (const Value* cover = block.find("cover")) KESVO_CHECK(check_cover_block(*cover, rules, true));
  if (const Value* converters = block.find("converters")) {
    for (const Member& m : converters->as_object()) {
      // converters may name only "declarative"; any other key fails before declarative itself is
      // checked.
      if (m.key != "declarative") return failed("unknown converter " + m.key);
    }
    if (const Value* declarative = converters->find("declarative")) KESVO_CHECK(check_declarative(*declarative, final));
  }
  if (const Value* delta = block.find("delta")) {
    KESVO_CHECK(check_names(*delta, kDeltaKeys));
    if (const Value* accept = delta->find("accept_passive"); accept && !accept->is_bool()) {
      return failed("delta needs bool");
    }
  }
  return {};
}

// The boolean members of cover settings. A block may set each of them
// whatever the rule pack's cover_defaults lists: the settings block a driver
// reports for a settings switch holds them, and the host hands it back.
constexpr std::string_view kBooleanCoverSettings[] = {
    "invert_position", "invert_set_position", "invert_control", "invert_tilt", "position_from_target",
    "invert_reported_motion",
};

// Keys are tried in order: settle, state_source, a boolean setting, then a group. A key listed in
// cover_defaults is therefore always taken as boolean, and an object under it fails with "cover
// needs bool".
CheckResult check_cover_block(const Value& object, const Value& rules, bool top) {
  if (!object.is_object()) return failed("cover needs object");
  const Value& defaults = rules["cover_defaults"];
  for (const Member& m : object.as_object()) {
    const Value& v = m.value;
    if (m.key == "settle") {
      if (!v.is_number() || is_negative(v)) return failed("invalid settle");
    } else if (m.key == "state_source") {
      if (!v.is_string() || !among(v.as_string(), {"control", "inferred", "none"})) {
        return failed("invalid state_source");
      }
    } else if (defaults.find(m.key) || among(m.key, kBooleanCoverSettings)) {
      if (!v.is_bool()) return failed("cover needs bool");
    } else if (top && v.is_object()) {
      KESVO_CHECK(check_cover_block(v, rules, false));
    } else {
      return failed("unknown cover key " + m.key);
    }
  }
  return {};
}

}  // namespace kesvo
