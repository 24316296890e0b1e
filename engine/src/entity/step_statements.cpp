/*
 * Runs the statements of variant programs and turns what they leave in the working variables into
 * a Plan. SpecRun::run passes each statement to spec_statement, which dispatches on the first of
 * "role", "require", "set" and "assert" that the statement has. A role binding records the role in
 * the SpecRun's role map and in the held "roles" variable, and "set" writes into the held
 * "identity", "config" or "plan". bind_working binds these variables before a run, and build_plan
 * takes them back out afterwards, leaving the role map empty.
 */
#include "entity/step_statements.h"

#include "data/role_binding.h"
#include "expr/eval.h"
#include "json/json_writer.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// The variables a "set" statement may assign into.
constexpr std::string_view kAssignable[] = {"identity", "config", "plan"};

// The "codes" rule: a string is one code, an array gives its elements with
// every non-string replaced by "", anything else nothing.
std::vector<std::string> codes_of(const Value& v) {
  std::vector<std::string> out;
  if (v.is_string()) {
    out.emplace_back(v.as_string());
  } else if (v.is_array()) {
    out.reserve(v.as_array().size());
    // string_or_empty keeps one entry per array element, so positions match the array: ["a", 3]
    // gives {"a", ""}.
    for (const Value& item : v.as_array()) out.emplace_back(item.string_or_empty());
  }
  return out;
}

// Tells a tracer what a role binding found: the DP it bound, or why each
// code was passed over.
void note_role(EvalContext& ctx, const Value& device, const Value& statement, const Value& name,
               const std::vector<std::string>& codes, const std::vector<std::string>& types,
               const std::optional<Role>& found, bool required) {
  std::string what = "role " + to_json(name);
  if (found) {
    what += " bound to DP " + found->code;
  } else {
    what += ": no DP fits";
    for (const std::string& code : codes) {
      // A code is looked up among the device's status_range entries first and then among its
      // function entries, so a code in both reports its status_range type.
      const Value* dp = device["status_range"].find(code);
      if (!dp) dp = device["function"].find(code);
      what += "; " + code + (dp ? " has type " + to_json((*dp)["type"]) : std::string(" is not in the device"));
    }
    Array wanted;
    for (const std::string& t : types) wanted.push_back(Value(t));
    what += "; types wanted " + to_json(Value(std::move(wanted)));
    what += required ? "; required: the variant does not match" : "; not required";
  }
  ctx.tracer->note(statement, what);
}

FlowResult bind_role(SpecRun& run, EvalContext& ctx, const Value& statement) {
  // All five members are evaluated before any lookup, so an error in any of them fails the
  // statement even when the role is optional. A missing member evaluates as null.
  const Value name_v = KESVO_TRY(evaluate_member(ctx, statement, "role"));
  const Value codes_v = KESVO_TRY(evaluate_member(ctx, statement, "codes"));
  const Value prefer_v = KESVO_TRY(evaluate_member(ctx, statement, "prefer"));
  const Value types_v = KESVO_TRY(evaluate_member(ctx, statement, "types"));
  const Value required_v = KESVO_TRY(evaluate_member(ctx, statement, "required"));
  const std::vector<std::string> codes = codes_of(codes_v);
  // The "types" member follows the same string-or-array rule as "codes".
  const std::vector<std::string> types = codes_of(types_v);
  // Any "prefer" other than the text "function" keeps the default preference.
  const bool prefer_function = prefer_v.is_string() && prefer_v.as_string() == "function";

  std::optional<Role> found = KESVO_TRY(resolve_role_any(run.device, codes, types, prefer_function));
  // The tracer is told before the outcome is decided, so a missed role is reported whether it
  // stops the variant or not.
  if (ctx.tracer) [[unlikely]] note_role(ctx, run.device, statement, name_v, codes, types, found, truthy(required_v));
  if (!found) {
    // A missing required role stops the program, so the variant does not match. A missing optional
    // role lets the program go on with nothing bound.
    return truthy(required_v) ? ProgramFlow::Stop : ProgramFlow::Continue;
  }
  // A non-string role name records the role under the empty name.
  const std::string name(name_v.string_or_empty());
  Value record = role_to_json(*found);
  // The role's current status value and its JSON record become the variables "value" and "role"
  // for the statements that follow. The held "roles" object gets the record only when that
  // variable is writable.
  ctx.assign("value", run.device["status"][found->code]);
  if (Value* roles = run.held.writable(ctx, "roles")) roles->member(name) = record;
  ctx.assign("role", std::move(record));
  // found is moved only here because record was built from it above.
  run.record_role(name, std::move(*found));
  return ProgramFlow::Continue;
}

