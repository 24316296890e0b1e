// The host's options for one driver (the request member "options" of
// "create" and "open"). Absent or null means all defaults.
#pragma once

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

struct DriverOptions {
  // The host environment handed to classification: {"temperature_unit",
  // "allowed_units"}, or null to use the default built from the rule pack.
  Value env;
  bool use_quirks = true;
  Value dpmap = Value::object();      // checked when the driver is built
  bool allow_hazardous = false;
  bool expose_unused = false;
  Value overrides = Value::object();  // checked when the driver is built
  bool device_settings = false;
};

// Reads the options strictly by member name: every member is optional, the
// switches must be JSON booleans, "env" an object with a string
// "temperature_unit" and any "allowed_units", and a member with another
// name is refused ("unknown field `name`"), so a misspelt option is not
// silently ignored. "dpmap" and "overrides" are taken as they are; building
// the driver checks them.
Result<DriverOptions, std::string> driver_options_from_json(const Value& json);

// The environment the driver classifies with: the options' "env", or
// {"temperature_unit": "C", "allowed_units": rules["host_units"]}.
Value driver_env(const DriverOptions& options, const Value& rules);

}  // namespace kesvo
