// The motion state machine: what a cover's motion tracker makes of a DP
// report, a fired settle timer and a lost connection.
//
// Positions are read on the adapter's scale (0 fully closed, 100 fully
// open, after the cover inversions). Three modes:
//   "inferred"  the state follows command words, the target DP and the
//               direction the position moves in; an inferred motion counts
//               as stopped "settle" after its last sign of motion (the
//               timer "settle", re-armed by every report while moving).
//   "control"   the instruction DP reports the motion itself.
//   "none"      only the position is reported ("open", "closed",
//               "stopped").
//
//   MotionResult r = update_motion(desc, track, codes, changed, active);
//   if (r.assign) ... set_value(desc.prop, *r.assign) ...
//   if (r.timer) ... arm r.timer->after or cancel the motion's "settle" ...
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cover/motion.h"
#include "json/json.h"

namespace kesvo {

// The own name of a motion's timer; the driver names it after the motion.
inline constexpr std::string_view kSettleTimer = "settle";

// A request for the timer "settle": arm it with `after` (the motion's
// settle delay in its written form, an integer when whole), or cancel it.
struct SettleRequest {
  bool arm = false;
  Value after;  // null for a cancel
};

// What one motion step produced: at most one assignment of the motion
// property (null: the property becomes absent) and at most one timer
// request.
struct MotionResult {
  std::optional<Value> assign;
  std::optional<SettleRequest> timer;

  bool empty() const { return !assign && !timer; }
};

// A DP report: `codes` are all decoded DP values (the driver's "codes"),
// `changed` the codes this report changed, `active` whether the report
// answers a command or comes from the device on its own.
MotionResult update_motion(const MotionDesc& desc, MotionTrack& track, const Value& codes,
                           std::span<const std::string> changed, bool active);
MotionResult update_motion(Motion& motion, const Value& codes, std::span<const std::string> changed, bool active);

// The settle timer fired: an inferred motion still moving counts as
// stopped. Never asks for a timer.
MotionResult settle_motion(const MotionDesc& desc, MotionTrack& track, const Value& codes);
MotionResult settle_motion(Motion& motion, const Value& codes);

// The connection was lost: the tracked state is forgotten.
void reset_motion(MotionTrack& motion);

}  // namespace kesvo
