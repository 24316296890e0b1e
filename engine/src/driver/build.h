// Building a driver: everything about a device that does not change while
// it is in use, resolved once from the host's device description, the
// host's options and the rule pack.
//
//   Driver d = KESVO_TRY(build_driver(device, options, rules));
//
// In order: the device checks, the override block and DP renames, the value
// adapter, classification into plans (and the plans of unused DPs when
// asked), assembly of the descriptor and bindings, the covers (built again
// when a cover takes its position from its target), the cover inversions,
// the declarative converter, the motions, the delta flag, the settings
// switches, the property patches and the host's own blocks.
#pragma once

#include "core/result.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "json/json.h"

namespace kesvo {

// A new driver: not described, not linked, not synced, no values, message
// counter 0 and an empty rules fingerprint (the caller sets it). Failures:
//   Device    "device needs id"; "device {key} must be an object keyed by
//             DP code or ID" for "function", "status_range", "status" or
//             "local_strategy" of another type
//   Request   "dpmap must be an object of nonempty codes"
//   Override  the override block's errors; "cover.{group}: the device has no
//             cover in a group of that name"; the converter's and the
//             property patches' errors
//   Invalid   classification and assembly errors
Result<Driver> build_driver(const Value& device, const DriverOptions& options, const Value& rules);

}  // namespace kesvo
