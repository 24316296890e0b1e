#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/read_binding.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// A thermostat entity whose state reads the set temperature and the total,
// with layout rows for the cases below, and a broken entity whose state
// fails.
const Value& rules() {
  static const Value r = J(R"({"entities":{
    "thermo":{
      "state":{"bind":{"t":{"op":"get","path":"values.temp"}},
               "fields":{"temp":{"op":"get","path":"t"},"total":{"op":"get","path":"total"}}},
      "layout":[
        {"name":"Temp","read":{"op":"get","path":"state.temp"}},
        {"name":"Assumed","read":{"op":"get","path":"state.temp"},"assume":{"temp":30,"ghost":1}},
        {"name":"Unit","read":{"op":"get","path":"definition.unit"}},
        {"name":"Total","read":{"op":"get","path":"state.total"}},
        {"name":"No read"},
        {"name":"Fails","read":{"op":"error","message":"boom"}},
        {"name":"Context","read":{"op":"list","args":[{"op":"get","path":"roles.temp.hi"},
          {"op":"get","path":"status.mode"},{"op":"get","path":"key"},{"op":"get","path":"config.c"},
          {"op":"get","path":"values.mode"}]}},
        {"name":"Null read","read":null},
        {"$use":"row"}]},
    "broken":{"state":{"fields":{"x":{"op":"error","message":"state failed"}}},"layout":[{"read":1}]}},
    "templates":{"row":{"name":"Template","read":{"op":"get","path":"state.total"},"assume":{}}}})");
  return r;
}

const std::vector<Plan>& plans() {
  static const std::vector<Plan> p = [] {
    const char* text =
        R"({"platform":"thermo","key":"k","identity":{},"roles":{)"
        R"("temp":{"code":"temp_set","kind":"Integer","spec":{"min":0,"max":100,"scale":0,"step":1},"report_type":null},)"
        R"("mode":{"code":"mode","kind":"Enum","spec":{"range":["auto","manual"]},"report_type":null}},)"
        R"("depends_on":["temp_set"],"slot_kind":null,"update_all":false,"config":{"c":"C"}})";
    std::vector<Plan> out;
    out.push_back(std::move(plan_from_json(J(text))).value());
    out.push_back(out[0]);
    out.push_back(out[0]);
    out[2].platform = "broken";
    out.push_back(out[0]);
    out[3].platform = "ghost";
    return out;
  }();
  return p;
}

Binding layout(uint64_t plan, uint64_t row, double total = 0) {
  return Binding{LayoutSource{plan, row}, false, DeltaSlot{total, Value()}};
}

Binding dp(const char* role, bool trigger = false) {
  return Binding{DpSource{0, std::move(role_from_json(J(role))).value(), trigger, Value()}, false, {}};
}

std::string read(const Binding& b, const Value& codes, const Value& prop, StateCache& cache) {
  static const std::vector<Value> roles = role_descriptions(plans());
  auto r = evaluate_binding(b, plans(), roles, codes, rules(), prop, cache);
  return r.ok() ? to_json(r.value()) : "error: " + r.error();
}

std::string read(const Binding& b, const Value& codes, const Value& prop = J(R"({"type":"number"})")) {
  StateCache cache;
  return read(b, codes, prop, cache);
}

TEST(EvaluateBinding, LayoutRows) {
  const Value codes = J(R"({"temp_set":20,"mode":"manual"})");
  // The state's decoded float 20.0 fits a number property as the integer 20.
  EXPECT_EQ(read(layout(0, 0), codes), "20");
  EXPECT_EQ(read(layout(0, 2), codes, J(R"({"type":"number","unit":"°C"})")), R"("°C")");
  EXPECT_EQ(read(layout(0, 3, 7.5), codes), "7.5");
  EXPECT_EQ(read(layout(0, 3, 3.0), codes), "3");
  EXPECT_EQ(read(layout(0, 6), codes, J(R"({"type":"text"})")), R"([100,"manual","k","C","manual"])");
  // A row without "read" and one whose "read" is null read null.
  EXPECT_EQ(read(layout(0, 4), codes), "null");
  EXPECT_EQ(read(layout(0, 7), codes), "null");
  // A row past the end of the layout is no row: it reads null.
  EXPECT_EQ(read(layout(0, 99), codes), "null");
  // The read value is fitted to the descriptor: the decoded float 20.0 is
  // not the option 20.
  EXPECT_EQ(read(layout(0, 0), codes, J(R"({"type":"select","options":[20]})")), "null");
  EXPECT_EQ(read(layout(0, 0), codes, J(R"({"type":"select","options":[20.0]})")), "20");
  EXPECT_EQ(read(layout(0, 0), codes, J(R"({"type":"binary"})")), "null");
}

