// Property patches with "src": properties bound directly to one DP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patches/dp_property.h"
#include "patches/property_patches.h"
#include "patches_fixture.h"

namespace kesvo {
namespace {

// temp_current is reported only; mode, x and level are writable too; text
// and blob are odd kinds; "odd" has a type that names no kind.
const Value& device() {
  // Specs may be JSON text, as for temp_current. level sits in both tables with different specs,
  // and mode's function range is not what the select uses. fan has no values at all.
  static const Value d = J(R"({
    "status_range":{
      "temp_current":{"type":"Integer","values":"{\"min\":0,\"max\":1000,\"scale\":1,\"step\":5,\"unit\":\"C\"}"},
      "mode":{"type":"Enum","values":{"range":["auto","manual"]}},
      "level":{"type":"value","values":{"min":"10","max":200,"scale":2,"step":1},"report_type":"sum"},
      "blob":{"type":"Raw","values":{}},
      "odd":{"type":"Weird","values":{}}},
    "function":{
      "mode":{"type":"Enum","values":{"range":["ignored"]}},
      "x":{"type":"Boolean","values":{}},
      "level":{"type":"Integer","values":{"min":0,"max":1}},
      "fan":{"type":"Integer"}}})");
  return d;
}

struct Added {
  std::string outcome;
  std::string declaration;  // descriptor["props"][name]
  std::string binding;      // its JSON form
  std::string plan;         // the last plan's JSON form
  size_t plans = 0;
};

// Wraps one patch as props.<name> and applies it to a fresh fixture holding two plans. It always
// reports the plan count, so failures can be checked to append none.
Added add(const char* name, const char* patch) {
  Assembly a = sample_assembly();
  std::vector<Plan> plans(2);  // two plans from classification
  const std::string block = std::string(R"({"props":{")") + name + R"(":)" + patch + "}}";
  const Status s = apply_property_patches(a, plans, J(block), device(), J("{}"));
  Added out{outcome(s), "", "", "", plans.size()};
  if (!s.ok()) return out;
  out.declaration = to_json(a.descriptor["props"][name]);
  if (const Binding* b = a.bindings.find(name)) out.binding = to_json(binding_to_json(*b));
  out.plan = to_json(plan_to_json(plans.back()));
  return out;
}

// The expected binding for a DP source: plan index, role object and the spliced trigger/send
// members, plus writability, total 0.0 and last_ts null.
std::string dp_binding(const char* plan, const char* role, const char* trigger_send, bool writable) {
  return std::string(R"({"source":{"kind":"dp","plan":)") + plan + R"(,"role":)" + role + "," + trigger_send +
         R"(},"writable":)" + (writable ? "true" : "false") + R"(,"total":0.0,"last_ts":null})";
}

// The expected plan for a DP property: platform override, with key and sole dependency the DP
// code, and every other member empty.
std::string override_plan(const char* code) {
  return std::string(R"({"platform":"override","key":")") + code + R"(","identity":{},"roles":{},"depends_on":[")" +
         code + R"("],"slot_kind":null,"update_all":false,"config":{}})";
}

constexpr const char* kTempRole =
    R"({"code":"temp_current","kind":"Integer","spec":{"min":0,"max":1000,"scale":1,"step":5,"unit":"C"},)"
    R"("report_type":null})";
constexpr const char* kModeRole = R"({"code":"mode","kind":"Enum","spec":{"range":["auto","manual"]},"report_type":null})";
// The trigger/send members for a binding that is not a trigger.
constexpr const char* kNoTrigger = R"("trigger":false,"send":null)";

