/*
 * Parses the host's driver options into DriverOptions and chooses the environment a driver
 * classifies with. driver_options_from_json checks each member by key, reading switches through
 * read_switch and "env" through read_env, which rebuilds it with host_env. driver_env uses that
 * env, or a default that host_env builds from the rule pack.
 */
#include "driver/options.h"

#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

namespace {

Value host_env(Value temperature_unit, Value allowed_units) {
  Object env;
  env.reserve(2);
  env.append_new("temperature_unit", std::move(temperature_unit));
  env.append_new("allowed_units", std::move(allowed_units));
  return Value(std::move(env));
}

// The key check runs before any field is read, so an object with a misspelt key fails naming that
// key even when "temperature_unit" is also missing.
Result<Value, std::string> read_env(const Value& v) {
  RecordReader r(v, "an object");
  if (!r.ok()) return fail_msg(r.error());
  for (const Member& m : v.as_object()) {
    if (m.key != "temperature_unit" && m.key != "allowed_units") return fail_msg("unknown field `" + m.key + "`");
  }
  std::string unit = KESVO_TRY(r.string("temperature_unit"));
  return host_env(Value(std::move(unit)), r.optional("allowed_units"));
}

Result<bool, std::string> read_switch(const Member& m) {
  if (!m.value.is_bool()) return fail_msg(expected_message(m.key, "a boolean", m.value));
  return m.value.as_bool();
}

}  // namespace

Result<DriverOptions, std::string> driver_options_from_json(const Value& json) {
  DriverOptions o;
  // A null member gives all defaults, as does an empty object.
  if (json.is_null()) return o;
  if (!json.is_object()) return fail_msg("expected an options object, found " + std::string(json_type_phrase(json)));
  for (const Member& m : json.as_object()) {
    if (m.key == "env") {
      // A null "env" leaves o.env null, so driver_env later falls back to the rule-pack default.
      if (!m.value.is_null()) o.env = KESVO_TRY(in_member("env", read_env(m.value)));
    } else if (m.key == "use_quirks") {
      o.use_quirks = KESVO_TRY(read_switch(m));
    } else if (m.key == "dpmap") {
      o.dpmap = m.value;
    } else if (m.key == "allow_hazardous") {
      o.allow_hazardous = KESVO_TRY(read_switch(m));
    } else if (m.key == "expose_unused") {
      o.expose_unused = KESVO_TRY(read_switch(m));
    } else if (m.key == "overrides") {
      o.overrides = m.value;
    } else if (m.key == "device_settings") {
      o.device_settings = KESVO_TRY(read_switch(m));
    } else {
      return fail_msg("unknown field `" + m.key + "`");
    }
  }
  return o;
}

Value driver_env(const DriverOptions& options, const Value& rules) {
  if (!options.env.is_null()) return options.env;
  // Example: with no env option and rules {"host_units": ["C","F"]}, this gives
  // {"temperature_unit": "C", "allowed_units": ["C","F"]}.
  return host_env(Value("C"), rules["host_units"]);
}

}  // namespace kesvo
