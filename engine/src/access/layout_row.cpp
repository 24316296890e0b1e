/*
 * Resolves a layout source to its plan, its entity definition and one layout row. Both the
 * entity's "layout" and the chosen row pass through `resolve_use`, so references are followed
 * before the row is returned.
 */
#include "access/layout_row.h"

#include "entity/plan_context.h"
#include "expr/eval.h"

namespace kesvo {

Result<LayoutRow, std::string> locate_layout_row(const LayoutSource& source, std::span<const Plan> plans,
                                                 const Value& rules) {
  if (source.plan >= plans.size()) return fail_msg("binding refers to a missing plan");
  const Plan& plan = plans[static_cast<size_t>(source.plan)];
  const Value* entity = plan_entity(rules, plan);
  if (!entity) return fail_msg("binding refers to an unknown entity");
  const Value& layout = resolve_use(rules, (*entity)["layout"]);
  const Value* row = &Value::null_value();
  // A missing layout, a non-array layout or an out-of-range row gives the shared null row instead
  // of a failure. Only a bad plan index or an unknown entity fails.
  if (layout.is_array() && source.row < layout.as_array().size()) {
    row = &resolve_use(rules, layout.as_array()[static_cast<size_t>(source.row)]);
  }
  return LayoutRow{&plan, entity, row};
}

}  // namespace kesvo
