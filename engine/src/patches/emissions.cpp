/*
 * Checks what a converter emits against property declarations. check_emissions walks the emitted
 * events and looks each name up in the definition's "props". It normalises each value with
 * fit_value and then tests it with fits_property, whose "select" and "event" cases share
 * is_option.
 */
#include "patches/emissions.h"

#include <string>
#include <string_view>

#include "access/read_binding.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// Membership is by strict_equal, so an option must match in JSON type as well as content. A
// declaration without an options array accepts nothing.
bool is_option(const Value& value, const Value& options) {
  if (!options.is_array()) return false;
  for (const Value& option : options.as_array()) {
    if (strict_equal(value, option)) return true;
  }
  return false;
}

}  // namespace

bool fits_property(const Value& value, const Value& declaration) {
  const std::string_view type = declaration["type"].string_or_empty();
  if (type == "text") return value.is_string();
  if (type == "binary") return value.is_bool();
  if (type == "number") return value.is_number();
  if (type == "select") return is_option(value, declaration["options"]);
  // An event fires with one of its kinds; the driver reports it as an event
  // and keeps no value for it.
  if (type == "event") return value.is_string() && is_option(value, declaration["options"]);
  return false;
}

Status check_emissions(const Value& definition, MachineEffects& effects) {
  const Value& props = definition["props"];
  for (Member& event : effects.events) {
    const Value* declaration = props.find(event.key);
    if (!declaration) return fail(ErrorKind::Invalid, "converter emits undeclared property " + event.key);
    event.value = fit_value(std::move(event.value), *declaration);
    // A value that fit_value leaves null is kept without a type check.
    if (!event.value.is_null() && !fits_property(event.value, *declaration)) {
      return fail(ErrorKind::Invalid, "converter value does not fit property " + event.key);
    }
  }
  return {};
}

}  // namespace kesvo
