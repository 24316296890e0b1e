/*
 * Reads a property's value from the DP codes through its binding. A layout binding locates its
 * row, obtains the plan state either from the step's StateCache or, when the row has "assume" or
 * the plan has no shared role descriptions, by a fresh computation over the codes it sees, then
 * evaluates the row's "read". A dp binding decodes its DP directly. Both paths end in fit_value,
 * which also fits values for callers outside this file.
 */
#include "access/read_binding.h"

#include <cmath>
#include <optional>

#include "access/layout_row.h"
#include "data/dp_codec.h"
#include "entity/plan_context.h"
#include "json/json_writer.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// Options are compared with strict_equal, so 1 and "1" do not match; a non-array "options" matches
// nothing.
bool is_option(const Value& value, const Value& options) {
  if (!options.is_array()) return false;
  for (const Value& option : options.as_array()) {
    if (strict_equal(option, value)) return true;
  }
  return false;
}

// The codes as a layout row with "assume" sees them: a copy in which the DP
// of every assumed role holds the assumed value. Nothing when the row
// assumes nothing about the plan's roles.
std::optional<Value> assumed_codes(const Value& row, const Plan& plan, const Value& codes) {
  const Value& assume = row["assume"];
  if (!assume.is_object()) return std::nullopt;
  std::optional<Value> copy;
  for (const Member& m : assume.as_object()) {
    const Role* role = plan.find_role(m.key);
    if (!role) continue;
    // The copy is made only at the first assumed name that is a role of the plan; an "assume"
    // naming no such role yields nothing, and the read goes through the cache. Non-object codes
    // start the copy empty.
    if (!copy) copy.emplace(codes.is_object() ? codes : Value::object());
    // The assumed value goes under the role's DP code, replacing whatever the device reported
    // there.
    copy->as_object().set(role->code, m.value);
  }
  return copy;
}

// Evaluates the row's "read" in the plan context over `codes`.
Result<Value, std::string> read_row(const Value& rules, const LayoutRow& at, const Value& codes,
                                    const PlanState& ps, const Value& prop) {
  PlanContext pc(rules, *at.entity, *at.plan, codes);
  pc.bind_roles_and_values(*ps.roles, ps.values);
  EvalContext& ctx = pc.ctx();
  ctx.bind_stable_ref("state", ps.state);
  ctx.bind_stable_ref("definition", prop);
  return evaluate_member(ctx, *at.row, "read");
}

Result<Value, std::string> evaluate_layout(const Binding& binding, const LayoutSource& source,
                                           std::span<const Plan> plans, std::span<const Value> roles,
                                           const Value& codes, const Value& rules, const Value& prop,
                                           StateCache& cache) {
  const LayoutRow at = KESVO_TRY(locate_layout_row(source, plans, rules));
  // Descriptions made here live only for this read: their state is not
  // cached.
  Value own_roles;
  // Descriptions are shared only when `roles` has an entry at the plan index; with three entries,
  // plan 5 makes its own.
  const bool shared_roles = source.plan < roles.size();
  if (!shared_roles) own_roles = plan_role_descriptions(*at.plan);
  const Value& plan_roles = shared_roles ? roles[source.plan] : own_roles;
  Value read;
  std::optional<Value> assumed = assumed_codes(*at.row, *at.plan, codes);
  // The cache key holds only the plan index and the total, so a state computed over assumed codes,
  // or over descriptions that die with this call, must not be stored in it.
  if (assumed || !shared_roles) {
    const Value& seen = assumed ? *assumed : codes;
    const PlanState ps =
        KESVO_TRY(compute_plan_state(rules, *at.entity, *at.plan, plan_roles, seen, binding.slot.total));
    read = KESVO_TRY(read_row(rules, at, seen, ps, prop));
  } else {
    const PlanState* ps =
        KESVO_TRY(cache.get(source.plan, rules, *at.entity, *at.plan, plan_roles, codes, binding.slot.total));
    read = KESVO_TRY(read_row(rules, at, codes, *ps, prop));
  }
  return fit_value(std::move(read), prop);
}

Value evaluate_dp(const DpSource& source, const Value& codes, const Value& prop) {
  const std::string_view type = prop["type"].string_or_empty();
  if (type == "text") {
    // Strings and null pass to fit_value as they are; any other decoded value is written out as
    // compact JSON text.
    const Value& raw = codes[source.role.code];
    if (raw.is_null() || raw.is_string()) return fit_value(raw, prop);
    return fit_value(Value(to_json(raw)), prop);
  }
  Value decoded = decode_dp(source.role, codes);
  if (type == "select" && !is_option(decoded, prop["options"])) return Value();
  return fit_value(std::move(decoded), prop);
}

}  // namespace

bool binding_readable(const Binding& binding, std::span<const Plan> plans, const Value& rules) {
  if (const auto* dp = std::get_if<DpSource>(&binding.source)) return !dp->trigger;
  if (const auto* layout = std::get_if<LayoutSource>(&binding.source)) {
    Result<LayoutRow, std::string> at = locate_layout_row(*layout, plans, rules);
    // A failed locate makes the binding unreadable instead of an error, as does a row whose "read"
    // is missing or null.
    return at.ok() && !(*at.value().row)["read"].is_null();
  }
  return false;
}

Result<Value, std::string> evaluate_binding(const Binding& binding, std::span<const Plan> plans,
                                            std::span<const Value> roles, const Value& codes, const Value& rules,
                                            const Value& prop, StateCache& cache) {
  if (const auto* layout = std::get_if<LayoutSource>(&binding.source)) {
    return evaluate_layout(binding, *layout, plans, roles, codes, rules, prop, cache);
  }
  if (const auto* dp = std::get_if<DpSource>(&binding.source)) return evaluate_dp(*dp, codes, prop);
  return Value();
}

Value fit_value(Value value, const Value& prop) {
  const std::string_view type = prop["type"].string_or_empty();
  // Null is kept for a select; any other value outside the options becomes null before the number
  // handling, so such a number never reaches the binary or integer steps.
  if (type == "select" && !value.is_null() && !is_option(value, prop["options"])) return Value();
  if (!value.is_number()) return value;
  const double d = value.number_as_double();
  // For example 0 gives false, 1 gives true, and 0.5 or 2 give null.
  if (type == "binary") {
    if (d == 0) return Value(false);
    if (d == 1) return Value(true);
    return Value();
  }
  // Integers that are already exact stay as they are; number_value would
  // round those beyond 2^53 through a double.
  if (value.is_integer() && std::fabs(d) < 9.22e18) return value;
  return number_value(d);
}

}  // namespace kesvo
