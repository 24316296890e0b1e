// Covers (blinds, curtains, shutters, gates): per cover, the DPs it is
// driven through, its settings and the settings switches made for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "cover/cover_settings.h"
#include "data/role.h"
#include "json/json.h"

namespace kesvo {

// What assembly records for every exposed entity with a "cover"
// description; the covers are built from these.
struct CoverSlot {
  uint64_t plan = 0;                // index of the entity's plan
  std::string prefix;               // property name prefix ("" unless the entity is grouped)
  std::optional<std::string> group; // the entity's group
  bool hazardous = false;           // the entity's hazard flag
};

struct Cover {
  uint64_t plan = 0;
  std::string prefix;
  std::optional<std::string> group;
  bool hazardous = false;              // switches of a hazardous cover are read-only
  CoverSettings defaults;              // the settings before any override block
  CoverSettings settings;              // the current settings; changed by switches
  std::optional<Role> cur;             // current-position DP
  std::optional<Role> setp;            // set-position (target) DP
  std::optional<Role> ins;             // instruction DP (open / close / stop)
  std::optional<Role> tilt;            // tilt DP
  bool position_choice = false;        // the device offers a choice of position source
  std::vector<std::string> switches;   // names of the settings switches made for this cover
  Value words;                         // copy of the cover definition's "words"
};

// The 13 members, in order: "plan", "prefix", "group", "hazardous",
// "defaults", "settings", "cur", "setp", "ins", "tilt", "position_choice",
// "switches", "words".
Value cover_to_json(const Cover& cover);
// The same with `settings` written as the cover's "settings" (a driver keeps
// the current settings apart from the cover as built).
Value cover_to_json(const Cover& cover, const CoverSettings& settings);
// Reads a cover; members with other names are ignored. Nullable members may
// be absent.
Result<Cover, std::string> cover_from_json(const Value& json);

}  // namespace kesvo
