// The driver of one device: the engine's model of it between two inputs.
//
//   Driver d = KESVO_TRY(build_driver(device, options, rules));    // driver/build.h
//   d.state.rules_fingerprint = pack.fingerprint;
//   std::vector<Output> out = KESVO_TRY(step_driver(d, rules, now, input));   // driver/step.h
//
// A driver has two parts. `DriverCore` is everything the build fixes: the
// device, its override block, the plans, the value adapter, the settings
// switches, the host's own blocks, the assembly (descriptor and bindings,
// without their running totals) and the covers (without their current
// settings). It never changes after the build and is shared by reference by
// every copy of the driver, between threads too (and by the drivers opened
// from the same device, options and rule pack). `DriverState` is the rest:
// what the inputs change. Copying a driver copies only its state; a live
// driver steps its state in place and takes back a step that failed
// (driver/step_undo.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "assembly/assembly.h"
#include "core/platform.h"
#include "cover/cover.h"
#include "cover/cover_settings.h"
#include "cover/motion.h"
#include "cover/setting.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

struct DriverState {
  // One per binding of the assembly, in order; none at all in a driver
  // built without delta properties, whose totals stay as built.
  std::vector<DeltaSlot> slots;
  std::vector<CoverSettings> settings;     // the current settings, one per cover
  std::vector<MotionTrack> motions;        // what each motion of the core tracks
  std::optional<bool> accept_passive;      // "delta"; nothing: the device has no delta property
  std::vector<std::string> timers;         // timers the host was asked to arm, in order
  Value codes = Value::object();           // DP code -> last decoded value
  Value dps = Value::object();             // the raw reports, merged
  Value values = Value::object();          // property -> last value emitted
  bool described = false;
  bool linked = false;
  bool synced = false;
  uint64_t seq = 0;
  Array machines;                          // state of each machine (the converter is machine 0)
  // Empty in a live driver, whose rule pack knows it (api/ops_driver.cpp).
  std::string rules_fingerprint;
};

struct DriverCore {
  Value device;                // the device description after quirks and overrides
  Value block;                 // the effective override block
  std::vector<Plan> plans;     // bindings and covers refer to them by index
  // The role descriptions of each plan, in plan order (role_descriptions,
  // access/plan_state.h): made with the plans, read by every report.
  std::vector<Value> roles;
  Adapter adapter;             // with the cover inversions applied
  Switches switches;           // settings switches; empty unless the host asked for them
  Value own_blocks;            // [host block by product id, host block by device id]
  Assembly assembly;           // the bindings' delta slots live in DriverState::slots
  std::vector<Cover> covers;   // "settings" as built; the current ones live in DriverState
  std::vector<MotionDesc> motions;  // what each motion tracks lives in DriverState
  // Per binding, whether it is read from the device (binding_readable,
  // access/read_binding.h) with the rule pack it was built with; empty in a
  // core read back from a carried state, which looks it up per step.
  std::vector<bool> readable;
  // The state a driver built from this core starts with; drivers opened from
  // the same build inputs share the core and copy this. (Empty in a core read
  // back from a carried state.)
  DriverState fresh;
};

// The running total of binding `i`: the state's, or the binding's as built
// when the state keeps none.
inline const DeltaSlot& running_slot(const DriverCore& core, const DriverState& state, size_t i) {
  return i < state.slots.size() ? state.slots[i] : core.assembly.bindings.at(i).binding.slot;
}

struct Driver {
  Shared<const DriverCore> core;
  DriverState state;
};

}  // namespace kesvo
