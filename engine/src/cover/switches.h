// The settings switches of covers: one config property per setting that
// the rule pack names in "cover_switches" and that means something for the
// cover. Made only when the host asks for device settings.
#pragma once

#include <string>
#include <vector>

#include "cover/cover.h"
#include "cover/setting.h"
#include "json/json.h"

namespace kesvo {

// For each cover i and each member (key, label) of rules["cover_switches"],
// in order, declares descriptor["props"]["{prefix}cover_{key}"], adds the
// switch {"cover": {"cover": i, "key": key}} to `switches` and appends its
// name to the cover's "switches". Skipped: keys that are not settings or
// not applicable to the cover (setting_applicable), "state_source" and
// "invert_reported_motion" when `converter_props` (null for none) has the
// cover's motion property, and names descriptor["props"] already has.
//
// Declarations (members in this order; "rw" left out for a hazardous cover):
//   "state_source"  {"type": "select", "category": "config", "label", "rw": true,
//                    "options": ["control", "inferred", "none"]}  ("control" only with "ins")
//   "settle"        {"type": "number", "category": "config", "label", "rw": true, "min": 0}
//   the others      {"type": "binary", "category": "config", "label", "rw": true}
// Nothing is declared when descriptor["props"] is not an object.
void build_cover_switches(std::vector<Cover>& covers, Value& descriptor, Switches& switches,
                          const std::vector<std::string>* converter_props, const Value& rules);

}  // namespace kesvo
