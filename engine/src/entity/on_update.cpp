/*
 * Applies one report to a slot the host keeps, choosing by the plan's slot kind what to compute.
 * The slot is taken by value and handed back inside SlotUpdate.
 */
#include "entity/on_update.h"

#include <cmath>

#include "entity/event.h"
#include "json/value_rules.h"

namespace kesvo {

Result<SlotUpdate> update_slot(const Plan& plan, Value slot, std::span<const std::string> changed,
                               const Value& status, const Value& timestamps, const Value& rules) {
  SlotUpdate out;
  switch (plan.slot_kind) {
    case SlotKind::Event: {
      std::optional<Value> event = KESVO_TRY(with_kind(ErrorKind::Invalid, event_of(plan, status, changed, rules)));
      if (event) {
        out.fire = std::move(*event);
      } else {
        // With no event there is nothing new the host must store.
        out.write_state = false;
      }
      break;
    }
    case SlotKind::None: out.write_state = concerns(plan, changed); break;
    case SlotKind::Delta: {
      // Without a primary code there is nothing to count, so the slot goes back untouched.
      if (plan.depends_on.empty()) {
        out.write_state = false;
        break;
      }
      const std::string& primary = plan.depends_on.front();
      // A total that is not finite is reset to 0, so a NaN cannot carry into later sums.
      const double total = to_number(slot["total"]);
      DeltaSlot delta{std::isfinite(total) ? total : 0.0, slot["last_ts"]};
      bool accept = false;
      // Only a report that changed the primary code is counted, and delta_step also gets that
      // code's current value and time stamp.
      for (const std::string& c : changed) accept = accept || c == primary;
      out.write_state = delta_step(delta, status[primary], timestamps[primary], accept);
      // The slot's total and last_ts are rewritten only when delta_step counted the report, so an
      // uncounted report leaves them as they were.
      if (out.write_state) {
        slot.member("total") = Value(delta.total);
        slot.member("last_ts") = std::move(delta.last_ts);
      }
      break;
    }
  }
  out.slot = std::move(slot);
  return out;
}

}  // namespace kesvo
