#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// A plan of `platform` keyed `key` with one Boolean role on DP `code`.
Plan plan(const char* platform, const char* key, const char* code = "switch", const char* identity = "{}") {
  auto r = plan_from_json(J(std::string(R"({"platform":")") + platform + R"(","key":")" + key +
                            R"(","identity":)" + identity + R"(,"roles":{"power":{"code":")" + code +
                            R"(","kind":"Boolean","spec":null,"report_type":null}},"depends_on":[")" + code +
                            R"("],"slot_kind":null,"update_all":false,"config":{}})"));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Plan{};
}

Assembly assembled(const Value& rules, const std::vector<Plan>& plans, const Value& device,
                   const Value& info = Value::object(), bool allow_hazardous = false) {
  auto r = assemble(device, plans, info, allow_hazardous, rules);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Assembly{};
}

std::vector<std::string> binding_names(const Assembly& a) {
  std::vector<std::string> out;
  for (const NamedBinding& b : a.bindings) out.push_back(b.name);
  return out;
}

TEST(Assemble, PropertyNames) {
  // Names run through lower case and "_" for every other character, and
  // get a number when taken; "available" is always taken.
  const Value rules = J(R"({"entities":{"switch":{"layout":[
      {"name":"Power"},{"name":"power"},{"name":"available"},{"name":"--"},{"name":""},{"name":null},
      {"name":3.0},{"name":"Ça va!"},{"name":{"op":"str_concat","args":["Power","_2"]}}]}}})");
  const Assembly a = assembled(rules, {plan("switch", "k")}, J(R"({"id":"d1"})"));
  EXPECT_EQ(binding_names(a), (std::vector<std::string>{"power", "power_2", "available_2", "__", "prop", "prop_2",
                                                         "3", "_a_va_", "power_2_2"}));
  EXPECT_EQ(to_json(a.descriptor["props"]),
            R"({"available":{"type":"binary","role":"available"},"power":{"src":"switch"},"power_2":{"src":"switch"},)"
            R"("available_2":{"src":"switch"},"__":{"src":"switch"},"prop":{"src":"switch"},"prop_2":{"src":"switch"},)"
            R"("3":{"src":"switch"},"_a_va_":{"src":"switch"},"power_2_2":{"src":"switch"}})");
}

TEST(Assemble, UniqueName) {
  Object props;
  props.set("fan_1", Value());
  EXPECT_EQ(unique_name("Fan 1", props), "fan_1_2");
  EXPECT_EQ(unique_name("Fan 2", props), "fan_2");
  EXPECT_EQ(unique_name("AVAILABLE", props), "available_2");
  // One "_" per character, not per byte; the Kelvin sign lowers to k.
  EXPECT_EQ(unique_name("\xC3\xA9t\xC3\xA9 \xE2\x84\xAA", props), "_t__k");
}

TEST(Assemble, DescriptorOfARowAndItsPlanContext) {
  // Definitions see the plan context (roles, values, status, key, identity,
  // config) plus allow_hazardous and hazard; null members are left out;
  // layout_common replaces members of the definition; "src" is the plan's
  // first DP code.
  const Value rules = J(R"({
    "layout_common":{"category":{"op":"if","condition":{"op":"get","path":"hazard"},"then":"danger"},"rw":"common"},
    "templates":{"row":{"name":"Switch","definition":{
       "type":"binary","rw":true,"none":null,
       "value":{"op":"get","path":"values.power"},"code":{"op":"get","path":"roles.power.code"},
       "status":{"op":"get","path":"status.switch"},"key":{"op":"get","path":"key"},
       "id":{"op":"get","path":"identity.n"},"allow":{"op":"get","path":"allow_hazardous"},
       "src":"replaced"}}},
    "entities":{"switch":{"hazard":{"op":"get","path":"config.danger"},"layout":[{"$use":"row"}]}}})");
  Plan p = plan("switch", "main", "switch", R"({"n":"N"})");
  p.config = J(R"({"danger":1})");
  const Value device = J(R"({"id":"d1","product_id":"p1","name":"Lamp","status":{"switch":true}})");
  const Assembly a = assembled(rules, {p}, device, J(R"({"manufacturer":"Maker","model":"M1","model_id":"x"})"), true);
  EXPECT_EQ(to_json(a.descriptor),
            R"({"il":0,"id":"d1","source":"kesvo","props":{"available":{"type":"binary","role":"available"},)"
            R"("switch":{"type":"binary","rw":"common","value":true,"code":"switch","status":true,"key":"main",)"
            R"("id":"N","allow":true,"src":"switch","category":"danger"}},)"
            R"("identifiers":{"kesvo_id":"d1","kesvo_product_id":"p1"},"label":"Lamp","vendor":"Maker","model":"M1"})");
}

