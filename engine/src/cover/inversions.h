// Cover inversions: the directions a cover's settings reverse, applied once
// to the value adapter while the driver is built, so the motion logic and
// the host always see 0 as fully closed and 100 as fully open.
#pragma once

#include "adapter/adapter.h"
#include "cover/cover.h"
#include "json/json.h"

namespace kesvo {

// With the cover's current settings:
//   "invert_position"      toggles the inversion of "cur";
//   "invert_set_position"  of "setp", unless it is the "cur" DP;
//   "invert_tilt"          of "tilt";
//   "invert_control"       (only without "setp") of a Boolean "ins", or
//                          swaps the open and close words of any other
//                          "ins" in the adapter's alias for its code, when
//                          both words of its word map are in its range.
// Toggling flips remaps[code]["invert"] (so it undoes an inversion an
// override block set) and records the DP's raw bounds from `device`.
void apply_cover_inversions(Adapter& adapter, const Cover& cover, const Value& device, const Value& rules);

}  // namespace kesvo
