#include "assembly/assemble.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/unicode_case.h"
#include "core/utf8.h"
#include "data/merge.h"
#include "entity/held_variables.h"
#include "entity/plan_context.h"
#include "expr/builtins.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// The numbered names of a base tried so far: the next number to try. Names
// in use only get added during one assembly, so a search for a base can go
// on where the last one stopped instead of retrying every number from 2
// (many entities with one name would otherwise cost a square of them).
using NextNumbers = std::unordered_map<std::string, uint64_t>;

// The name rule of unique_name, with `taken` deciding which names are in use
// besides "available".
template <class Taken>
std::string unique_name_among(std::string_view text, Taken&& taken, NextNumbers* next = nullptr) {
  std::string lower;
  append_lower_utf8(text, lower);
  std::string base;
  base.reserve(lower.size());
  for (size_t i = 0; i < lower.size();) {
    const uint32_t cp = utf8_next(lower, i);
    const bool keep = (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9');
    base += keep ? static_cast<char>(cp) : '_';
  }
  if (base.empty()) base = "prop";
  auto in_use = [&](std::string_view name) { return name == "available" || taken(name); };
  if (!in_use(base)) return base;
  uint64_t* resume = next ? &next->try_emplace(base, 2).first->second : nullptr;
  for (uint64_t n = resume ? *resume : 2;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (!in_use(candidate)) {
      if (resume) *resume = n + 1;
      return candidate;
    }
  }
}

// What the walk collects besides the Assembly itself.
struct DeviceParts {
  Object props;
  Object groups;
  std::optional<Value> kind;  // set by the first composite entity
  Value device_class;
  NextNumbers next_prop;   // for property names
  NextNumbers next_group;  // for group names
  // What the properties hold so far; the descriptor is one value, bounded
  // like one.
  uint64_t nodes = 0;
  uint64_t bytes = 0;
};

Value available_descriptor() {
  Object o;
  o.reserve(2);
  o.append_new("type", Value("binary"));
  o.append_new("role", Value("available"));
  return Value(std::move(o));
}

// Assembles the properties, cover slot and group of one exposed entity.
Result<void, std::string> assemble_entity(const Value& rules, const Value& entity, const Plan& plan, uint64_t index,
                                          const Value& status, bool allow_hazardous, Assembly& out,
                                          DeviceParts& parts) {
  PlanContext pc(rules, entity, plan, status);
  pc.bind_roles_and_values();
  EvalContext& ctx = pc.ctx();
  ctx.bind_stable("allow_hazardous", Value(allow_hazardous));
  const bool hazard = truthy(KESVO_TRY(evaluate(ctx, resolve_use(rules, entity["hazard"]))));
  ctx.bind_stable("hazard", Value(hazard));

  Value common = KESVO_TRY(evaluate_object(ctx, rules, rules["layout_common"]));
  std::string prefix;
  std::optional<std::string> group;
  if (truthy(resolve_use(rules, entity["composite"]))) {
    const Value& kind = resolve_use(rules, entity["kind"]);
    Value k = kind.is_string() ? kind : Value(plan.platform);
    const Value& device_class = plan.identity["device_class"];
    if (!parts.kind) {
      parts.kind = std::move(k);
      parts.device_class = device_class;
    } else {
      // A group name is new among the groups too: composite entities that
      // share a plan key (several made from one category entry) each get a
      // group of their own instead of overwriting one group's kind and
      // class and sharing one cover group.
      group = unique_name_among(
          plan.key, [&](std::string_view name) { return parts.props.contains(name) || parts.groups.contains(name); },
          &parts.next_group);
      Object g;
      g.reserve(2);
      g.append_new("kind", std::move(k));
      if (truthy(device_class)) g.append_new("class", device_class);
      parts.groups.append_new(*group, Value(std::move(g)));
      common.as_object().set("group", Value(*group));
      prefix = *group + "_";
    }
  }

  if (resolve_use(rules, entity["cover"]).is_object()) out.covers.push_back(CoverSlot{index, prefix, group, hazard});

  const Value& layout = resolve_use(rules, entity["layout"]);
  if (!layout.is_array()) return {};
  const Value src(plan.depends_on.empty() ? plan.key : plan.depends_on.front());
  const Array& rows = layout.as_array();
  for (size_t j = 0; j < rows.size(); ++j) {
    const Value& row = resolve_use(rules, rows[j]);
    if (const Value* when = row.find("when")) {
      if (!truthy(KESVO_TRY(evaluate(ctx, *when)))) continue;
    }
    std::string name = text_of(ctx, KESVO_TRY(evaluate_member(ctx, row, "name")));
    const Value& grouped = row["grouped"];
    if (!(grouped.is_bool() && !grouped.as_bool())) name.insert(0, prefix);
    std::string prop = unique_name_among(
        name, [&](std::string_view n) { return parts.props.contains(n); }, &parts.next_prop);

    Value d = KESVO_TRY(evaluate_object(ctx, rules, row["definition"]));
    merge_deep(d, common);
    d.as_object().set("src", src);
    ++parts.nodes;
    parts.bytes += prop.size();
    count_value(d, kMaxValueNodes, parts.nodes, parts.bytes);
    if (parts.nodes > kMaxValueNodes || parts.bytes > kAllocByteBudget) return fail_msg(std::string(expr::kAllocLimit));

    bool writable = false;
    if (!row["write"].is_null()) {
      const Value* w = row.find("writable");
      writable = w ? truthy(KESVO_TRY(evaluate(ctx, *w))) : true;
    }

    parts.props.append_new(prop, std::move(d));
    out.bindings.append_new(std::move(prop), Binding{LayoutSource{index, j}, writable, DeltaSlot{}});
  }
  return {};
}

void set_when_truthy(Object& o, std::string_view key, const Value& v) {
  if (truthy(v)) o.append_new(std::string(key), v);
}

Value device_descriptor(const Value& device, const Value& device_info, DeviceParts&& parts) {
  Object props;
  props.reserve(parts.props.size() + 1);
  props.append_new("available", available_descriptor());
  for (Member& m : parts.props) props.append_new(std::move(m.key), std::move(m.value));

  const Value& id = device["id"];
  Object identifiers;
  identifiers.reserve(2);
  identifiers.append_new("kesvo_id", id);
  set_when_truthy(identifiers, "kesvo_product_id", device["product_id"]);

  Object d;
  d.reserve(11);
  d.append_new("il", Value(0));
  d.append_new("id", id);
  d.append_new("source", Value("kesvo"));
  d.append_new("props", Value(std::move(props)));
  d.append_new("identifiers", Value(std::move(identifiers)));
  if (parts.kind) set_when_truthy(d, "kind", *parts.kind);
  if (parts.kind) set_when_truthy(d, "class", parts.device_class);
  set_when_truthy(d, "label", device["name"]);
  set_when_truthy(d, "vendor", device_info["manufacturer"]);
  set_when_truthy(d, "model", device_info["model"]);
  if (!parts.groups.empty()) d.append_new("groups", Value(std::move(parts.groups)));
  return Value(std::move(d));
}

}  // namespace

