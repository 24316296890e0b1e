// What the layout rows of one plan read besides the DP codes: the entity
// state, the role descriptions and the role values, and the per-step cache
// that computes them once per plan and running total.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

struct PlanState {
  Value state;                  // entity_state of the plan's entity
  const Value* roles = nullptr;  // role name -> describe_role, in role order (the caller's)
  Value values;                 // role name -> the role's value decoded from the codes
};

// The role descriptions of each plan (plan_role_descriptions), in plan
// order. They depend on the plan alone: a driver makes them once when it is
// built.
std::vector<Value> role_descriptions(std::span<const Plan> plans);

// Computes the state from `codes` (DP code -> decoded value) and `roles`
// (plan_role_descriptions of `plan`, kept alive and unchanged by the caller
// while the state is used): the values first, then the entity state in a
// plan context that binds roles and values, with "total" bound to `total`.
// Fails with the entity state's evaluation message.
Result<PlanState, std::string> compute_plan_state(const Value& rules, const Value& entity, const Plan& plan,
                                                  const Value& roles, const Value& codes, double total);

// The plan states of one driver step, keyed by the plan's index and the bit
// pattern of the binding's running total: every layout row of a plan with
// the same total shares one computation. The codes must not change while a
// cache is in use; the driver makes one cache per step and drops it after.
class StateCache {
 public:
  // The state of plans[plan_index] (which is `plan`, whose role
  // descriptions are `roles`) for `total`, computed from `codes` when
  // missing. A failed computation is not kept. The pointer stays valid
  // while the cache and `roles` live.
  Result<const PlanState*, std::string> get(uint64_t plan_index, const Value& rules, const Value& entity,
                                            const Plan& plan, const Value& roles, const Value& codes, double total);

  // How many plan states the cache has computed (failed attempts included).
  size_t computations() const { return computations_; }

 private:
  struct Key {
    uint64_t plan;
    uint64_t total_bits;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };

  std::unordered_map<Key, PlanState, KeyHash> entries_;
  size_t computations_ = 0;
};

}  // namespace kesvo
