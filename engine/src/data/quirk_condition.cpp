/*
 * Evaluates a quirk's "when" condition recursively: each operator evaluates its arguments through
 * this same function, so operators nest to any depth, and the caller tests the result with truthy.
 * A "status" reference yields the raw status value, which the other operators then compare or
 * test.
 */
#include "data/quirk_condition.h"

#include "json/value_rules.h"

namespace kesvo {

namespace {

// Booleans count as numbers, so "ge" compares them through to_number like any number.
bool is_numeric(const Value& v) { return v.is_number() || v.is_bool(); }

}  // namespace

Value eval_quirk_condition(const Value& condition, const Value& status) {
  if (!condition.is_object()) return condition;
  // Only the first member chooses the operator; any later members of the condition object are
  // ignored.
  const Member* first = condition.as_object().first();
  if (!first) return Value();
  const std::string_view op = first->key;
  const Value& arg = first->value;
  if (op == "status") return status[arg.string_or_empty()];
  if (op == "ge") {
    const Value a = eval_quirk_condition(arg.at(0), status);
    const Value b = eval_quirk_condition(arg.at(1), status);
    // A non-numeric side, such as a string status value or the null of an absent code, makes "ge"
    // false rather than an error.
    return Value(is_numeric(a) && is_numeric(b) && to_number(a) >= to_number(b));
  }
  if (op == "and") {
    // An argument that is not an array makes both "and" and "or" false; an empty array makes "and"
    // true and "or" false.
    if (!arg.is_array()) return Value(false);
    for (const Value& item : arg.as_array()) {
      if (!truthy(eval_quirk_condition(item, status))) return Value(false);
    }
    return Value(true);
  }
  if (op == "or") {
    if (!arg.is_array()) return Value(false);
    for (const Value& item : arg.as_array()) {
      if (truthy(eval_quirk_condition(item, status))) return Value(true);
    }
    return Value(false);
  }
  if (op == "not") return Value(!truthy(eval_quirk_condition(arg, status)));
  if (op == "is_int") {
    const Value v = eval_quirk_condition(arg, status);
    return Value(v.is_integer() || v.is_bool());
  }
  return Value();
}

}  // namespace kesvo
