/*
 * Turns a sourced property patch into an assembly property fed by a single DP. It finds the DP's
 * description, checks the requested type against the DP's kind, works out writability, builds the
 * declaration and binds it. Each successful call appends one plan. The binding's DpSource stores
 * that plan's index, so plans must only grow between calls.
 */
#include "patches/dp_property.h"

#include <initializer_list>
#include <optional>
#include <utility>

#include "assembly/binding.h"
#include "assembly/source.h"
#include "data/role.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// Whether commands go through the binding, and whether the declaration says
// so with "rw": true.
struct Access {
  bool writable = false;
  bool rw = false;
};

// has_write is whether the DP is in "function". A trigger requires it and text is never writable.
// Other types with no rw follow has_write and also record rw. rw true requires has_write, and rw
// false or a non-bool gives read-only.
Result<Access> access_of(std::string_view type, const Value& patch, bool has_write) {
  if (type == "trigger") {
    if (!has_write) return fail(ErrorKind::Override, "dp is not writable");
    return Access{true, false};
  }
  if (type == "text") return Access{false, false};
  const Value* rw = patch.find("rw");
  if (!rw) return Access{has_write, has_write};
  if (rw->is_bool() && rw->as_bool()) {
    if (!has_write) return fail(ErrorKind::Override, "dp is not writable");
    return Access{true, true};
  }
  return Access{false, false};
}

// "min", "max" or "step" of a number property: the patch's own value, or
// the spec's raw value in engine units.
Value bound(const Value& patch, const Value& spec, const char* member, double factor) {
  // The patch's own value is taken as it is. The spec value is divided by the scale factor, so a
  // spec max of 1000 with factor 10 gives 100.
  if (const Value* own = patch.find(member)) return *own;
  return number_value(to_number(spec[member]) / factor);
}

Value declaration(std::string_view type, std::string_view code, bool rw, const Value& patch, const Value& spec) {
  Object d;
  d.append_new("type", Value(type));
  d.append_new("src", Value(code));
  if (rw) d.append_new("rw", Value(true));
  if (type == "number") {
    const double factor = spec_scale_factor(spec);
    for (const char* member : {"min", "max", "step"}) d.append_new(member, bound(patch, spec, member, factor));
    const Value* own_unit = patch.find("unit");
    const Value& unit = own_unit ? *own_unit : spec["unit"];
    if (truthy(unit)) d.append_new("unit", unit);
  } else if (type == "select") {
    const Value* own_options = patch.find("options");
    const Value& range = spec["range"];
    // Own options win only when truthy. Otherwise the spec's range is used, or [] when the range
    // is not an array.
    if (own_options && truthy(*own_options)) {
      d.append_new("options", *own_options);
    } else {
      d.append_new("options", range.is_array() ? range : Value::array());
    }
  }
  for (const char* member : {"role", "label", "class", "category", "series"}) {
    const Value* v = patch.find(member);
    if (v && !v->is_null()) d.append_new(member, *v);
  }
  return Value(std::move(d));
}

Plan dp_plan(const std::string& code) {
  Plan plan;
  plan.platform = "override";
  plan.key = code;
  plan.identity = Value::object();
  plan.depends_on.push_back(code);
  plan.config = Value::object();
  return plan;
}

}  // namespace

std::string_view natural_property_type(DpKind kind) {
  switch (kind) {
    case DpKind::Integer: return "number";
    case DpKind::Boolean: return "binary";
    case DpKind::Enum: return "select";
    default: return "text";
  }
}

Status add_dp_property(Assembly& assembly, std::vector<Plan>& plans, const std::string& name, const Value& patch,
                       const Value& device) {
  const std::string code(patch["src"].string_or_empty());
  // status_range is tried first, so a code found in both tables takes its description from
  // status_range.
  const Value* description = device["status_range"].find(code);
  if (!description) description = device["function"].find(code);
  if (!description) return fail(ErrorKind::Override, "props." + name + ".src: no dp " + code);

  const std::optional<DpKind> kind = parse_kind((*description)["type"]);
  const std::string_view natural = kind ? natural_property_type(*kind) : std::string_view("text");
  const Value* own_type = patch.find("type");
  // A "type" that is not a string reads as "", which fits no DP.
  const std::string_view type = own_type ? own_type->string_or_empty() : natural;
  // Allowed types are the DP's natural type, "text" or "trigger". An Integer DP accepts number,
  // text or trigger, but not select.
  if (type != natural && type != "text" && type != "trigger") {
    return fail(ErrorKind::Override, "property type does not fit dp");
  }
  const Access access = KESVO_TRY(access_of(type, patch, device["function"].find(code) != nullptr));
  // This runs after access_of, so a writability failure is reported before an unparseable kind.
  if (!kind) return fail(ErrorKind::Override, "invalid dp kind");

  Value spec = parse_embedded_json((*description)["values"]);
  Value decl = declaration(type, code, access.rw, patch, spec);
  // Read before push_back, so it is the index of the plan pushed below.
  const uint64_t plan_index = plans.size();
  DpSource source{plan_index, Role{code, *kind, std::move(spec), Value()}, type == "trigger", patch["send"]};
  plans.push_back(dp_plan(code));
  assembly.descriptor.member("props").member(name) = std::move(decl);
  assembly.bindings.set(name, Binding{std::move(source), access.writable, DeltaSlot{}});
  return {};
}

}  // namespace kesvo
