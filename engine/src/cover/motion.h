// Cover motion: the tracker that reports a cover's motion state
// ("{prefix}cover_state": "open", "closed", "opening", "closing",
// "stopped") from its instruction, set-position and current-position DPs.
//
// A motion is its description, fixed when the driver is built (which DPs,
// which words, the settle delay and the mode, copied from the cover's
// settings at that time), and the state it tracks. The description is also
// what a property binding of source kind "motion" holds; a driver keeps the
// descriptions in its shared core and only the tracked state per driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "cover/cover_settings.h"
#include "json/json.h"

namespace kesvo {

enum class CoverState : uint8_t { Open, Closed, Opening, Closing, Stopped };

// "open", "closed", "opening", "closing", "stopped".
std::string_view cover_state_name(CoverState state);
std::optional<CoverState> parse_cover_state(std::string_view name);

struct MotionDesc {
  std::string prop;                        // "{prefix}cover_state"
  std::optional<std::string> group;        // the cover's group
  std::optional<std::string> command;      // code of the instruction DP
  std::optional<std::string> target_code;  // code of the set-position DP, when it is not the position DP
  std::optional<std::string> position;     // code of the current-position DP
  Value words;                             // {"open", "close", "stop"} command words
  double settle = 0;                       // settle delay; 0 or less: no settle timer
  StateSource mode = StateSource::Inferred;
  bool invert_report = false;              // "control": the reported open word means closing
};

// What a motion tracks: changed by its steps, forgotten on disconnection.
struct MotionTrack {
  std::optional<CoverState> state;  // the tracked state; nothing when unknown
  std::optional<double> target;     // the position the cover is moving to
  bool by_word = false;             // the inferred motion was started by an open or close word
  Value last;                       // the position seen in the previous report (a number), or null
};

// A motion whole: its tracked state with its description.
struct Motion : MotionTrack {
  MotionDesc desc;
};

// Appends the description's nine members, in order: "prop", "group",
// "command", "target_code", "position", "words", "settle" (an integer when
// whole, null when not finite), "mode", "invert_report".
void append_motion_desc(Object& out, const MotionDesc& desc);
// Reads them back from an object; other members are ignored.
Result<MotionDesc, std::string> read_motion_desc(const Value& json);
// Checks that all nine members are present ("missing field `name`" for the
// first that is not), for readers that take no absent member as null.
Result<void, std::string> require_motion_desc(const Value& json);

// The 13 members: the description's nine, then "state", "target" (an
// integer when whole), "by_word", "last".
Value motion_to_json(const Motion& motion);
// The same from a description and a tracked state kept apart.
Value motion_to_json(const MotionDesc& desc, const MotionTrack& track);
// Reads a motion; members with other names are ignored. Nullable members
// may be absent.
Result<Motion, std::string> motion_from_json(const Value& json);

}  // namespace kesvo