TEST(EvaluateBinding, RowWithAssumptions) {
  // "assume" sets the DP of each named role of the plan in a copy of the
  // codes; names that are not roles are ignored.
  const Value codes = J(R"({"temp_set":20})");
  StateCache cache;
  EXPECT_EQ(read(layout(0, 1), codes, J(R"({"type":"number"})"), cache), "30");
  EXPECT_EQ(cache.computations(), 0u);
  EXPECT_EQ(to_json(codes), R"({"temp_set":20})");
  // Without codes the copy starts empty.
  EXPECT_EQ(read(layout(0, 1), Value()), "30");
  // An "assume" that names no role leaves the row on the cache (templates
  // resolved).
  EXPECT_EQ(read(layout(0, 8, 2), codes, J(R"({"type":"number"})"), cache), "2");
  EXPECT_EQ(cache.computations(), 1u);
}

TEST(EvaluateBinding, Failures) {
  const Value codes = J(R"({"temp_set":20})");
  EXPECT_EQ(read(layout(4, 0), codes), "error: binding refers to a missing plan");
  EXPECT_EQ(read(layout(3, 0), codes), "error: binding refers to an unknown entity");
  EXPECT_EQ(read(layout(0, 5), codes), "error: boom");
  EXPECT_EQ(read(layout(2, 0), codes), "error: state failed");
}

TEST(EvaluateBinding, DpSources) {
  const char* label = R"(["label","String",null,null])";
  // A text property reads its DP as text.
  EXPECT_EQ(read(dp(label), J(R"({"label":12})"), J(R"({"type":"text"})")), R"("12")");
  EXPECT_EQ(read(dp(label), J(R"({"label":{"a":[1,2.5]}})"), J(R"({"type":"text"})")), R"("{\"a\":[1,2.5]}")");
  EXPECT_EQ(read(dp(label), J(R"({"label":"hi"})"), J(R"({"type":"text"})")), R"("hi")");
  EXPECT_EQ(read(dp(label), J(R"({})"), J(R"({"type":"text"})")), "null");
  // A select property reads an option or null.
  const char* mode = R"(["mode","Enum",{"range":["auto","manual","eco"]},null])";
  const Value select = J(R"({"type":"select","options":["auto","manual"]})");
  EXPECT_EQ(read(dp(mode), J(R"({"mode":"manual"})"), select), R"("manual")");
  EXPECT_EQ(read(dp(mode), J(R"({"mode":"eco"})"), select), "null");
  // Other properties read the decoded value, fitted.
  const char* level = R"(["level","Integer",{"min":0,"max":1000,"scale":1},null])";
  EXPECT_EQ(read(dp(level), J(R"({"level":250})")), "25");
  EXPECT_EQ(read(dp(level), J(R"({"level":255})")), "25.5");
  EXPECT_EQ(read(dp(R"(["sw","Boolean",null,null])"), J(R"({"sw":1})"), J(R"({"type":"binary"})")), "true");
}

TEST(EvaluateBinding, MachineAndMotionSourcesReadNull) {
  EXPECT_EQ(read(Binding{MachineSource{0}, true, {}}, J(R"({"a":1})")), "null");
  EXPECT_EQ(read(Binding{MotionSource{}, false, {}}, J(R"({"a":1})")), "null");
}

TEST(EvaluateBinding, PlanWithoutSharedDescriptionsReadsTheSameUncached) {
  // Descriptions missing for a plan are made for the one read; the state
  // computed over them is not kept, since they do not outlive the read.
  const Value codes = J(R"({"temp_set":20,"mode":"manual"})");
  const Value prop = J(R"({"type":"text"})");
  StateCache cache;
  auto r = evaluate_binding(layout(0, 6), plans(), {}, codes, rules(), prop, cache);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_json(r.value()), read(layout(0, 6), codes, prop));
  EXPECT_EQ(cache.computations(), 0u);
}

