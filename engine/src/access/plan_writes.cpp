/*
 * Turns an accepted command value into the DP write records of its binding, choosing the path by
 * the binding's source kind. A layout source locates its row, computes the plan state afresh
 * without a StateCache, evaluates the row's "write" in a plan context with that state bound, and
 * runs the named action with the binding's running total. A dp source encodes a single value for
 * its DP. Locating and evaluation failures are tagged Invalid, codec failures Value.
 */
#include "access/plan_writes.h"

#include "access/layout_row.h"
#include "access/plan_state.h"
#include "data/dp_codec.h"
#include "entity/action.h"
#include "entity/plan_context.h"

namespace kesvo {

namespace {

Result<Array> layout_writes(const Binding& binding, const LayoutSource& source, std::span<const Plan> plans,
                            const Value& value, const Value& codes, const Value& rules, const Value& prop) {
  const LayoutRow at = KESVO_TRY(with_kind(ErrorKind::Invalid, locate_layout_row(source, plans, rules)));
  const double total = binding.slot.total;
  // These descriptions are made for this one write; both compute_plan_state and
  // bind_roles_and_values refer to this local, which outlives every use below.
  const Value roles = plan_role_descriptions(*at.plan);
  const PlanState ps =
      KESVO_TRY(with_kind(ErrorKind::Invalid, compute_plan_state(rules, *at.entity, *at.plan, roles, codes, total)));
  // The action runs in this context, so roles and values must be bound here, before the scope that
  // adds the row's own variables.
  PlanContext pc(rules, *at.entity, *at.plan, codes);
  pc.bind_roles_and_values(roles, ps.values);

  Value write;
  {
    // The row's own variables; the action program sees only the plan
    // context and its own.
    EvalContext& ctx = pc.ctx();
    ScopeMark mark(ctx);
    ctx.bind_stable_ref("state", ps.state);
    ctx.bind_stable_ref("definition", prop);
    ctx.bind_stable_ref("value", value);
    write = KESVO_TRY(with_kind(ErrorKind::Invalid, evaluate_member(ctx, *at.row, "write")));
  }
  // A missing or non-string "action" reads as an empty name and is passed to run_action as it is.
  const std::string_view action = write["action"].string_or_empty();
  ActionOutcome outcome = KESVO_TRY(run_action(pc, action, write["args"], total));
  // A refused command is a failure the driver reports, never an empty write.
  if (outcome.refused) return fail(ErrorKind::Invalid, std::move(outcome.reason));
  return std::move(outcome.sends);
}

Result<Array> dp_writes(const DpSource& source, const Value& value) {
  // A trigger DP sends its configured "send" value whatever command value arrives.
  const Value& v = source.trigger ? source.send : value;
  Value raw = KESVO_TRY(with_kind(ErrorKind::Value, encode_dp(source.role, v)));
  Array out;
  // The write is always exactly one record, keyed by the role's code.
  out.push_back(send_record(Value(source.role.code), std::move(raw)));
  return out;
}

}  // namespace

Result<Array> plan_writes(const Binding& binding, std::span<const Plan> plans, const Value& value, const Value& codes,
                          const Value& rules, const Value& prop) {
  if (const auto* layout = std::get_if<LayoutSource>(&binding.source)) {
    return layout_writes(binding, *layout, plans, value, codes, rules, prop);
  }
  if (const auto* dp = std::get_if<DpSource>(&binding.source)) return dp_writes(*dp, value);
  return fail(ErrorKind::Invalid, "no write path");
}

}  // namespace kesvo
