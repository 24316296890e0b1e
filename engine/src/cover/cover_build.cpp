/*
 * Builds the covers from assembly's cover slots and fills each cover's DP roles from its plan and
 * the rules' cover definition. Each cover starts from one shared base of settings taken from
 * "cover_defaults", and the override block for the cover's group is applied on top. Individual
 * settings are changed and read by round-tripping the whole settings object through its JSON form,
 * so every change passes the same validation that reading does. setting_applicable decides from a
 * cover's roles which settings keys mean anything for it.
 */
#include "cover/cover_build.h"

#include <optional>
#include <string>
#include <utility>

#include "expr/eval.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// The cover definition of a plan's entity; null when anything is missing.
const Value& cover_definition(const Plan* plan, const Value& rules) {
  if (!plan) return Value::null_value();
  // A plan's cover definition is taken from the rules by the plan's platform.
  return resolve_use(rules, rules["entities"][plan->platform]["cover"]);
}

std::optional<Role> role_named(const Plan* plan, const Value& name) {
  if (!plan || !name.is_string()) return std::nullopt;
  // The role is copied, so the cover does not depend on the plan staying alive.
  const Role* role = plan->find_role(name.as_string());
  return role ? std::optional<Role>(*role) : std::nullopt;
}

// The first role of `names` (a name or a list, in order of preference) that
// the plan has.
std::optional<Role> first_role(const Plan* plan, const Value& names) {
  if (!plan) return std::nullopt;
  for (const std::string& name : string_list(names)) {
    if (const Role* role = plan->find_role(name)) return *role;
  }
  return std::nullopt;
}

CoverSettings base_settings(const Value& rules, bool device_settings) {
  // Missing or invalid "cover_defaults" do not fail the build; they fall back to
  // default-constructed settings.
  Result<CoverSettings, std::string> read = read_cover_settings(rules["cover_defaults"]);
  CoverSettings base = read.ok() ? std::move(read).value() : CoverSettings{};
  // With settings switches every cover starts with an inferred motion
  // state, which the host may then switch.
  if (device_settings) base.state_source = StateSource::Inferred;
  return base;
}

bool distinct_codes(const std::optional<Role>& a, const std::optional<Role>& b) {
  // True only when both roles exist and use different DP codes; if position and target are the
  // same DP, the device offers no choice.
  return a && b && a->code != b->code;
}

}  // namespace

std::vector<Cover> build_covers(const std::vector<CoverSlot>& slots, const std::vector<Plan>& plans,
                                const Value& block, const Value& rules, bool device_settings) {
  const CoverSettings base = base_settings(rules, device_settings);
  std::vector<Cover> covers;
  covers.reserve(slots.size());
  for (const CoverSlot& slot : slots) {
    // A slot whose plan index is out of range still yields a cover, but with no definition and no
    // roles.
    const Plan* plan = slot.plan < plans.size() ? &plans[slot.plan] : nullptr;
    const Value& def = cover_definition(plan, rules);
    Cover c;
    c.plan = slot.plan;
    c.prefix = slot.prefix;
    c.group = slot.group;
    c.hazardous = slot.hazardous;
    // defaults keeps the base without the override block; settings has the block applied for the
    // cover's group.
    c.defaults = base;
    c.settings = settings_with_block(base, block, slot.group);
    c.cur = first_role(plan, def["position"]);
    c.setp = role_named(plan, def["target"]);
    c.ins = role_named(plan, def["instruction"]);
    c.tilt = role_named(plan, def["tilt"]);
    c.position_choice = distinct_codes(c.cur, c.setp);
    c.words = def["words"];
    covers.push_back(std::move(c));
  }
  return covers;
}

// A grouped cover reads block["cover"][group]; a cover with no group reads block["cover"] itself.
const Value& cover_block_settings(const Value& block, const std::optional<std::string>& group) {
  const Value& cover = block["cover"];
  return group ? cover[*group] : cover;
}

CoverSettings settings_with_block(CoverSettings base, const Value& block, const std::optional<std::string>& group) {
  const Value& own = cover_block_settings(block, group);
  // A block that is not an object leaves the base unchanged.
  if (own.is_object()) {
    // Group objects at the top level are not settings and do not apply.
    for (const Member& m : own.as_object()) apply_setting(base, m.key, m.value);
  }
  return base;
}

bool apply_setting(CoverSettings& settings, std::string_view key, const Value& value) {
  // Writes the settings to JSON, replaces the named member and reads the result back, so any key
  // or value that read_cover_settings rejects returns false and leaves `settings` untouched.
  Value written = write_cover_settings(settings);
  Value* member = written.find(key);
  // A key that is not one of the written settings is refused.
  if (!member) return false;
  *member = value;
  Result<CoverSettings, std::string> read = read_cover_settings(written);
  if (!read.ok()) return false;
  settings = std::move(read).value();
  return true;
}

Value cover_setting_value(const CoverSettings& settings, std::string_view key) {
  Value written = write_cover_settings(settings);
  Value* member = written.find(key);
  // A key that is not one of the settings gives a null Value.
  return member ? std::move(*member) : Value();
}

bool setting_applicable(const Cover& cover, std::string_view key) {
  if (key == "state_source") return cover.cur || cover.ins;
  if (key == "invert_position") return cover.cur.has_value();
  // Offered only when there is a set-position DP and it is not the current-position DP.
  if (key == "invert_set_position") return cover.setp && (!cover.cur || cover.cur->code != cover.setp->code);
  // Offered only when the cover has an instruction DP and no set-position DP.
  if (key == "invert_control") return cover.ins && !cover.setp;
  if (key == "position_from_target") return cover.position_choice;
  if (key == "invert_reported_motion") {
    // Depends on the current settings, so the answer changes when state_source is switched away
    // from Control.
    return cover.ins && cover.settings.state_source == StateSource::Control;
  }
  // Keys not listed here count as applicable to every cover.
  return true;
}

}  // namespace kesvo