TEST(EvaluateBinding, StateCacheComputesOncePerPlanAndTotal) {
  const Value codes = J(R"({"temp_set":20})");
  const Value prop = J(R"({"type":"number"})");
  StateCache cache;
  // Three rows of plan 0 with the total 0: one computation.
  EXPECT_EQ(read(layout(0, 0), codes, prop, cache), "20");
  EXPECT_EQ(read(layout(0, 2), codes, prop, cache), "null");
  EXPECT_EQ(read(layout(0, 3), codes, prop, cache), "0");
  EXPECT_EQ(cache.computations(), 1u);
  // Another total, then the first again.
  EXPECT_EQ(read(layout(0, 3, 4.5), codes, prop, cache), "4.5");
  EXPECT_EQ(read(layout(0, 0, 4.5), codes, prop, cache), "20");
  EXPECT_EQ(read(layout(0, 3), codes, prop, cache), "0");
  EXPECT_EQ(cache.computations(), 2u);
  // The same plan content under another index is another plan.
  EXPECT_EQ(read(layout(1, 0), codes, prop, cache), "20");
  EXPECT_EQ(cache.computations(), 3u);
  // The key is the total's bit pattern: -0.0 is not 0.0.
  EXPECT_EQ(read(layout(0, 3, -0.0), codes, prop, cache), "0");
  EXPECT_EQ(cache.computations(), 4u);
  // A failed computation is not kept.
  EXPECT_EQ(read(layout(2, 0), codes, prop, cache), "error: state failed");
  EXPECT_EQ(read(layout(2, 0), codes, prop, cache), "error: state failed");
  EXPECT_EQ(cache.computations(), 6u);
}

TEST(BindingReadable, BySource) {
  struct Case {
    Binding binding;
    bool readable;
  } cases[] = {
      {layout(0, 0), true},
      {layout(0, 4), false},   // no "read"
      {layout(0, 7), false},   // "read" null
      {layout(0, 99), false},  // no such row
      {layout(0, 8), true},    // a row from a template
      {layout(3, 0), false},   // unknown entity
      {layout(4, 0), false},   // missing plan
      {dp(R"(["sw","Boolean",null,null])"), true},
      {dp(R"(["sw","Boolean",null,null])", true), false},  // a trigger
      {Binding{MachineSource{0}, true, {}}, false},
      {Binding{MotionSource{}, false, {}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(binding_readable(cases[i].binding, plans(), rules()), cases[i].readable) << "case " << i;
  }
}

TEST(FitValue, Table) {
  struct Case {
    const char* value;
    const char* prop;
    const char* fitted;
  } cases[] = {
      {"3.0", R"({"type":"number"})", "3"},
      {"-0.0", R"({"type":"number"})", "0"},
      {"2.5", R"({"type":"number"})", "2.5"},
      {"1e19", R"({"type":"number"})", "1e19"},
      {"9007199254740993", R"({"type":"number"})", "9007199254740993"},
      {"18446744073709551615", R"({"type":"number"})", "1.8446744073709552e19"},
      {"1", R"({"type":"binary"})", "true"},
      {"0.0", R"({"type":"binary"})", "false"},
      {"2", R"({"type":"binary"})", "null"},
      {"\"on\"", R"({"type":"binary"})", "\"on\""},
      {"\"b\"", R"({"type":"select","options":["a"]})", "null"},
      {"\"a\"", R"({"type":"select","options":["a"]})", "\"a\""},
      {"\"a\"", R"({"type":"select","options":"a"})", "null"},
      {"null", R"({"type":"select","options":["a"]})", "null"},
      {"2.0", R"({"type":"select","options":[2.0]})", "2"},
      {"{\"x\":1.0}", R"({})", "{\"x\":1.0}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_json(fit_value(J(c.value), J(c.prop))), c.fitted) << c.value << " " << c.prop;
  }
}

}  // namespace
}  // namespace kesvo