// Each successful patch appends exactly one plan, at index 2, and the binding points to it. The
// plan's key is the src code.
TEST(DpProperty, BuildsDeclarationBindingAndPlan) {
  struct Case {
    const char* what;
    const char* name;
    const char* patch;
    const char* declaration;
    std::string binding;
  };
  // temp_current's min 0, max 1000 and step 5 at scale 1 become 0, 100 and 0.5. level's "10", 200
  // and 1 at scale 2 become 0.1, 2 and 0.01. In t2 the patch's min and max win but the step stays
  // 0.5, the empty unit and number-irrelevant options are left out, and members follow a fixed
  // order. mode's options come from status_range's range. rw false omits rw and makes the binding
  // read-only. A trigger has no rw but a writable binding carrying send.
  const Case cases[] = {
      {"an Integer DP: bounds and step in engine units, the spec's unit, read-only without a writable DP",
       "temp", R"({"src":"temp_current"})",
       R"({"type":"number","src":"temp_current","min":0,"max":100,"step":0.5,"unit":"C"})",
       dp_binding("2", kTempRole, kNoTrigger, false)},
      {"as text: no bounds, read-only", "temp", R"({"src":"temp_current","type":"text","unit":"K","label":"T"})",
       R"({"type":"text","src":"temp_current","label":"T"})", dp_binding("2", kTempRole, kNoTrigger, false)},
      {"the patch's bounds and unit win; a falsy unit is left out; the later members in their order",
       "t2",
       R"({"src":"temp_current","series":"gauge","unit":"","max":50,"min":-5.5,"category":"diagnostic",)"
       R"("class":"temperature","label":"Room","role":"temp","options":["x"]})",
       R"({"type":"number","src":"temp_current","min":-5.5,"max":50,"step":0.5,"role":"temp","label":"Room",)"
       R"("class":"temperature","category":"diagnostic","series":"gauge"})",
       dp_binding("2", kTempRole, kNoTrigger, false)},
      {"an Enum DP is a select of its range, writable when it is in function ('status_range' described first)",
       "mode", R"({"src":"mode"})", R"({"type":"select","src":"mode","rw":true,"options":["auto","manual"]})",
       dp_binding("2", kModeRole, kNoTrigger, true)},
      {"the patch's options win when truthy", "mode", R"({"src":"mode","options":["auto"]})",
       R"({"type":"select","src":"mode","rw":true,"options":["auto"]})", dp_binding("2", kModeRole, kNoTrigger, true)},
      {"empty patch options fall back to the range", "mode", R"({"src":"mode","options":[],"rw":false})",
       R"({"type":"select","src":"mode","options":["auto","manual"]})", dp_binding("2", kModeRole, kNoTrigger, false)},
      {"a trigger on a writable DP: no rw, a writable binding that carries its send value", "press",
       R"({"src":"x","type":"trigger","send":true})", R"({"type":"trigger","src":"x"})",
       dp_binding("2", R"({"code":"x","kind":"Boolean","spec":{},"report_type":null})", R"("trigger":true,"send":true)",
                  true)},
      {"a DP only in function; rw true; the spec stays as described (not normalised), report_type null",
       "level", R"({"src":"level","rw":true,"role":null})",
       R"({"type":"number","src":"level","rw":true,"min":0.1,"max":2,"step":0.01})",
       dp_binding("2", R"({"code":"level","kind":"Integer","spec":{"min":"10","max":200,"scale":2,"step":1},)"
                       R"("report_type":null})",
                  kNoTrigger, true)},
      {"a DP without values: bounds 0, no unit", "fan", R"({"src":"fan"})",
       R"({"type":"number","src":"fan","rw":true,"min":0,"max":0,"step":0})",
       dp_binding("2", R"({"code":"fan","kind":"Integer","spec":null,"report_type":null})", kNoTrigger, true)},
      {"odd kinds are text", "blob", R"({"src":"blob"})", R"({"type":"text","src":"blob"})",
       dp_binding("2", R"({"code":"blob","kind":"Raw","spec":{},"report_type":null})", kNoTrigger, false)},
      {"an existing property is replaced in place, binding and all", "power", R"({"src":"x"})",
       R"({"type":"binary","src":"x","rw":true})",
       dp_binding("2", R"({"code":"x","kind":"Boolean","spec":{},"report_type":null})", kNoTrigger, true)},
  };
  // A single patch per fixture means the count is 2 + 1 = 3 and the last plan is the one just
  // added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Added a = add(c.name, c.patch);
    ASSERT_EQ(a.outcome, "ok");
    EXPECT_EQ(a.declaration, c.declaration);
    EXPECT_EQ(a.binding, c.binding);
    EXPECT_EQ(a.plans, 3u);
    const std::string code(J(c.patch)["src"].as_string());
    EXPECT_EQ(a.plan, override_plan(code.c_str()));
  }
}