std::string assign_only_message(std::string_view target) {
  // For target "x" this yields: a variant can assign only ["identity", "config", "plan"], not x
  std::string msg = "a variant can assign only [";
  for (size_t i = 0; i < std::size(kAssignable); ++i) {
    if (i) msg += ", ";
    msg += '"';
    msg += kAssignable[i];
    msg += '"';
  }
  msg += "], not ";
  msg += target;
  return msg;
}

FlowResult set_statement(SpecRun& run, EvalContext& ctx, const Value& statement, const Value& path) {
  const std::vector<std::string_view> segments = path_segments(path);
  // Only the first segment chooses the variable. An empty path gives an empty target, which
  // matches no allowed name, so it fails with the same message.
  const std::string_view target = segments.empty() ? std::string_view() : segments[0];
  bool allowed = false;
  for (std::string_view name : kAssignable) allowed = allowed || name == target;
  if (!allowed) return fail_msg(assign_only_message(target));

  // With a "merge" member, "value" is not read. Each member of the merge object is set into the
  // object at the path, e.g. {"a":1,"b":2} merged with {"b":3} gives {"a":1,"b":3}.
  if (const Value* merge = statement.find("merge")) {
    Value m = KESVO_TRY(evaluate(ctx, *merge));
    // The merge value is evaluated before the target variable is fetched, so a failing merge
    // expression touches no variable.
    Value* var = run.held.writable(ctx, target);
    if (!var) return fail_msg("unknown assignment target " + std::string(target));
    // The value at the path becomes an object when it is not one; a merge
    // value that is not an object sets nothing.
    Value& dest = walk_path(*var, segments.data() + 1, segments.size() - 1);
    if (!dest.is_object()) dest = Value::object();
    if (m.is_object()) {
      Object& d = dest.as_object();
      for (Member& mem : m.as_object()) d.set(std::move(mem.key), std::move(mem.value));
    }
    return ProgramFlow::Continue;
  }
  // Without "merge", the evaluated "value" replaces whatever is at the path.
  Value v = KESVO_TRY(evaluate_member(ctx, statement, "value"));
  Value* var = run.held.writable(ctx, target);
  if (!var) return fail_msg("unknown assignment target " + std::string(target));
  walk_path(*var, segments.data() + 1, segments.size() - 1) = std::move(v);
  return ProgramFlow::Continue;
}

}  // namespace

void SpecRun::record_role(const std::string& name, Role role) {
  // A linear search keeps binding order: a role bound again keeps the position of its first
  // binding.
  for (NamedRole& r : roles) {
    if (r.name == name) {
      r.role = std::move(role);
      return;
    }
  }
  roles.push_back(NamedRole{name, std::move(role)});
}

void SpecRun::bind_working(EvalContext& ctx, Value identity, Value roles_v, Value values) {
  held.bind(ctx, "identity", std::move(identity));
  held.bind(ctx, "config", Value::object());
  held.bind(ctx, "roles", std::move(roles_v));
  // "values" is bound directly in the context and not as a held variable, so build_plan does not
  // take it back. "config" and "plan" start as empty objects.
  ctx.bind_stable("values", std::move(values));
  held.bind(ctx, "plan", Value::object());
}

