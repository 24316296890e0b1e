// Validation of device override blocks: the override maps of rule packs and
// hosts, single blocks and cover blocks. A block's property patches and
// declarative converter are checked by the patch checks (patches/check.h).
// Every check reports the first problem as a plain message; callers wrap it
// ("override: " for rule packs and driver builds).
#pragma once

#include <string>

#include "core/result.h"
#include "json/json.h"
#include "patches/check.h"

namespace kesvo {

// An override map: device key to block. Failures of a block are prefixed
// with "{key}: ".
CheckResult check_overrides(const Value& overrides, const Value& rules);

// One block. `final` is true for the effective block of a device and adds
// the checks that need the whole block (declared properties, write
// programs, select options).
CheckResult check_block(const Value& block, const Value& rules, bool final);

// A cover block; `top` is true for the block itself and false for a cover
// group inside it (groups do not nest).
CheckResult check_cover_block(const Value& object, const Value& rules, bool top);

}  // namespace kesvo
