// The carried form of a driver: the JSON object a host keeps between calls
// ("create", "handle", "carry" answer it; "snapshot" writes a live driver in
// it) and sends back as the request member "driver" or "old".
//
// Members, always in this order: "device", "block", "plans", "adapter",
// "switches", "own_blocks", "assembly", "covers", "motions", "delta",
// "timers", "codes", "dps", "values", "described", "linked", "synced",
// "seq", "machines", "rules_fingerprint".
#pragma once

#include <string>

#include "core/result.h"
#include "driver/driver.h"
#include "json/json.h"

namespace kesvo {

// Members that are views of a document stay views of it.
Value write_driver_state(const Driver& driver);
// The same, moving the state's values instead of copying them.
Value write_driver_state(Driver&& driver);

// Reads a carried driver. Every member is required except "delta" (absent
// or null: the device has no delta property); members of other names are
// ignored. Failures are messages such as "missing field `seq`",
// "linked: expected a boolean, found a number" or a nested record's
// message after its member: "plans: 0: missing field `roles`". The result
// has a core of its own and is not checked (check_driver). Read from a
// document (json/document.h), the core's "device", "block" and "own_blocks"
// are views of it: the driver, and a state written from it, live no longer
// than the document.
Result<Driver, std::string> read_driver_state(const Value& json);

// Whether a driver read from a host can be stepped: Request "invalid driver
// state" when its descriptor or the descriptor's "props" is not an object,
// "own_blocks" does not hold exactly two values, a binding names a plan or
// machine that does not exist, an "accept_passive" switch exists without
// the delta flag, a cover switch names a cover that does not exist, or a
// cover names a plan that does not exist.
Status check_driver(const Driver& driver);

}  // namespace kesvo
