// Taking back a driver step that failed, without copying the driver's state
// before every step: the step records what it is about to change, at the
// size of the change (one member of "codes", one machine's state, one
// motion's tracked state), and a failure puts exactly that back.
//
//   StepUndo undo(driver.state);          // keeps the flags and the counter
//   auto out = step_driver(driver, rules, now, input, 0, &undo);
//   if (!out.ok()) undo.roll_back();      // the state is as it was, member order included
//
// Every change of the state during a step goes through one of the calls
// below first (driver/outputs.cpp, message_step.cpp, command_step.cpp,
// machine_step.cpp, step.cpp). A part replaced as a whole ("disconnected")
// is kept whole; after that its smaller changes need no record. The flags,
// the counter and "delta" are small and kept from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cover/cover_settings.h"
#include "cover/motion.h"
#include "driver/driver.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

class StepUndo {
 public:
  // The state's objects and arrays whose members a step changes one by one.
  enum class Part : uint8_t { Codes, Dps, Values, Machines };

  explicit StepUndo(DriverState& state);
  ~StepUndo();
  StepUndo(const StepUndo&) = delete;
  StepUndo& operator=(const StepUndo&) = delete;

  // Member (or item) `index` of `part` is about to be replaced or changed
  // in place: its value as it is now. `old` may be moved from when the
  // caller replaces the member anyway.
  void replacing(Part part, size_t index, Value old);
  // A member was appended to the object `part`.
  void appended(Part part);
  // The object `part` is about to lose a member or to be replaced as a
  // whole: all of it, as it is now (moved from when the caller replaces it
  // anyway).
  void whole(Part part, Value old);
  // Whether `part` is already kept whole: its further changes need no
  // record.
  bool kept_whole(Part part) const { return whole_ & bit(part); }

  // Before the timers list, the cover settings, a motion's tracked state or
  // a delta slot change.
  void timers();
  void settings();
  void motion(size_t index);
  void slot(size_t index);

  // Puts the state back as it was when the undo was made. Once only.
  void roll_back();

 private:
  struct Edit {
    Part part;
    bool append;   // a member was appended: undone by removing the last one
    bool is_whole; // `old` is the whole part
    uint32_t index;
    Value old;
  };

  // The record lists; their storage is kept per thread from one step to the
  // next, so a step records without asking the heap.
  struct Lists {
    std::vector<Edit> edits;
    std::vector<std::pair<size_t, MotionTrack>> motions;
    std::vector<std::pair<size_t, DeltaSlot>> slots;
  };
  static Lists& spare();

  static uint8_t bit(Part p) { return static_cast<uint8_t>(1u << static_cast<unsigned>(p)); }
  Value& part_value(Part part);

  DriverState& state_;
  // Small members, kept from the start.
  bool described_, linked_, synced_;
  uint64_t seq_;
  std::optional<bool> accept_passive_;

  uint8_t whole_ = 0;  // bits of the parts kept whole
  Lists lists_;
  std::optional<std::vector<std::string>> timers_;
  std::optional<std::vector<CoverSettings>> settings_;
};

}  // namespace kesvo
