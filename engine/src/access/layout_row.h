// Locating the layout row a "layout" source names: row j of the "layout"
// array of the entity of plans[i].
#pragma once

#include <span>
#include <string>

#include "assembly/source.h"
#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

struct LayoutRow {
  const Plan* plan;
  const Value* entity;  // rules["entities"][plan platform]
  const Value* row;     // the row after resolve_use; the shared null when the layout has no such row
};

// Fails with "binding refers to a missing plan" when the plan index is out
// of range and "binding refers to an unknown entity" when the plan's
// platform has no entity definition.
Result<LayoutRow, std::string> locate_layout_row(const LayoutSource& source, std::span<const Plan> plans,
                                                 const Value& rules);

}  // namespace kesvo