TEST(Assemble, DeviceMembersPresentOnlyWhenTruthy) {
  const Value rules = J(R"({"entities":{}})");
  // No plans: only "available"; an empty product id and a missing name
  // leave their members out, as do null device information members.
  Assembly a = assembled(rules, {}, J(R"({"id":"d1","product_id":""})"), J(R"({"manufacturer":null,"model":""})"));
  EXPECT_EQ(to_json(a.descriptor),
            R"({"il":0,"id":"d1","source":"kesvo","props":{"available":{"type":"binary","role":"available"}},)"
            R"("identifiers":{"kesvo_id":"d1"}})");
  // Without an id the id members are null.
  a = assembled(rules, {}, J(R"({"name":""})"));
  EXPECT_EQ(to_json(a.descriptor),
            R"({"il":0,"id":null,"source":"kesvo","props":{"available":{"type":"binary","role":"available"}},)"
            R"("identifiers":{"kesvo_id":null}})");
}

TEST(Assemble, CompositeEntitiesGroupsAndCovers) {
  // The first composite entity gives the device kind and class; every
  // further one a group named after its plan key, whose rows are prefixed
  // and carry "group" (replacing their own) unless "grouped" is false.
  const Value rules = J(R"({
    "templates":{"yes":true},
    "entities":{
      "light":{"composite":{"$use":"yes"},"kind":"lamp","layout":[{"name":"Power","definition":{"type":"binary"}}]},
      "fan":{"composite":true,"cover":{},"hazard":true,"layout":[
        {"name":"Power","definition":{"type":"binary","group":"own"}},
        {"name":"Speed","grouped":false,"definition":{"type":"number"}},
        {"name":"Skipped","when":false},
        {"name":"Mode","when":{"op":"get","path":"allow_hazardous"}}]},
      "blind":{"cover":{"position":[]},"layout":[{"name":"Position"}]}}})");
  const std::vector<Plan> plans = {plan("light", "main", "a", R"({"device_class":"bulb"})"),
                                   plan("fan", "Fan 1", "b", R"({"device_class":"ceiling"})"),
                                   plan("fan", "Fan 1", "c"), plan("blind", "b", "d")};
  const Assembly a = assembled(rules, plans, J(R"({"id":"d1"})"));
  // Two composite entities with the same key get two groups.
  EXPECT_EQ(to_json(a.descriptor),
            R"({"il":0,"id":"d1","source":"kesvo","props":{"available":{"type":"binary","role":"available"},)"
            R"("power":{"type":"binary","src":"a"},)"
            R"("fan_1_power":{"type":"binary","group":"fan_1","src":"b"},"speed":{"type":"number","group":"fan_1","src":"b"},)"
            R"("fan_1_2_power":{"type":"binary","group":"fan_1_2","src":"c"},)"
            R"("speed_2":{"type":"number","group":"fan_1_2","src":"c"},"position":{"src":"d"}},)"
            R"("identifiers":{"kesvo_id":"d1"},"kind":"lamp","class":"bulb",)"
            R"("groups":{"fan_1":{"kind":"fan","class":"ceiling"},"fan_1_2":{"kind":"fan"}}})");
  // Rows keep their index in the layout, skipped rows counted.
  ASSERT_EQ(a.bindings.size(), 6u);
  const LayoutSource* speed = std::get_if<LayoutSource>(&a.bindings.find("speed")->source);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->plan, 1u);
  EXPECT_EQ(speed->row, 1u);
  // Cover slots: [plan, prefix, group, hazard].
  EXPECT_EQ(to_json(assembly_to_json(a)["covers"]),
            R"([[1,"fan_1_","fan_1",true],[2,"fan_1_2_","fan_1_2",true],[3,"",null,false]])");
}

