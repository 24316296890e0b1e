// Shared fixture of the cover tests: a rule pack with one cover entity, its
// roles as plans hold them, and a device description with the DPs.
#pragma once

#include <string>
#include <vector>

#include "cover/cover.h"
#include "json/json.h"
#include "plan/plan.h"
#include "support/test_json.h"

namespace kesvo::cover_test {

// The cover definition comes through a template reference.
inline Value rules() {
  // Entity "cover" takes its definition from the "cover_def" template, while "light" has a layout
  // but no cover definition. "position" lists pos before setp, so the first of them a plan has
  // becomes the current-position DP. "words" names two maps from "maps", and "cover_defaults"
  // turns invert_tilt on for every cover unless a test removes it.
  return J(R"({
    "entities": {
      "cover": {"cover": {"$use": "cover_def"}},
      "light": {"layout": []}
    },
    "templates": {
      "cover_def": {"position": ["pos", "setp"], "target": "setp", "instruction": "ins", "tilt": "tilt",
                    "words": ["updown", "openclose"]}
    },
    "maps": {
      "updown": {"open": "up", "close": "down", "stop": "halt"},
      "openclose": {"open": "open", "close": "close", "stop": "stop"}
    },
    "cover_defaults": {"settle": 2, "invert_tilt": true},
    "cover_switches": {"state_source": "Motion source", "settle": "Settle time", "invert_position": "Invert position",
                       "invert_set_position": "Invert set position", "invert_control": "Invert control",
                       "invert_tilt": "Invert tilt", "position_from_target": "Position from target",
                       "invert_reported_motion": "Invert reported motion"}
  })");
}

// Role records in the form plan_from_json reads. kPos and kSetp differ only in code and are both
// 0–100; device() gives percent_control narrower status bounds, so tests can tell which table the
// bounds come from.
inline constexpr const char* kPos =
    R"({"code":"percent_state","kind":"Integer","spec":{"min":0,"max":100,"scale":0,"step":1},"report_type":null})";
inline constexpr const char* kSetp =
    R"({"code":"percent_control","kind":"Integer","spec":{"min":0,"max":100,"scale":0,"step":1},"report_type":null})";
inline constexpr const char* kIns =
    R"({"code":"control","kind":"Enum","spec":{"range":["open","close","stop"]},"report_type":null})";
inline constexpr const char* kTilt =
    R"({"code":"angle","kind":"Integer","spec":{"min":0,"max":180,"scale":0,"step":1},"report_type":null})";

// A plan of `platform` with the named roles, e.g. {{"pos", kPos}}.
inline Plan plan_with(const std::string& platform, const std::vector<std::pair<std::string, const char*>>& roles) {
  // The text is a plan array with the platform first and the roles object fourth:
  // plan_with("cover", {{"pos", kPos}}) gives ["cover","k",null,{"pos":{...}},[],null,false,{}].
  // Names and role texts are inserted as written.
  std::string text = "[\"" + platform + "\",\"k\",null,{";
  bool first = true;
  for (const auto& [name, role] : roles) {
    if (!first) text += ",";
    first = false;
    text += "\"" + name + "\":" + role;
  }
  text += "},[],null,false,{}]";
  auto r = plan_from_json(J(text));
  // A parse failure is recorded but does not abort: the test goes on with an empty Plan.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Plan{};
}

// The plan index is not checked here; the build tests pass 9 to get a cover whose plan does not
// exist.
inline CoverSlot slot(uint64_t plan, std::string prefix = "", std::optional<std::string> group = std::nullopt,
                      bool hazardous = false) {
  return CoverSlot{plan, std::move(prefix), std::move(group), hazardous};
}

// The device the fixture's roles come from.
inline Value device() {
  // percent_control is 0–100 in function but 10–90 in status_range, and percent_state appears only
  // in status_range and status. angle's function values are a JSON string rather than an object.
  // The position-source tests expect percent_state to be removed from status_range and status.
  return J(R"({
    "function": {"control": {"type": "Enum", "values": {"range": ["open", "close", "stop"]}},
                 "percent_control": {"type": "Integer", "values": {"min": 0, "max": 100, "scale": 0, "step": 1}},
                 "angle": {"type": "Integer", "values": "{\"min\": 0, \"max\": 180, \"scale\": 0, \"step\": 1}"},
                 "light": {"type": "Boolean", "values": {}}},
    "status_range": {"percent_state": {"type": "Integer", "values": {"min": 0, "max": 100, "scale": 0, "step": 1}},
                     "percent_control": {"type": "Integer", "values": {"min": 10, "max": 90, "scale": 0, "step": 1}},
                     "light": {"type": "Boolean", "values": {}}},
    "status": {"percent_state": 40, "control": "stop", "percent_control": 40, "light": true}
  })");
}

}  // namespace kesvo::cover_test
