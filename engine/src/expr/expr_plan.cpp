// Decoding operations into their operands, and the plans of a document.
#include "expr/expr_plan.h"

#include "core/platform.h"
#include "expr/builtins.h"

namespace kesvo {

namespace expr {

// Returns the "op" member only when `expr` is an object and that member is a string; any other
// value is a literal and gives nullptr.
const Value* operation_name(const Value& expr) {
  if (!expr.is_object()) return nullptr;
  const Value* name = key_member(expr.as_object(), "op");
  return name && name->is_string() ? name : nullptr;
}

}  // namespace expr

namespace {
KESVO_THREAD_LOCAL const ExprPlans* thread_plans = nullptr;

// Deeper levels are left to decoding at evaluation.
constexpr unsigned kMaxPlanLevel = 256;
}  // namespace

const ExprPlans* set_expr_plans(const ExprPlans* plans) {
  // Returning the previous plans lets ExprPlanScope put the outer plans back on exit, so scopes
  // nest.
  const ExprPlans* previous = thread_plans;
  thread_plans = plans;
  return previous;
}

const ExprPlans* expr_plans() { return thread_plans; }

ExprPlans::ExprPlans(const Value& root) {
  add(root, 0);
  if (nodes_.empty()) return;
  // The table is the smallest power of two of at least 16 slots and at least twice the node count,
  // keeping it at most half full; 20 operations give 64 slots, and the mask replaces a modulo.
  size_t slots = 16;
  while (slots < nodes_.size() * 2) slots <<= 1;
  slots_.assign(slots, 0);
  const size_t mask = slots - 1;
  for (size_t i = 0; i < keys_.size(); ++i) {
    // Linear probing: each stored entry is the node index plus one, so 0 can mark an empty slot.
    size_t s = slot_of(keys_[i]) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
}

void ExprPlans::add(const Value& v, unsigned level) {
  // Deeper operations go unplanned; find returns nullptr for them and the evaluator decodes them
  // from the JSON.
  if (level >= kMaxPlanLevel) return;
  if (v.is_array()) {
    for (const Value& e : v.as_array()) add(e, level + 1);
    return;
  }
  if (!v.is_object()) return;
  if (const Value* name = expr::operation_name(v)) {
    keys_.push_back(&v);
    nodes_.push_back(expr::decode_operands(v.as_object(), name->as_string()));
  }
  // Members are walked even when the object itself is an operation, so operations nested in its
  // operands are planned too.
  for (const Member& m : v.as_object()) add(m.value, level + 1);
}

}  // namespace kesvo
