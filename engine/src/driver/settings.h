// What a driver hands on: the settings block the host stores for the
// device, and the state that a driver built anew (another rule pack, other
// options) takes over from its predecessor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// The settings that differ from what the host's product block gives, in the
// shape of an override block: {"cover": ..., "delta": {"accept_passive"}},
// each member only when it has something. A cover's entry lists the members
// of its current settings that differ from its defaults with the product
// block applied, or that the host's device block names; it goes under the
// cover's group (a cover without a group: straight into "cover"). "delta"
// is written when the flag differs from the product block's (false when it
// has none) or the device block names it.
Value settings_block(const DriverCore& core, const DriverState& state);

// What a driver carries over to its successor: its message counter and the
// running totals of its delta properties with the DP codes they count.
struct CarriedSlot {
  std::string prop;
  std::vector<std::string> codes;  // the delta plan's "depends_on"
  DeltaSlot slot;
};

struct CarriedState {
  uint64_t seq = 0;
  std::vector<CarriedSlot> slots;
};

CarriedState carried_state(const Driver& driver);

// The successor takes the larger message counter, and every delta property
// of it whose predecessor counted the same DP codes (same order) under the
// same name takes that running total and time stamp. Nothing else is
// carried.
void take_over(Driver& driver, const CarriedState& old);

}  // namespace kesvo
