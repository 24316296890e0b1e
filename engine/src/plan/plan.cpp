/*
 * Converts plans to and from JSON through the kPlanFields table, where each entry pairs a member
 * name with a codec. It also implements the plan-level decisions the driver uses: encoding a role
 * command into a DP write record, deciding whether changed codes concern a plan, and counting
 * delta reports. find_role is a linear scan of the plan's roles, and encode_command relies on it.
 */
#include "plan/plan.h"

#include <cmath>

#include "data/dp_codec.h"
#include "json/json_messages.h"
#include "json/json_writer.h"
#include "json/record_fields.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

Failure<std::string> expected(std::string_view member, std::string_view what, const Value& v) {
  return fail_msg(expected_message(member, what, v));
}

// Role name -> role, in order.
struct RolesCodec {
  static Value write(const std::vector<NamedRole>& roles) {
    Object o;
    o.reserve(roles.size());
    for (const NamedRole& r : roles) o.set(r.name, role_to_json(r.role));
    return Value(std::move(o));
  }
  // Roles keep the object's member order. A bad role fails with the field name, then the quoted
  // role name, then the role codec's message.
  static Result<std::vector<NamedRole>, std::string> read(std::string_view name, const Value* v) {
    if (!v->is_object()) return expected(name, "an object", *v);
    std::vector<NamedRole> roles;
    roles.reserve(v->as_object().size());
    for (const Member& m : v->as_object()) {
      Result<Role, std::string> role = role_from_json(m.value);
      if (!role.ok()) return fail_msg(std::string(name) + ": " + json_quoted(m.key) + ": " + role.error());
      roles.push_back(NamedRole{m.key.str(), std::move(role).value()});
    }
    return roles;
  }
};

struct CodesCodec {
  static Value write(const std::vector<std::string>& codes) { return TextListCodec::write(codes); }
  static Result<std::vector<std::string>, std::string> read(std::string_view name, const Value* v) {
    // Only the array shape is checked here; the items are left to TextListCodec.
    if (!v->is_array()) return expected(name, "an array of strings", *v);
    return TextListCodec::read(name, v);
  }
};

struct SlotKindCodec {
  static Value write(SlotKind kind) {
    std::optional<std::string_view> slot = slot_kind_name(kind);
    return slot ? Value(*slot) : Value();
  }
  static Result<SlotKind, std::string> read(std::string_view name, const Value* v) {
    const Value& slot = *v;
    // Null reads as SlotKind::None, matching write, which gives null for None. Any other value
    // fails: a string is quoted in the message, and anything else is described by its JSON type.
    if (slot.is_null()) return SlotKind::None;
    if (slot.is_string() && slot.as_string() == "event") return SlotKind::Event;
    if (slot.is_string() && slot.as_string() == "delta") return SlotKind::Delta;
    return fail_msg(std::string(name) + ": expected \"event\", \"delta\" or null, found " +
                    (slot.is_string() ? json_quoted(slot.as_string()) : std::string(json_type_phrase(slot))));
  }
};

// Read from an object only once every member is known to be present, and
// from an array of exactly one value per member, so the readers are always
// given a member.
constexpr Field<Plan> kPlanFields[] = {
    field<TextCodec, &Plan::platform>("platform"),
    field<TextCodec, &Plan::key>("key"),
    field<AnyCodec, &Plan::identity>("identity"),
    field<RolesCodec, &Plan::roles>("roles"),
    field<CodesCodec, &Plan::depends_on>("depends_on"),
    field<SlotKindCodec, &Plan::slot_kind>("slot_kind"),
    field<FlagCodec, &Plan::update_all>("update_all"),
    field<AnyCodec, &Plan::config>("config"),
};

}  // namespace

std::optional<std::string_view> slot_kind_name(SlotKind kind) {
  switch (kind) {
    case SlotKind::Event: return std::string_view("event");
    case SlotKind::Delta: return std::string_view("delta");
    case SlotKind::None: break;
  }
  return std::nullopt;
}

const Role* Plan::find_role(std::string_view name) const {
  for (const NamedRole& r : roles) {
    if (r.name == name) return &r.role;
  }
  return nullptr;
}

Value plan_to_json(const Plan& plan) { return write_fields(plan, kPlanFields); }

Result<Plan, std::string> plan_from_json(const Value& json) {
  // The array form reads its values by position in the table's order, so the table order is also
  // the array order.
  constexpr size_t kCount = std::size(kPlanFields);
  Plan plan;
  if (json.is_array()) {
    const Array& a = json.as_array();
    if (a.size() != kCount) {
      return fail_msg("a plan array must hold exactly eight values, found " + std::to_string(a.size()));
    }
    KESVO_CHECK(read_array_fields(a, plan, kPlanFields));
    return plan;
  }
  if (!json.is_object()) {
    return fail_msg("expected a plan object or an array of eight values, found " + std::string(json_type_phrase(json)));
  }
  KESVO_CHECK(require_fields(json, kPlanFields));
  KESVO_CHECK(read_fields(json, plan, kPlanFields));
  return plan;
}

Value send_record(Value code, Value value) {
  Object o;
  o.reserve(2);
  o.append_new("code", std::move(code));
  o.append_new("value", std::move(value));
  return Value(std::move(o));
}

Result<Value, std::string> encode_command(const Plan& plan, std::string_view role, const Value& value) {
  const Role* r = plan.find_role(role);
  // A role missing from the plan fails before any encoding. The write record uses the role's DP
  // code, not the role name.
  if (!r) return fail_msg(std::string(role) + " not available");
  Value raw = KESVO_TRY(encode_dp(*r, value));
  return send_record(Value(r->code), std::move(raw));
}

bool concerns(const Plan& plan, std::span<const std::string> changed) {
  // update_all decides at once; otherwise any overlap counts. For example, depends_on ["a","b"]
  // with changed ["b","c"] is true, and with changed ["c"] it is false.
  if (plan.update_all) return true;
  for (const std::string& code : plan.depends_on) {
    for (const std::string& c : changed) {
      if (c == code) return true;
    }
  }
  return false;
}

bool delta_step(DeltaSlot& slot, const Value& value, const Value& ts, bool accept) {
  if (!accept || value.is_null() || ts.is_null()) return false;
  // Same JSON type and content: numbers only in the same representation.
  if (strict_equal(slot.last_ts, ts)) return false;
  // Example: with total 5 and last_ts 1000, a report of 3 at ts 1001 gives total 8, sets last_ts
  // to 1001 and returns true. The same report again is dropped at the time stamp check.
  double addend = to_number(value);
  if (!std::isfinite(addend)) addend = 0;
  const double total = slot.total + addend;
  // The overflow check comes before any write. A rejected report therefore leaves both total and
  // last_ts unchanged, and a later report with the same time stamp may still count.
  if (!std::isfinite(total)) return false;
  slot.total = total;
  slot.last_ts = ts;
  return true;
}

}  // namespace kesvo
