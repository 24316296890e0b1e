#include "driver/live.h"

#include "driver/carry.h"
#include "driver/step.h"
#include "driver/step_undo.h"

namespace kesvo {

namespace {

// The members every answer about a live driver starts with.
Object view_members(const DriverState& state, size_t more) {
  Array timers;
  timers.reserve(state.timers.size());
  for (const std::string& name : state.timers) timers.emplace_back(name);
  Object view;
  view.reserve(3 + more);
  view.append_new("linked", Value(state.linked));
  view.append_new("synced", Value(state.synced));
  view.append_new("timers", Value(std::move(timers)));
  return view;
}

}  // namespace

Result<Value> LiveDriver::drive(double now, const Input& input) {
  std::vector<Output> outputs;
  Object answer;
  {
    LockGuard guard(lock_);
    // Stepped in place; a step that fails is taken back.
    StepUndo undo(driver_.state);
    const ExprPlanScope plans(rules_->plans.get());
    Result<std::vector<Output>> stepped = step_driver(driver_, rules_->document, now, input, 0, &undo);
    if (!stepped.ok()) {
      undo.roll_back();
      return std::move(stepped).failure();
    }
    outputs = std::move(stepped).value();
    answer = view_members(driver_.state, 1);
  }
  Array out;
  out.reserve(outputs.size());
  for (Output& o : outputs) out.push_back(output_to_json(std::move(o)));
  answer.append_new("outputs", Value(std::move(out)));
  return Value(std::move(answer));
}

Value LiveDriver::view() {
  Object answer;
  Value dps;
  {
    LockGuard guard(lock_);
    answer = view_members(driver_.state, 2);
    dps = driver_.state.dps;
  }
  // The descriptor is part of the core, which never changes.
  answer.append_new("descriptor", driver_.core->assembly.descriptor);
  answer.append_new("dps", std::move(dps));
  return Value(std::move(answer));
}

Value LiveDriver::snapshot() {
  Driver copy;
  {
    // The core never changes; only the state is copied under the lock.
    LockGuard guard(lock_);
    copy = driver_;
  }
  copy.state.rules_fingerprint = rules_->fingerprint;
  return write_driver_state(std::move(copy));
}

CarriedState LiveDriver::carried() {
  LockGuard guard(lock_);
  return carried_state(driver_);
}

void LiveDriver::take_over(const CarriedState& old) {
  LockGuard guard(lock_);
  kesvo::take_over(driver_, old);
}

}  // namespace kesvo