FlowResult SpecRun::run(EvalContext& ctx, const Value& program) {
  return run_program(ctx, program, [this](EvalContext& c, const Value& statement) -> FlowResult {
    return spec_statement(*this, c, statement);
  });
}

Plan SpecRun::build_plan(EvalContext& ctx, std::string platform, std::string key, const Value* definition) {
  Plan plan;
  plan.platform = std::move(platform);
  plan.key = std::move(key);
  plan.identity = held.take(ctx, "identity");
  plan.config = held.take(ctx, "config");
  const Value plan_v = held.take(ctx, "plan");

  // Roles: the names of "role_order" first, then the others in binding order.
  plan.roles.reserve(roles.size());
  // taken marks roles already placed, so each role appears once and role_order names that no role
  // has are skipped. For example, roles bound as b, a, c with role_order ["a", "x"] give a, b, c.
  std::vector<bool> taken(roles.size(), false);
  if (definition) {
    for (const std::string& name : string_list(resolve_use(rules, (*definition)["role_order"]))) {
      for (size_t i = 0; i < roles.size(); ++i) {
        if (!taken[i] && roles[i].name == name) {
          plan.roles.push_back(std::move(roles[i]));
          taken[i] = true;
          break;
        }
      }
    }
  }
  for (size_t i = 0; i < roles.size(); ++i) {
    if (!taken[i]) plan.roles.push_back(std::move(roles[i]));
  }
  // The moved-from entries are dropped, so the role map is empty after the plan is built.
  roles.clear();

  plan.depends_on = string_list(plan_v["depends_on"]);
  // When "plan" gives no depends_on, each role's DP code is listed once in role order: roles on
  // codes 1, 2 and 1 give [1, 2].
  if (plan.depends_on.empty()) {
    for (const NamedRole& r : plan.roles) {
      bool seen = false;
      for (const std::string& c : plan.depends_on) seen = seen || c == r.role.code;
      if (!seen) plan.depends_on.push_back(r.role.code);
    }
  }
  // Either source being truthy suffices. The definition's value goes through resolve_use first.
  plan.update_all = truthy(plan_v["update_all"]) ||
                    (definition && truthy(resolve_use(rules, (*definition)["update_all"])));
  // A missing slot_kind, or any text other than "event" and "delta", leaves the Plan's default.
  const std::string_view slot = plan_v["slot_kind"].string_or_empty();
  if (slot == "event") {
    plan.slot_kind = SlotKind::Event;
  } else if (slot == "delta") {
    plan.slot_kind = SlotKind::Delta;
  }
  return plan;
}

FlowResult spec_statement(SpecRun& run, EvalContext& ctx, const Value& statement) {
  // The checks run in this order, so a statement holding both "role" and "set" is handled as a
  // role binding.
  if (statement.find("role")) return bind_role(run, ctx, statement);
  if (const Value* cond = statement.find("require")) {
    const Value v = KESVO_TRY(evaluate(ctx, *cond));
    if (ctx.tracer && !truthy(v)) [[unlikely]] ctx.tracer->note(statement, "require is false: the variant does not match");
    // A false require stops the variant quietly, while a false assert below fails the run with its
    // evaluated "error" member as the message text.
    return truthy(v) ? ProgramFlow::Continue : ProgramFlow::Stop;
  }
  if (const Value* path = statement.find("set")) return set_statement(run, ctx, statement, *path);
  if (const Value* cond = statement.find("assert")) {
    const Value v = KESVO_TRY(evaluate(ctx, *cond));
    if (truthy(v)) return ProgramFlow::Continue;
    Value error = KESVO_TRY(evaluate_member(ctx, statement, "error"));
    return fail_msg(text_of(ctx, std::move(error)));
  }
  // A statement with none of the four members fails, with its own JSON in the message.
  return fail_msg("unknown spec statement " + to_json(statement));
}

}  // namespace kesvo
