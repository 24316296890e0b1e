/*
 * Finds the DP a rule-pack role binds to. A shared search walks the candidate codes in order and
 * looks each one up in the two DP tables in the preferred order. A callback decides whether the
 * DP's type is an accepted kind. qualify_dp then parses and checks the DP's value spec, turning
 * the members of an Integer spec into integers. A spec error stops the whole search, while a spec
 * that merely does not qualify moves on to the next table or candidate. The two entry points
 * differ only in the callback: one exact kind name, or any name in a list.
 */
#include "data/role_binding.h"

#include <cstdint>
#include <limits>

#include "core/utf8.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {


// One member of an Integer spec as an integer: numbers and booleans are
// truncated (saturating), strings must hold a decimal integer once Unicode
// white space is trimmed; anything else has no integer value.
std::optional<int64_t> integer_member(const Value& v) {
  // For example, 2.9 gives 2 and -2.9 gives -2.
  if (v.is_number() || v.is_bool()) return to_i64(to_number(v));
  // " 12 " gives 12, and "1.5" or "" has no integer value.
  if (v.is_string()) return parse_decimal_i64(trim_unicode_whitespace(v.as_string()));
  return std::nullopt;
}

Result<std::optional<Value>, std::string> normalise_integer_spec(Value spec, std::string_view code) {
  static constexpr std::string_view kMembers[] = {"min", "max", "scale", "step"};
  if (!spec.is_object()) return fail_msg("schema " + std::string(code) + ": missing integer field");
  Object& o = spec.as_object();
  // All four members are checked for presence before any is converted, so a spec lacking "step"
  // reports the missing-field error even when "min" is also malformed.
  for (std::string_view name : kMembers) {
    const Value* v = o.find(name);
    if (!v || v->is_null()) return fail_msg("schema " + std::string(code) + ": missing integer field");
  }
  // Each member is replaced in place by its integer value; for example, {"min": "0", "max": 100.0,
  // "scale": 1, "step": true} leaves with min 0 and max 100 as integers. Other members of the spec
  // are kept.
  for (std::string_view name : kMembers) {
    Value* v = o.find(name);
    std::optional<int64_t> n = integer_member(*v);
    if (!n) return fail_msg("schema " + std::string(code) + ": invalid integer " + std::string(name));
    *v = Value::from_i64(*n);
  }
  return std::optional<Value>(std::move(spec));
}

// The search shared by both entry points. `accepts` maps a DP's kind to the
// accepted kind name it matched, or nothing.
template <class Accepts>
Result<std::optional<Role>, std::string> search(const Value& device, std::span<const std::string> candidates,
                                                bool prefer_writable, Accepts&& accepts) {
  const Value& writable = device["function"];
  const Value& readable = device["status_range"];
  const Value* tables[2] = {&readable, &writable};
  // "status_range" comes first by default; prefer_writable swaps the pair so that "function" is
  // searched first.
  if (prefer_writable) std::swap(tables[0], tables[1]);
  for (const std::string& code : candidates) {
    for (const Value* table : tables) {
      // A code absent from a table gives a description whose "type" fails parse_kind, so that
      // table is skipped.
      const Value& description = (*table)[code];
      std::optional<DpKind> dp_kind = parse_kind(description["type"]);
      if (!dp_kind) continue;
      // The DP's type goes through parse_kind and kind_name, so an alias in the device's "type" is
      // seen by the callback as its canonical name.
      std::optional<std::string_view> matched = accepts(kind_name(*dp_kind));
      if (!matched) continue;
      // The matched name is parsed again to get the role's kind; only a name that parse_kind
      // rejects reaches the error.
      std::optional<DpKind> kind = parse_kind(*matched);
      if (!kind) return fail_msg("invalid dp kind");
      Result<std::optional<Value>, std::string> spec = qualify_dp(description, code, *kind);
      if (!spec.ok()) return std::move(spec).failure();
      // An empty optional means the DP does not qualify, so the search continues with the next
      // table and then the next candidate.
      if (!spec.value()) continue;
      return std::optional<Role>(Role{code, *kind, std::move(*spec.value()), readable[code]["report_type"]});
    }
  }
  return std::optional<Role>();
}

}  // namespace

Result<std::optional<Value>, std::string> qualify_dp(const Value& description, std::string_view code, DpKind kind) {
  Value spec = parse_embedded_json(description["values"]);
  switch (kind) {
    case DpKind::Enum:
    case DpKind::Bitmap:
      // For Enum and Bitmap, a falsy spec means this DP yields no role; it is not an error.
      if (!truthy(spec)) return std::optional<Value>();
      return std::optional<Value>(std::move(spec));
    case DpKind::Integer: return normalise_integer_spec(std::move(spec), code);
    default: return std::optional<Value>(std::move(spec));
  }
}

Result<std::optional<Role>, std::string> resolve_role(const Value& device, std::span<const std::string> candidates,
                                                      std::string_view kind_name, bool prefer_writable) {
  return search(device, candidates, prefer_writable,
                [kind_name](std::string_view dp_kind) -> std::optional<std::string_view> {
                  // Returning the caller's kind_name, and not the argument, keeps the view valid
                  // after the callback returns.
                  if (dp_kind == kind_name) return kind_name;
                  return std::nullopt;
                });
}

Result<std::optional<Role>, std::string> resolve_role_any(const Value& device, std::span<const std::string> candidates,
                                                          std::span<const std::string> kind_names,
                                                          bool prefer_writable) {
  return search(device, candidates, prefer_writable,
                [kind_names](std::string_view dp_kind) -> std::optional<std::string_view> {
                  for (const std::string& name : kind_names) {
                    // Returning a view of the list element keeps it valid after the callback; the
                    // first matching name in the list wins.
                    if (name == dp_kind) return std::string_view(name);
                  }
                  return std::nullopt;
                });
}

}  // namespace kesvo
