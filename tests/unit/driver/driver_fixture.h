// Shared fixture of the driver tests: the realistic rule pack of
// tests/fixtures/driver_rules.json and devices it classifies.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "driver/build.h"
#include "driver/driver.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "machine/messages.h"
#include "support/test_json.h"

namespace kesvo::driver_test {

// The pack is read and parsed on the first call only; later calls return the same static value.
inline const Value& rules() {
  static const Value r = [] {
    // KESVO_TEST_DATA, a macro, supplies the directory that holds the fixtures.
    std::ifstream in(std::string(KESVO_TEST_DATA) + "/fixtures/driver_rules.json");
    std::stringstream text;
    text << in.rdbuf();
    return J(text.str());
  }();
  return r;
}

// A light with a switch and a brightness DP, reported under dpids 1 and 2.
inline Value light() {
  // Each "values" entry is JSON text inside a JSON string, which is why its quotes are escaped.
  return J(R"({"id":"lamp1","name":"Lamp","product_id":"pl","category":"dj",
    "function":{"switch_led":{"type":"Boolean","values":"{}"},
                "bright_value":{"type":"Integer","values":"{\"min\":10,\"max\":1000,\"scale\":0,\"step\":1}"}},
    "status_range":{"switch_led":{"type":"Boolean","values":"{}"},
                    "bright_value":{"type":"Integer","values":"{\"min\":10,\"max\":1000,\"scale\":0,\"step\":1}"}},
    "local_strategy":{"1":{"value_convert":"default","status_code":"switch_led","config_item":{}},
                      "2":{"value_convert":"default","status_code":"bright_value","config_item":{}}}})");
}

// A plug counting energy (a delta property) under dpid 17.
inline Value plug(const char* id = "plug1") {
  // The id is set after parsing so tests can build plugs with different ids. The default "plug1"
  // is the key that settings tests use for the device block.
  Value d = J(R"({"product_id":"pe","category":"cz",
    "status_range":{"add_ele":{"type":"Integer","values":"{\"min\":0,\"max\":50000,\"scale\":3,\"step\":1}"}},
    "local_strategy":{"17":{"value_convert":"default","status_code":"add_ele","config_item":{}}}})");
  d.as_object().set("id", Value(id));
  return d;
}

// A curtain with instruction (dpid 1), target (2) and position (3) DPs.
inline Value curtain() {
  return J(R"({"id":"cur1","product_id":"pc","category":"cl",
    "function":{"control":{"type":"Enum","values":"{\"range\":[\"open\",\"stop\",\"close\"]}"},
                "percent_control":{"type":"Integer","values":"{\"min\":0,\"max\":100,\"scale\":0,\"step\":1}"}},
    "status_range":{"control":{"type":"Enum","values":"{\"range\":[\"open\",\"stop\",\"close\"]}"},
                    "percent_control":{"type":"Integer","values":"{\"min\":0,\"max\":100,\"scale\":0,\"step\":1}"},
                    "percent_state":{"type":"Integer","values":"{\"min\":0,\"max\":100,\"scale\":0,\"step\":1}"}},
    "local_strategy":{"1":{"value_convert":"enum","status_code":"control","config_item":{}},
                      "2":{"value_convert":"default","status_code":"percent_control","config_item":{}},
                      "3":{"value_convert":"default","status_code":"percent_state","config_item":{}}}})");
}

// A failed build records a non-fatal failure and returns a default Driver, so the calling test
// keeps running.
inline Driver built(const Value& device, const DriverOptions& options = {}) {
  auto r = build_driver(device, options, rules());
  EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().message);
  return r.ok() ? std::move(r).value() : Driver{};
}

// Overrides are JSON keyed by a product or device id, such as "pc" or "cur1", with each holding
// blocks of settings.
inline DriverOptions with_settings(const char* overrides = "{}") {
  DriverOptions o;
  o.device_settings = true;
  o.overrides = J(overrides);
  return o;
}

// The outputs of a step as one compact JSON array.
inline std::string outputs_json(const std::vector<Output>& outputs) {
  // Each output goes through output_to_json, and the results are compacted into one array so a
  // whole step can be compared as a single string.
  Array a;
  for (const Output& o : outputs) a.push_back(output_to_json(o));
  return to_json(Value(std::move(a)));
}

}  // namespace kesvo::driver_test
