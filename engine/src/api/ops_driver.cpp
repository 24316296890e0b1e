// Driver operations: carried drivers (the state travels in the request) and
// live drivers (kept in the driver table under a handle).
#include <cmath>

#include "api/engine.h"
#include "api/ops.h"
#include "api/request.h"
#include "driver/build.h"
#include "driver/carry.h"
#include "driver/live.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "driver/step.h"

namespace kesvo {

namespace {

// A driver state from the request member `name`, not yet checked.
Result<Driver> read_driver(const Value& request, std::string_view name) {
  return req_typed<Driver>(request, name, read_driver_state);
}

Result<Driver> read_checked_driver(const Value& request) {
  Driver driver = KESVO_TRY(read_driver(request, "driver"));
  KESVO_CHECK(check_driver(driver));
  return driver;
}

Result<double> read_now(const Value& request) {
  const std::optional<double> now = req_double(request, "now");
  if (!now || !std::isfinite(*now)) {
    return fail(ErrorKind::Request, "now must be a finite number supplied by the host");
  }
  return *now;
}

Result<Input> read_input(const Value& request) { return req_typed<Input>(request, "input", input_from_json); }

Result<Driver> build_from_request(const Value& request, const Value& rules) {
  const DriverOptions options = KESVO_TRY(req_typed<DriverOptions>(request, "options", driver_options_from_json));
  return build_driver(req_member(request, "device"), options, rules);
}

Value driver_answer(Driver&& driver) {
  Object answer;
  answer.append_new("driver", write_driver_state(std::move(driver)));
  return Value(std::move(answer));
}

// A state read from the request answers with views of the request's parts
// it did not change (driver/carry.h).
SharedValue driver_answer(OpCall& call, Driver&& driver) { return call.answer(driver_answer(std::move(driver))); }

}  // namespace

Result<SharedValue> op_carry(OpCall& call) {
  Driver driver = KESVO_TRY(read_checked_driver(call.request));
  const Driver old = KESVO_TRY(read_driver(call.request, "old"));
  take_over(driver, carried_state(old));
  return driver_answer(call, std::move(driver));
}

Result<Value> op_settings(OpCall& call) {
  const Driver driver = KESVO_TRY(read_checked_driver(call.request));
  return settings_block(*driver.core, driver.state);
}

Result<Value> op_create(OpCall& call) {
  Driver driver = KESVO_TRY(build_from_request(call.request, call.rules->document()));
  driver.state.rules_fingerprint = call.rules->fingerprint();
  return driver_answer(std::move(driver));
}

Result<SharedValue> op_handle(OpCall& call) {
  const Value& req = call.request;
  Driver driver = KESVO_TRY(read_checked_driver(req));
  if (driver.state.rules_fingerprint != call.rules->fingerprint()) {
    return fail(ErrorKind::Rules, "driver rules do not match the supplied rule pack");
  }
  const double now = KESVO_TRY(read_now(req));
  const Input input = KESVO_TRY(read_input(req));
  const Shared<const RulePack>& pack = call.rules->entry();
  const ExprPlanScope plans(pack ? pack->plans.get() : nullptr);
  std::vector<Output> outputs = KESVO_TRY(step_driver(driver, call.rules->document(), now, input));
  Array out;
  out.reserve(outputs.size());
  for (Output& o : outputs) out.push_back(output_to_json(std::move(o)));
  Object answer;
  answer.reserve(2);
  answer.append_new("driver", write_driver_state(std::move(driver)));
  answer.append_new("outputs", Value(std::move(out)));
  return call.answer(Value(std::move(answer)));
}

Result<Value> op_open(OpCall& call) {
  const Value& req = call.request;
  const DriverOptions options = KESVO_TRY(req_typed<DriverOptions>(req, "options", driver_options_from_json));
  // The live driver holds its rule pack: an installed one by its shared
  // entry, an inline one in an entry of its own, loaded like any other.
  Shared<const RulePack> rules = call.rules->entry();
  if (call.rules->is_borrowed()) {
    std::string fingerprint = call.rules->fingerprint();
    // A copy: the request's storage would keep a whole chunk alive per
    // driver for what is often a small pack.
    rules = make_rule_pack(Value(call.rules->document()), std::move(fingerprint));
  }
  // A core built from the same device, options and rule pack is shared.
  DriverTable& table = call.engine.drivers();
  const CoreKey key = core_key(rules->fingerprint, req_member(req, "options"), req_member(req, "device"));
  Driver driver;
  if (Shared<const DriverCore> core = table.find_core(key)) {
    driver = Driver{core, core->fresh};
  } else {
    driver = KESVO_TRY(build_driver(req_member(req, "device"), options, rules->document));
    driver.core = table.share_core(key, std::move(driver.core));
  }
  const uint64_t handle = table.insert(kesvo::make_shared<LiveDriver>(std::move(driver), std::move(rules)));
  Object answer;
  answer.append_new("handle", Value(handle));
  return Value(std::move(answer));
}

Result<Value> op_drive(OpCall& call) {
  // Read before the driver is locked; nothing here depends on its state.
  const double now = KESVO_TRY(read_now(call.request));
  const Input input = KESVO_TRY(read_input(call.request));
  return call.driver->drive(now, input);
}

Result<Value> op_view(OpCall& call) { return call.driver->view(); }

Result<Value> op_snapshot(OpCall& call) { return call.driver->snapshot(); }

Result<Value> op_carry_handle(OpCall& call) {
  const Shared<LiveDriver> old = KESVO_TRY(resolve_handle(call.engine.drivers(), call.request, "old", nullptr));
  if (old == call.driver) return Value(true);
  // One driver lock at a time: the old driver's state is taken out first.
  const CarriedState carried = old->carried();
  call.driver->take_over(carried);
  return Value(true);
}

Result<Value> op_close(OpCall& call) {
  // The dispatcher resolved the handle (an unknown one has already failed);
  // drop our reference before removing, so the driver is released with the
  // last running operation that still holds it.
  call.driver.reset();
  const bool removed = call.engine.drivers().remove(call.handle);
  return Value(removed);
}

}  // namespace kesvo
