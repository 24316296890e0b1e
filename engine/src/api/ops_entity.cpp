// Entity operations: classification, unused DPs, entity state, actions and
// plan updates.
#include <cmath>

#include "adapter/adapter.h"
#include "api/ops.h"
#include "api/request.h"
#include "entity/action.h"
#include "entity/classify.h"
#include "entity/entity_state.h"
#include "entity/on_update.h"
#include "entity/plan_context.h"
#include "json/value_rules.h"
#include "plan/plan.h"

namespace kesvo {

namespace {

// Converts each plan with plan_to_json, keeping their order; an empty list answers an empty array.
Value plans_to_json(const std::vector<Plan>& plans) {
  Array out;
  out.reserve(plans.size());
  for (const Plan& p : plans) out.push_back(plan_to_json(p));
  return Value(std::move(out));
}

// Parses the request's "plan" member with plan_from_json; read, write and on_update each start
// from it.
Result<Plan> read_plan(const Value& request) { return req_typed<Plan>(request, "plan", plan_from_json); }

// "total" of "read": a number as a double, a string holding a decimal
// number parsed, true 1, anything else 0. A value that is not finite (the
// texts "inf" or "nan") reads as 0 as well, so the entity state never sees a
// number JSON cannot hold.
double read_total(const Value& v) {
  double total = 0;
  if (v.is_number()) {
    total = v.number_as_double();
  } else if (v.is_string()) {
    // A string that is not a decimal number reads as 0, e.g. "abc" gives 0 while "12.5" gives
    // 12.5.
    total = parse_float_text(v.as_string()).value_or(0.0);
  } else if (v.is_bool()) {
    total = v.as_bool() ? 1.0 : 0.0;
  }
  return std::isfinite(total) ? total : 0.0;
}

Result<const Value*> plan_entity_or_fail(const Value& rules, const Plan& plan) {
  const Value* entity = plan_entity(rules, plan);
  // A plan whose entity the rule pack does not define fails here, before any context is built.
  if (!entity) return fail(ErrorKind::Invalid, unknown_entity_message(plan));
  return entity;
}

}  // namespace

Result<Value> op_classify(OpCall& call) {
  const Value& req = call.request;
  const Value& listed = req_member(req, "platforms");
  std::vector<std::string> platforms;
  // A null or absent "platforms" passes no list at all; an empty array passes an empty list, which
  // is a different request.
  if (!listed.is_null()) {
    bool valid = listed.is_array();
    if (valid) {
      for (const Value& name : listed.as_array()) {
        if (!name.is_string()) {
          valid = false;
          break;
        }
        platforms.emplace_back(name.as_string());
      }
    }
    // Fails on a non-array, or on the first element that is not a string, e.g. ["light", 3] fails
    // at 3.
    if (!valid) return fail(ErrorKind::Request, "platforms: expected an array of platform names or null");
  }
  // Null platforms become a null pointer, otherwise the address of the parsed list.
  std::vector<Plan> plans = KESVO_TRY(classify(call.rules->document(), req_member(req, "device"),
                                               req_member(req, "env"), listed.is_null() ? nullptr : &platforms));
  return plans_to_json(plans);
}

Result<Value> op_unused(OpCall& call) {
  const Value& req = call.request;
  // "entries" is read as an object view with entries_view_from_json; plan_unused fills the plans
  // vector from it, the device and the consumed DP names.
  const Object* entries = KESVO_TRY(req_typed<const Object*>(req, "entries", entries_view_from_json));
  const std::vector<std::string> consumed = req_string_list(req, "consumed");
  std::vector<Plan> plans;
  KESVO_CHECK(plan_unused(call.rules->document(), req_member(req, "device"), *entries, plans, consumed));
  return plans_to_json(plans);
}

Result<Value> op_read(OpCall& call) {
  const Value& req = call.request;
  const Value& rules = call.rules->document();
  const Plan plan = KESVO_TRY(read_plan(req));
  // The total is read before the entity is looked up, so a bad total never fails; it only becomes
  // 0.
  const double total = read_total(req_member(req, "total"));
  const Value* entity = KESVO_TRY(plan_entity_or_fail(rules, plan));
  PlanContext pc(rules, *entity, plan, req_member(req, "status"));
  // Roles and values are bound into the context before entity_state reads pc.ctx().
  pc.bind_roles_and_values();
  return with_kind(ErrorKind::Invalid, entity_state(rules, *entity, pc.ctx(), total));
}

Result<Value> op_write(OpCall& call) {
  const Value& req = call.request;
  const Value& rules = call.rules->document();
  const Plan plan = KESVO_TRY(read_plan(req));
  const Value* entity = KESVO_TRY(plan_entity_or_fail(rules, plan));
  PlanContext pc(rules, *entity, plan, req_member(req, "status"));
  pc.bind_roles_and_values();
  // The action runs on a context bound the same way as in op_read; its sends are the answer.
  ActionOutcome outcome = KESVO_TRY(run_action(pc, req_string(req, "action"), req_member(req, "args")));
  // A refused command is an error, never a successful empty write.
  if (outcome.refused) return fail(ErrorKind::Invalid, std::move(outcome.reason));
  return Value(std::move(outcome.sends));
}

Result<Value> op_on_update(OpCall& call) {
  const Value& req = call.request;
  const Plan plan = KESVO_TRY(read_plan(req));
  SlotUpdate update;
  update.slot = req_member(req, "slot");
  // Without "changed" the slot is answered as given, with write_state and fire left as SlotUpdate
  // starts them; with it, update_slot takes the slot and replaces the whole update.
  if (req_has(req, "changed")) {
    update = KESVO_TRY(update_slot(plan, std::move(update.slot), req_string_list(req, "changed"),
                                   req_member(req, "status"), req_member(req, "timestamps"),
                                   call.rules->document()));
  }
  Object out;
  out.reserve(3);
  out.append_new("slot", std::move(update.slot));
  out.append_new("write_state", Value(update.write_state));
  out.append_new("fire", std::move(update.fire));
  return Value(std::move(out));
}

}  // namespace kesvo