TEST(Assemble, HiddenEntitiesAndMissingDefinitions) {
  // "expose" false (after templates) hides the entity: no properties,
  // covers or kind, only its platform and key in "unsupported". A plan
  // whose platform has no entity definition is skipped.
  const Value rules = J(R"({"templates":{"no":false},"entities":{
      "hidden":{"expose":{"$use":"no"},"composite":true,"kind":"k","cover":{},"layout":[{"name":"x"}]},
      "shown":{"expose":0,"layout":[{"name":"y"}]}}})");
  const Assembly a =
      assembled(rules, {plan("hidden", "h1"), plan("ghost", "g"), plan("shown", "s"), plan("hidden", "h2")},
                J(R"({"id":"d1"})"));
  EXPECT_EQ(to_json(assembly_to_json(a)),
            R"({"descriptor":{"il":0,"id":"d1","source":"kesvo","props":{"available":{"type":"binary","role":"available"},)"
            R"("y":{"src":"switch"}},"identifiers":{"kesvo_id":"d1"}},)"
            R"("bindings":{"y":{"source":{"kind":"layout","plan":2,"row":0},"writable":false,"total":0.0,"last_ts":null}},)"
            R"("unsupported":["hidden:h1","hidden:h2"],"covers":[]})");
}

TEST(Assemble, Writability) {
  const Value rules = J(R"({"entities":{"e":{"layout":[
      {"name":"plain","write":"w"},
      {"name":"zero","write":"w","writable":0},
      {"name":"computed","write":"w","writable":{"op":"get","path":"values.power"}},
      {"name":"no_write","writable":true},
      {"name":"null_write","write":null,"writable":true}]}}})");
  Plan p = plan("e", "k");
  const Assembly a = assembled(rules, {p}, J(R"({"id":"d","status":{"switch":true}})"));
  std::vector<std::string> writable;
  for (const NamedBinding& b : a.bindings) {
    if (b.binding.writable) writable.push_back(b.name);
  }
  EXPECT_EQ(writable, (std::vector<std::string>{"plain", "computed"}));
}

TEST(Assemble, EvaluationErrorsEndTheAssembly) {
  struct Case {
    const char* entity;
    const char* common;
    const char* message;
  } cases[] = {
      {R"({"hazard":{"op":"error","message":"hazard"}})", "null", "hazard"},
      {R"({"layout":[{"name":"x"}]})", R"({"c":{"op":"error","message":"common"}})", "common"},
      {R"({"layout":[{"when":{"op":"error","message":"when"}}]})", "null", "when"},
      {R"({"layout":[{"name":{"op":"error","message":"name"}}]})", "null", "name"},
      {R"({"layout":[{"definition":{"a":{"op":"error","message":"definition"}}}]})", "null", "definition"},
      {R"({"layout":[{"write":1,"writable":{"op":"error","message":"writable"}}]})", "null", "writable"},
      {R"({"layout":[{"name":{"op":"nope"}}]})", "null", "unknown expression op nope"},
  };
  for (const Case& c : cases) {
    const Value rules = J(std::string(R"({"entities":{"e":)") + c.entity + R"(},"layout_common":)" + c.common + "}");
    auto r = assemble(J(R"({"id":"d"})"), std::vector<Plan>{plan("e", "k")}, Value(), false, rules);
    ASSERT_FALSE(r.ok()) << c.entity;
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(Assemble, EvaluateObject) {
  const Value rules = J(R"({"templates":{"t":{"a":{"op":"add","args":[1,2]},"b":null,"c":{"op":"get","path":"x"}}}})");
  EvalContext ctx;
  auto r = evaluate_object(ctx, rules, J(R"({"$use":"t"})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(to_json(r.value()), R"({"a":3})");
  r = evaluate_object(ctx, rules, J("[1]"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(to_json(r.value()), "{}");
}

}  // namespace
}  // namespace kesvo
