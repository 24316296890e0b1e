/*
 * Computes the state of one plan's entity from its role values and codes, and memoizes that
 * computation. `StateCache::get` returns a cached `PlanState` for a plan index and total, calling
 * `compute_plan_state` only on a miss.
 */
#include "access/plan_state.h"

#include <bit>
#include <functional>

#include "entity/entity_state.h"
#include "entity/plan_context.h"

namespace kesvo {

std::vector<Value> role_descriptions(std::span<const Plan> plans) {
  std::vector<Value> out;
  out.reserve(plans.size());
  for (const Plan& plan : plans) out.push_back(plan_role_descriptions(plan));
  return out;
}

Result<PlanState, std::string> compute_plan_state(const Value& rules, const Value& entity, const Plan& plan,
                                                  const Value& roles, const Value& codes, double total) {
  PlanState out;
  // Only a pointer to `roles` is stored, so the caller's `roles` must outlive the returned
  // `PlanState`.
  out.roles = &roles;
  out.values = plan_role_values(plan, codes);
  PlanContext pc(rules, entity, plan, codes);
  pc.bind_roles_and_values(roles, out.values);
  out.state = KESVO_TRY(entity_state(rules, entity, pc.ctx(), total));
  return out;
}

size_t StateCache::KeyHash::operator()(const Key& k) const {
  const size_t a = std::hash<uint64_t>()(k.plan);
  const size_t b = std::hash<uint64_t>()(k.total_bits);
  return a ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
}

Result<const PlanState*, std::string> StateCache::get(uint64_t plan_index, const Value& rules, const Value& entity,
                                                      const Plan& plan, const Value& roles, const Value& codes,
                                                      double total) {
  // The total is keyed by its exact bits, so 0.0 and -0.0 give two separate entries. The key holds
  // neither rules nor codes, so a hit returns the state computed from whatever was passed on the
  // first call.
  const Key key{plan_index, std::bit_cast<uint64_t>(total)};
  auto it = entries_.find(key);
  if (it != entries_.end()) return &it->second;
  // This counter counts misses only, which is the number of times a state was actually computed.
  ++computations_;
  PlanState state = KESVO_TRY(compute_plan_state(rules, entity, plan, roles, codes, total));
  return &entries_.emplace(key, std::move(state)).first->second;
}

}  // namespace kesvo
