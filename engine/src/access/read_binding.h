// Reading a property from its binding: whether the binding is read from the
// device at all, and the property's value computed from the DP codes.
//
//   StateCache cache;                       // one per driver step
//   for (each binding b of a property p that concerns the report)
//     if (binding_readable(b, plans, rules))
//       Value v = KESVO_TRY(evaluate_binding(b, plans, roles, codes, rules, props[p], cache));
#pragma once

#include <span>
#include <string>

#include "access/plan_state.h"
#include "assembly/binding.h"
#include "core/result.h"
#include "json/json.h"
#include "plan/plan.h"

namespace kesvo {

// A "dp" source is readable unless it is a trigger; a "layout" source when
// its plan and entity exist and its row has a "read" member that is not
// null; "machine" and "motion" sources never (machines and covers set
// their values themselves).
bool binding_readable(const Binding& binding, std::span<const Plan> plans, const Value& rules);

// The value of a property from `codes` (DP code -> decoded value), through
// fit_value against the property descriptor `prop`.
//
// A layout row's "read" is evaluated in the plan context over the codes
// with "roles", "values", "state" (the entity state with the binding's
// running total) and "definition" (the property descriptor). Those come
// from `cache`, except for rows with "assume" (role name -> value taken for
// that role's DP while the row is read), which compute them from a copy of
// the codes. A "dp" source reads its DP: as text for a "text" property
// (non-strings as compact JSON), as an option for a "select" property (null
// when the decoded value is not one of the options), decoded otherwise.
// "machine" and "motion" sources read null.
//
// `roles` holds the role descriptions of each plan (role_descriptions,
// access/plan_state.h), kept alive while the cache is used; a plan past its
// end has its descriptions made for the one read.
//
// Fails with "binding refers to a missing plan", "binding refers to an
// unknown entity" or an evaluation message.
Result<Value, std::string> evaluate_binding(const Binding& binding, std::span<const Plan> plans,
                                            std::span<const Value> roles, const Value& codes, const Value& rules,
                                            const Value& prop, StateCache& cache);

// A value fitted to its property descriptor: for a "select" property a
// value that is not one of the "options" becomes null; for a "binary"
// property the numbers 0 and 1 become false and true and other numbers
// null; numbers that are not finite become null and whole numbers below
// 9.22e18 in magnitude integers. Everything else is returned unchanged.
Value fit_value(Value value, const Value& prop);

}  // namespace kesvo
