/*
 * Decides whether a report fires an event plan, recomputing the entity state only when the plan's
 * first depends_on code is among the changed codes.
 */
#include "entity/event.h"

#include "entity/entity_state.h"
#include "entity/plan_context.h"
#include "json/value_rules.h"

namespace kesvo {

Result<std::optional<Value>, std::string> event_of(const Plan& plan, const Value& status,
                                                   std::span<const std::string> changed, const Value& rules) {
  // A plan with no codes has no primary code, so it never fires.
  if (plan.depends_on.empty()) return std::optional<Value>();
  const std::string& primary = plan.depends_on.front();
  bool triggered = false;
  for (const std::string& c : changed) triggered = triggered || c == primary;
  if (!triggered) return std::optional<Value>();

  const Value* entity = plan_entity(rules, plan);
  if (!entity) return fail_msg(unknown_entity_message(plan));
  PlanContext pc(rules, *entity, plan, status);
  // The state's expressions read the roles and values, so these are bound before entity_state
  // runs.
  pc.bind_roles_and_values();
  Value state = KESVO_TRY(entity_state(rules, *entity, pc.ctx(), 0));
  Value* ev = state.find("event");
  // A missing or falsy "event" member, such as null or false, means no event.
  if (!ev || !truthy(*ev)) return std::optional<Value>();
  return std::optional<Value>(std::move(*ev));
}

}  // namespace kesvo
