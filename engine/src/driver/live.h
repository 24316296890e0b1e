// A live driver: a driver the engine keeps in its table between calls, with
// the rule pack it was opened with. One lock serialises the operations on
// it; none of them holds the lock longer than its own work on the state. A
// step changes the state in place and a failed one is taken back
// (driver/step_undo.h), so it leaves the driver as it was. The driver's
// state holds no rules fingerprint: the rule pack here has it.
#pragma once

#include "core/platform.h"
#include "core/result.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "json/json.h"
#include "machine/messages.h"
#include "rules/rule_pack.h"

namespace kesvo {

struct LiveDriver {
 public:
  LiveDriver(Driver driver, Shared<const RulePack> rules) : driver_(std::move(driver)), rules_(std::move(rules)) {}

  // Steps the driver: {"linked", "synced", "timers", "outputs"}.
  Result<Value> drive(double now, const Input& input);
  // {"linked", "synced", "timers", "descriptor", "dps"}.
  Value view();
  // The driver in its carried form.
  Value snapshot();
  // What a successor takes over (see take_over).
  CarriedState carried();
  void take_over(const CarriedState& old);

 private:
  Mutex lock_;
  Driver driver_;
  const Shared<const RulePack> rules_;
};

}  // namespace kesvo
