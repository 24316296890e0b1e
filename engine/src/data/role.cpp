/*
 * Converts a Role to and from JSON through one field table that the writer and both readers share,
 * and builds the role's description with bounds rescaled by the spec's scale factor. The object
 * reader first checks that every field is present and only then reads them. The array reader reads
 * by position, in table order.
 */
#include "data/role.h"

#include "json/json_messages.h"
#include "json/record_fields.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

struct CodeCodec {
  static Value write(const std::string& code) { return Value(code); }
  static Result<std::string, std::string> read(std::string_view, const Value* v) {
    // Only a string is accepted; a number is not converted into a code.
    if (!v->is_string()) return fail_msg("role code must be a string");
    return v->as_string();
  }
};

struct KindCodec {
  static Value write(DpKind kind) { return Value(kind_name(kind)); }
  static Result<DpKind, std::string> read(std::string_view, const Value* v) {
    std::optional<DpKind> k = parse_kind(*v);
    if (!k) return fail_msg("invalid dp kind");
    return *k;
  }
};

// Read from an object only once every member is known to be present, and
// from an array of exactly one value per member, so the readers are always
// given a member.
constexpr Field<Role> kRoleFields[] = {
    field<CodeCodec, &Role::code>("code"),
    field<KindCodec, &Role::kind>("kind"),
    field<AnyCodec, &Role::spec>("spec"),
    field<AnyCodec, &Role::report_type>("report_type"),
};

}  // namespace

Value role_to_json(const Role& role) { return write_fields(role, kRoleFields); }

Result<Role, std::string> role_from_json(const Value& v) {
  Role role;
  if (v.is_array()) {
    const Array& a = v.as_array();
    // The length must equal the number of entries in kRoleFields, so each positional reader is
    // given exactly one value.
    if (a.size() != std::size(kRoleFields)) return fail_msg("a role array must hold exactly four values");
    KESVO_CHECK(read_array_fields(a, role, kRoleFields));
    return role;
  }
  if (!v.is_object()) return fail_msg("a role must be an object or an array of four values");
  // Presence is checked for every field before any is read, because the codecs dereference the
  // member pointer without testing it.
  KESVO_CHECK(require_fields(v, kRoleFields));
  KESVO_CHECK(read_fields(v, role, kRoleFields));
  return role;
}

Value describe_role(const Role& role) {
  const Value& spec = role.spec;
  // With a factor of 10, a spec min of 50, max of 1000 and step of 5 give lo 5, hi 100 and step
  // 0.5.
  const double factor = spec_scale_factor(spec);
  const Value& range = spec["range"];
  Object o;
  o.reserve(9);
  o.append_new("code", Value(role.code));
  o.append_new("kind", Value(kind_name(role.kind)));
  o.append_new("spec", spec);
  o.append_new("report_type", role.report_type);
  o.append_new("range", range.is_array() ? range : Value::array());
  o.append_new("lo", number_value(to_number(spec["min"]) / factor));
  o.append_new("hi", number_value(to_number(spec["max"]) / factor));
  o.append_new("step", number_value(to_number(spec["step"]) / factor));
  o.append_new("scale", number_value(factor));
  return Value(std::move(o));
}

}  // namespace kesvo