std::string unique_name(std::string_view text, const Object& props) {
  return unique_name_among(text, [&](std::string_view name) { return props.contains(name); });
}

ExprResult evaluate_object(EvalContext& ctx, const Value& rules, const Value& value) {
  const Value& members = resolve_use(rules, value);
  Object out;
  if (!members.is_object()) return Value(std::move(out));
  out.reserve(members.as_object().size());
  for (const Member& m : members.as_object()) {
    Value v = KESVO_TRY(evaluate(ctx, m.value));
    if (!v.is_null()) out.append_new(m.key, std::move(v));
  }
  return Value(std::move(out));
}

Result<Assembly, std::string> assemble(const Value& device, std::span<const Plan> plans, const Value& device_info,
                                       bool allow_hazardous, const Value& rules) {
  Assembly out;
  DeviceParts parts;
  const Value& status = device["status"];
  for (size_t i = 0; i < plans.size(); ++i) {
    const Plan& plan = plans[i];
    const Value* entity = plan_entity(rules, plan);
    if (!entity) continue;
    const Value& expose = resolve_use(rules, (*entity)["expose"]);
    if (expose.is_bool() && !expose.as_bool()) {
      out.unsupported.push_back(plan.platform + ":" + plan.key);
      continue;
    }
    KESVO_CHECK(assemble_entity(rules, *entity, plan, i, status, allow_hazardous, out, parts));
  }
  out.descriptor = device_descriptor(device, device_info, std::move(parts));
  return out;
}

}  // namespace kesvo
