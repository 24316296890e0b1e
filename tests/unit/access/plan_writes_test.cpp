#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/plan_writes.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// A thermostat whose layout rows name actions: "set" encodes the value for
// the temperature role; "echo" sends what the row passed on; anything else
// is refused.
const Value& rules() {
  static const Value r = J(R"({"entities":{"thermo":{
    "state":{"fields":{"temp":{"op":"get","path":"values.temp"},"total":{"op":"get","path":"total"}}},
    "layout":[
      {"name":"Temp","write":{"op":"record","fields":{"action":"set","args":{"op":"get","path":"value"}}}},
      {"name":"Echo","write":{"op":"record","fields":{"action":"echo","args":{"op":"list","args":[
         {"op":"get","path":"state.total"},{"op":"get","path":"state.temp"},{"op":"get","path":"definition.unit"},
         {"op":"get","path":"value"},{"op":"get","path":"roles.temp.hi"},{"op":"get","path":"key"}]}}}},
      {"name":"Refused","write":{"op":"record","fields":{"action":"other"}}},
      {"name":"Fails","write":{"op":"error","message":"write failed"}},
      {"name":"Hidden","write":{"op":"record","fields":{"action":"hidden"}}},
      {"name":"Not an object","write":"set"}],
    "actions":{
      "set":[{"command":{"role":"temp","value":{"op":"get","path":"args"}}}],
      "echo":[{"send":{"code":"echo","value":{"op":"get","path":"args"}}}],
      "hidden":[{"send":{"code":"seen","value":{"op":"list","args":[{"op":"get","path":"value"},
         {"op":"get","path":"definition"},{"op":"get","path":"action"},{"op":"get","path":"state.total"}]}}}],
      "":[{"send":{"code":"unnamed","value":{"op":"get","path":"args"}}}],
      "*":[{"fail":{"op":"str_concat","args":["cannot ",{"op":"get","path":"action"}]}}]}}}})");
  return r;
}

const std::vector<Plan>& plans() {
  static const std::vector<Plan> p = [] {
    const char* text =
        R"({"platform":"thermo","key":"k","identity":{},"roles":{)"
        R"("temp":{"code":"temp_set","kind":"Integer","spec":{"min":0,"max":1000,"scale":1,"step":5},"report_type":null}},)"
        R"("depends_on":["temp_set"],"slot_kind":null,"update_all":false,"config":{}})";
    std::vector<Plan> out;
    out.push_back(std::move(plan_from_json(J(text))).value());
    return out;
  }();
  return p;
}

std::string writes(const Binding& b, const Value& value, const Value& prop = J(R"({"type":"number","unit":"C"})")) {
  auto r = plan_writes(b, plans(), value, J(R"({"temp_set":215})"), rules(), prop);
  if (r.ok()) return to_json(Value(r.value()));
  const char* kind = r.error().kind == ErrorKind::Invalid ? "invalid: " : r.error().kind == ErrorKind::Value ? "value: " : "other: ";
  return kind + r.error().message;
}

Binding layout(uint64_t plan, uint64_t row, double total = 0) {
  return Binding{LayoutSource{plan, row}, true, DeltaSlot{total, Value()}};
}

Binding dp(const char* role, bool trigger, Value send = Value()) {
  return Binding{DpSource{0, std::move(role_from_json(J(role))).value(), trigger, std::move(send)}, true, {}};
}

TEST(PlanWrites, LayoutRows) {
  EXPECT_EQ(writes(layout(0, 0), J("22.5")), R"([{"code":"temp_set","value":225}])");
  // The row sees the entity state (with the binding's total), the
  // descriptor, the command value and the plan context.
  EXPECT_EQ(writes(layout(0, 1, 2.5), J("true")), R"([{"code":"echo","value":[2.5,21.5,"C",true,100,"k"]}])");
  // The action program sees its own variables, not the row's.
  EXPECT_EQ(writes(layout(0, 4, 1.5), J("7")), R"([{"code":"seen","value":[null,null,"hidden",1.5]}])");
  // A result that is not an object names the empty action with null args.
  EXPECT_EQ(writes(layout(0, 5), J("7")), R"([{"code":"unnamed","value":null}])");
}

TEST(PlanWrites, LayoutFailures) {
  EXPECT_EQ(writes(layout(0, 2), J("1")), "invalid: cannot other");
  EXPECT_EQ(writes(layout(0, 3), J("1")), "invalid: write failed");
  EXPECT_EQ(writes(layout(0, 0), J("200")), "invalid: value out of range");
  EXPECT_EQ(writes(layout(1, 0), J("1")), "invalid: binding refers to a missing plan");
  Plan ghost = plans()[0];
  ghost.platform = "ghost";
  auto r = plan_writes(layout(0, 0), std::vector<Plan>{ghost}, J("1"), Value(), rules(), Value());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
  EXPECT_EQ(r.error().message, "binding refers to an unknown entity");
}

TEST(PlanWrites, DpSources) {
  // A trigger writes its "send" value whatever the command value.
  EXPECT_EQ(writes(dp(R"(["ring","Boolean",null,null])", true, Value(true)), Value()),
            R"([{"code":"ring","value":true}])");
  // Otherwise the command value, encoded.
  const char* level = R"(["level","Integer",{"min":0,"max":1000,"scale":1},null])";
  EXPECT_EQ(writes(dp(level, false), J("25.5")), R"([{"code":"level","value":255}])");
  EXPECT_EQ(writes(dp(level, false), J("100.5")), "value: value out of range");
  EXPECT_EQ(writes(dp(R"(["mode","Enum",{"range":["a"]},null])", false), J(R"("b")")), "value: invalid enum value");
  // A trigger with nothing to send cannot encode null for a Boolean DP.
  EXPECT_EQ(writes(dp(R"(["ring","Boolean",null,null])", true), J("true")), "value: invalid boolean value");
}

TEST(PlanWrites, MachineAndMotionSourcesHaveNoWritePath) {
  EXPECT_EQ(writes(Binding{MachineSource{0}, true, {}}, J("1")), "invalid: no write path");
  EXPECT_EQ(writes(Binding{MotionSource{}, true, {}}, J("1")), "invalid: no write path");
}

}  // namespace
}  // namespace kesvo
