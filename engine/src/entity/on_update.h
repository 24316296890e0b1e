// What a report does to one plan's state slot, for hosts that keep their
// slots themselves (the "on_update" operation): whether the entity's state
// must be written again, the event an event plan fires, and the running
// total of a delta plan.
#pragma once

#include <span>
#include <string>

#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

struct SlotUpdate {
  Value slot;               // the slot, with "total" and "last_ts" updated for a counted delta report
  bool write_state = true;  // whether the entity state must be written again
  Value fire;               // the event an event plan fires, or null
};

// Updates `slot` for a report that changed the DP codes `changed`; status
// holds the decoded DP values and timestamps their time stamps, by code.
// By the plan's slot kind: an event plan runs event detection (no event:
// nothing to write); a plan without slot kind writes when the report
// concerns it; a delta plan counts the report of its primary code with
// `delta_step` and writes when it was counted. Fails (Invalid) with the
// message of event detection.
Result<SlotUpdate> update_slot(const Plan& plan, Value slot, std::span<const std::string> changed,
                               const Value& status, const Value& timestamps, const Value& rules);

}  // namespace kesvo
