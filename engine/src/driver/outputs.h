// How a driver step turns changes into outputs: the change filter of
// property values, the one-time description, and the application of what a
// machine run or a motion step produced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "cover/motion_step.h"
#include "driver/driver.h"
#include "driver/step_undo.h"
#include "json/json.h"
#include "machine/machine.h"
#include "machine/messages.h"

namespace kesvo {

// One step of one driver: what every part of the step reads and changes.
struct StepScope {
  const DriverCore& core;
  DriverState& state;
  const Value& rules;  // the rule-pack document
  double now;          // the host's time, finite
  std::vector<Output>& out;
  StepUndo* undo = nullptr;  // records the changes when a failure must be taken back
};

// Records `value` as the property's value and emits it when it changed: null
// makes a known property absent; numbers and booleans compare as doubles
// (1 and true are the same value), everything else structurally. `undo`,
// when given, records the change.
void set_value(DriverState& state, std::string_view prop, Value value, std::vector<Output>& out,
               StepUndo* undo = nullptr);

// The first time only: the descriptor, the motion properties whose state
// source is not "inferred" as absent (nothing is known of them yet), and the
// current value of every settings switch.
void describe_once(const DriverCore& core, DriverState& state, std::vector<Output>& out, StepUndo* undo = nullptr);

// Makes `object`, when it is an object still empty, one with room for `n`
// members in its own block: the state's objects reach about the size of the
// device (its DPs, its properties) and then keep it, so they are made at
// that size once instead of growing in steps with room to spare.
void make_room(Value& object, size_t n);

// The current value of a settings switch: the "delta" flag (false when the
// device has none) or the cover setting as written (null when there is none).
Value switch_value(const DriverState& state, const Setting& setting);

// "c{index}:{own}": the name of a timer of machine `index`, or of motion j
// at index machines + j.
std::string timer_name(size_t index, std::string_view own);

// Applies a successful run of machine `index` (its emissions checked), in
// order: its DP sends are encoded (failing with Unsupported "device link is
// down" while the link is down, or with the encoding error, before anything
// changed); its emissions are set as the values of the properties bound to
// that machine (an "event" declaration of `definition` fires an event
// instead); its timer requests arm or cancel "c{index}:{name}"; the encoded
// sends go out as one "send_message".
Status apply_step_result(StepScope& s, size_t index, const Value& definition, MachineEffects&& effects);

// Applies the result of a step of motion j, at index machines + j: its
// assignment of `prop` when that property is bound to a motion, and its
// settle timer. A motion writes no DPs, so this cannot fail.
void apply_step_result(StepScope& s, size_t index, std::string_view prop, MotionResult&& result);

}  // namespace kesvo
