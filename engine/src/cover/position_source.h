// Position source: a cover whose settings ask for "position_from_target"
// takes its position from the set-position DP. The current-position DP is
// then removed from the device description, and the driver classifies and
// assembles the device again without it:
//
//   std::vector<Cover> covers = build_covers(...);
//   if (std::optional<Value> adjusted = patch_position_source(covers, device)) {
//     ... plans and assembly again from *adjusted ...
//     std::vector<Cover> rebuilt = build_covers(...);
//     keep_position_choice(rebuilt, covers);
//   }
#pragma once

#include <optional>
#include <vector>

#include "cover/cover.h"
#include "json/json.h"

namespace kesvo {

// A copy of `device` without the current-position DPs (removed from
// "function", "status_range" and "status") of every cover whose settings
// have "position_from_target" and whose "cur" and "setp" are distinct DPs;
// nothing when no cover qualifies.
std::optional<Value> patch_position_source(const std::vector<Cover>& covers, const Value& device);

// Rebuilt cover i takes "position_choice" from cover i of the first build
// (false past its end), so the choice stays offered although the
// current-position DP is gone.
void keep_position_choice(std::vector<Cover>& rebuilt, const std::vector<Cover>& first);

}  // namespace kesvo