TEST(DpProperty, PlacesInDescriptorAndBindings) {
  // A new property goes to the end of the descriptor and of the bindings;
  // a replaced one keeps its place. Each DP property gets a plan of its
  // own, in patch order.
  Assembly a = sample_assembly();
  // One existing plan, so the three DP properties get plans 1, 2 and 3, with "more" pointing at 3.
  std::vector<Plan> plans(1);
  const Value block = J(R"({"props":{"extra":{"src":"mode"},"power":{"src":"x"},"more":{"src":"temp_current"}}})");
  ASSERT_EQ(outcome(apply_property_patches(a, plans, block, device(), J("{}"))), "ok");
  std::string names;
  for (const Member& m : a.descriptor["props"].as_object()) names += m.key + " ";
  EXPECT_EQ(names, "available power temp go beep extra more ");
  // power is rebound to DP x, which is writable because x is in function. more is read-only
  // because temp_current is only in status_range.
  EXPECT_EQ(bindings_summary(a), "power:dp:rw temp:layout:rw go:layout:rw beep:layout:ro extra:dp:rw more:dp:ro");
  ASSERT_EQ(plans.size(), 4u);
  EXPECT_EQ(plans[1].key, "mode");
  EXPECT_EQ(plans[2].key, "x");
  EXPECT_EQ(plans[3].key, "temp_current");
  EXPECT_EQ(source_plan(a.bindings.find("more")->source), std::optional<uint64_t>(3));
}

// Every failing patch leaves the plan list at its starting size of 2. An unknown src, rw or a
// trigger on a DP absent from function, and a type the DP kind cannot take each fail with their
// own message.
TEST(DpProperty, Failures) {
  struct Case {
    const char* patch;
    const char* error;
  };
  const Case cases[] = {
      {R"({"src":"nope"})", "override: props.p.src: no dp nope"},
      {R"({"src":"temp_current","rw":true})", "override: dp is not writable"},
      {R"({"src":"temp_current","type":"trigger","send":1})", "override: dp is not writable"},
      {R"({"src":"temp_current","type":"select"})", "override: property type does not fit dp"},
      {R"({"src":"temp_current","type":"binary"})", "override: property type does not fit dp"},
      {R"({"src":"mode","type":"number"})", "override: property type does not fit dp"},
      // An unknown kind counts as text first, so only the kind check refuses it...
      {R"({"src":"odd"})", "override: invalid dp kind"},
      {R"({"src":"odd","type":"text"})", "override: invalid dp kind"},
      // ...after the type and writability checks.
      {R"({"src":"odd","type":"number"})", "override: property type does not fit dp"},
      {R"({"src":"odd","type":"trigger","send":1})", "override: dp is not writable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    const Added a = add("p", c.patch);
    EXPECT_EQ(a.outcome, c.error);
    EXPECT_EQ(a.plans, 2u);
  }
}

// Maps each DP kind to the property type used when a patch gives none: Integer to number, Boolean
// to binary, Enum to select, and the remaining kinds listed to text. kind_name labels a failing
// pair.
TEST(DpProperty, NaturalTypes) {
  const std::pair<DpKind, const char*> cases[] = {
      {DpKind::Integer, "number"}, {DpKind::Boolean, "binary"}, {DpKind::Enum, "select"}, {DpKind::Bitmap, "text"},
      {DpKind::Json, "text"},      {DpKind::Raw, "text"},       {DpKind::String, "text"},
  };
  for (const auto& [kind, type] : cases) EXPECT_EQ(natural_property_type(kind), type) << kind_name(kind);
}

}  // namespace
}  // namespace kesvo
