/*
 * Decides whether a host command may be written to a property. `check_command` looks up the
 * property, applies the read-only and "requires" gates in a fixed order, then dispatches on the
 * property type to the select, text, number or binary check. Every outcome is a `CommandCheck`
 * built by `accept` or `reject`, so a refusal carries a reject code and a reason and is never an
 * error.
 */
#include "access/check.h"

#include <cmath>

#include "json/json_writer.h"
#include "json/plain_decimal.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// A step tolerance: commands computed in floating point (20.1 + 0.2) still
// land on their step.
constexpr double kStepTolerance = 1e-9;

CommandCheck accept(Value v) { return CommandCheck{std::move(v), std::nullopt}; }

// A rejection carries a null value, so callers must test `accepted()` rather than the value.
CommandCheck reject(RejectCode code, std::string reason) {
  return CommandCheck{Value(), Rejection{code, std::move(reason)}};
}

// For the object form, the property named by "prop" is compared with `loose_equal` against each
// element of "in". A missing or empty "in", or any form other than a string or an object, counts
// as unmet.
bool requirement_met(const Value& requires_, const Value& values) {
  if (requires_.is_string()) {
    const Value& v = values[requires_.as_string()];
    return v.is_bool() && v.as_bool();
  }
  if (!requires_.is_object()) return false;
  const Value& in = requires_["in"];
  if (!in.is_array() || in.as_array().empty()) return false;
  const Value& current = values[requires_["prop"].string_or_empty()];
  for (const Value& allowed : in.as_array()) {
    if (loose_equal(current, allowed)) return true;
  }
  return false;
}

CommandCheck check_number(const Value& p, const Value& value) {
  if (!value.is_number()) return reject(RejectCode::InvalidValue, "not a finite number: " + to_json(value));
  const double v = value.number_as_double();
  const Value* min = p.find("min");
  const Value* max = p.find("max");
  const double lo = to_number(p["min"]);
  const double hi = to_number(p["max"]);
  // A bound applies only when its key is present and not null, so a descriptor with only "max" has
  // no lower bound.
  if ((min && !min->is_null() && lo > v) || (max && !max->is_null() && hi < v)) {
    return reject(RejectCode::OutOfRange, to_json(p["min"]) + ".." + to_json(p["max"]));
  }
  const double s = to_number(p["step"]);
  if (s != 0) {
    // With a step of 0.1 from 0, the value 20.3 gives q ≈ 203 and an error far below 1e-9, so it
    // is accepted. The value 20.35 gives q = 203.5, which rounds to 204, leaving 0.05 in the
    // property's unit, so it fails with bad_step.
    const double q = (v - lo) / s;
    // The distance from the nearest step, in the property's unit; a negative
    // step counts like its magnitude.
    if (std::fabs((q - round_half_even(q)) * s) > kStepTolerance) {
      std::string reason = "step ";
      append_plain_decimal(s, reason);
      reason += " from ";
      append_plain_decimal(lo, reason);
      return reject(RejectCode::BadStep, std::move(reason));
    }
  }
  return accept(value);
}

// Only the bytes A to Z change, so other bytes, including non-ASCII ones, pass through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

CommandCheck check_binary(const Value& value) {
  if (value.is_bool()) return accept(value);
  std::string text;
  // An integer goes through its JSON text, so 1 and 0 match while 2 does not. Any other type
  // leaves `text` empty and falls through to the rejection.
  if (value.is_integer()) {
    text = to_json(value);
  } else if (value.is_string()) {
    text = ascii_lower(value.as_string());
  }
  if (text == "1" || text == "on" || text == "true") return accept(Value(true));
  if (text == "0" || text == "off" || text == "false") return accept(Value(false));
  return reject(RejectCode::InvalidValue, "not a boolean: " + to_json(value));
}

}  // namespace

// The order of checks matters. An event is read-only even when "rw" is set, a trigger skips the
// "rw" test but still has to meet "requires", and an unknown type is rejected only after those
// gates pass.
CommandCheck check_command(const Value& descriptor, const Value& values, std::string_view prop, const Value& value) {
  const Value* p = descriptor["props"].find(prop);
  if (!p) return reject(RejectCode::UnknownProperty, std::string(prop));
  const std::string_view t = (*p)["type"].string_or_empty();
  if (t == "event") return reject(RejectCode::ReadOnly, std::string(prop));
  if (!truthy((*p)["rw"]) && t != "trigger") return reject(RejectCode::ReadOnly, std::string(prop));
  if (const Value* requires_ = p->find("requires")) {
    if (!requirement_met(*requires_, values)) {
      return reject(RejectCode::RequiresUnmet, std::string(prop) + " requires " + to_json(*requires_));
    }
  }

  // A trigger accepts regardless of the value sent, and the accepted value is always null.
  if (t == "trigger") return accept(Value());
  if (t == "text") {
    if (value.is_string() && !value.as_string().empty()) return accept(value);
    return reject(RejectCode::InvalidValue, "non-empty string required");
  }
  if (t == "select") {
    const Value& options = (*p)["options"];
    if (options.is_array()) {
      for (const Value& option : options.as_array()) {
        // Options are matched with `strict_equal`, unlike the `loose_equal` used for "requires".
        if (strict_equal(option, value)) return accept(value);
      }
    }
    return reject(RejectCode::InvalidValue, "not one of " + to_json(options));
  }
  if (t == "number") return check_number(*p, value);
  if (t == "binary") return check_binary(value);
  return reject(RejectCode::Unsupported, "type " + std::string(t));
}

}  // namespace kesvo
