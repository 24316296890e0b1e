// Building covers: which DPs a cover is driven through, its settings (the
// rule pack's defaults, then the override block's), and the rules that
// change and qualify one setting.
//
//   std::vector<Cover> covers = build_covers(assembly_slots, plans, block, rules, device_settings);
//   apply_setting(covers[0].settings, "settle", Value(3));   // a switch command
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cover/cover.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// One cover per slot, in order. For each, the DPs come from the roles of the
// slot's plan named by the cover definition (rules["entities"][platform]
// ["cover"], template references followed): "cur" is the first role of
// "position" (a name or a list in order of preference) the plan has, and
// "setp", "ins", "tilt" the roles named by "target", "instruction", "tilt".
// A slot whose plan, entity or cover definition is missing gets no DPs.
//
// "defaults" is rules["cover_defaults"] (all defaults when it is absent or
// does not read), with "state_source" "inferred" when `device_settings` is
// true. "settings" is "defaults" with the members of block["cover"][group]
// applied in order (block["cover"] itself for a cover without a group);
// members that are not settings or whose values do not read are skipped.
// "position_choice" is true when "cur" and "setp" are distinct DPs.
std::vector<Cover> build_covers(const std::vector<CoverSlot>& slots, const std::vector<Plan>& plans,
                                const Value& block, const Value& rules, bool device_settings);

// The settings an override block holds for a cover of `group`:
// block["cover"][group], or block["cover"] itself for a cover without a
// group (null when absent).
const Value& cover_block_settings(const Value& block, const std::optional<std::string>& group);

// `base` with each member of cover_block_settings(block, group) applied in
// order (apply_setting); members that are not settings or whose values do
// not read are skipped.
CoverSettings settings_with_block(CoverSettings base, const Value& block, const std::optional<std::string>& group);

// Sets member `key` of `settings` to `value`, read as a settings object
// would be (any number for "settle", negative ones included). Returns false
// and leaves the settings unchanged when `key` is not a setting or the value
// does not read.
bool apply_setting(CoverSettings& settings, std::string_view key, const Value& value);

// Member `key` of the settings in their written form (for "settle" an
// integer when whole), or null when there is no such member: the value of
// the settings switch for `key`.
Value cover_setting_value(const CoverSettings& settings, std::string_view key);

// Whether the setting `key` means anything for this cover:
//   "state_source"            the cover has "cur" or "ins"
//   "invert_position"         it has "cur"
//   "invert_set_position"     it has "setp" and no "cur" with the same code
//   "invert_control"          it has "ins" and no "setp"
//   "position_from_target"    "position_choice"
//   "invert_reported_motion"  it has "ins" and its state source is "control"
//   any other key             always
bool setting_applicable(const Cover& cover, std::string_view key);

}  // namespace kesvo
