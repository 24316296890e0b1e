// Property patches of existing properties, the device patch and the pruning
// of "groups"; the patches that add DP properties are in dp_property_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patches/property_patches.h"
#include "patches_fixture.h"

namespace kesvo {
namespace {

// Per the cases, rw:false also strips "role" when the role is in rw_roles: temp's "target" goes,
// power's "switch" stays.
const Value& rules() {
  static const Value r = J(R"({"rw_roles":["target","level"]})");
  return r;
}

// The three things a patch can change, each as text so tests can compare them as strings.
struct Patched {
  std::string outcome;
  std::string props;     // descriptor["props"], compact
  std::string bindings;  // bindings_summary
};

// The assembly is taken by value, so every call starts from a fresh sample. The second object
// passed is empty. None of these blocks adds a property, so no plan may appear.
Patched patch(const char* block, Assembly a = sample_assembly()) {
  std::vector<Plan> plans;
  const Status s = apply_property_patches(a, plans, J(block), Value::object(), rules());
  EXPECT_TRUE(plans.empty());
  return {outcome(s), to_json(a.descriptor["props"]), bindings_summary(a)};
}

// Each constant is one member of kSampleProps as text. kAvailable carries the opening brace and a
// trailing comma, so props_of can rebuild the expected props with one member swapped.
constexpr const char* kAvailable = R"({"available":{"type":"binary","role":"available"},)";
constexpr const char* kPower =
    R"("power":{"type":"binary","rw":true,"role":"switch","label":"Power","src":"switch","group":"g1"})";
constexpr const char* kTemp =
    R"("temp":{"type":"number","rw":true,"role":"target","min":5,"max":35,"unit":"C","src":"temp_set"})";
constexpr const char* kGo = R"("go":{"type":"trigger","src":"go"})";
constexpr const char* kBeep = R"("beep":{"type":"event","options":["a","b"],"src":"beep"})";
// The untouched sample's bindings; "available" has no binding, so it never appears.
constexpr const char* kAllBound = "power:layout:rw temp:layout:rw go:layout:rw beep:layout:ro";

// Joins the members with commas after kAvailable and closes the object, so props_of({kPower,
// kTemp, kGo, kBeep}) equals kSampleProps.
std::string props_of(std::initializer_list<std::string> members) {
  std::string out = kAvailable;
  bool first = true;
  for (const std::string& m : members) {
    if (!first) out += ",";
    out += m;
    first = false;
  }
  return out + "}";
}

// Removals move the last member into the gap. For temp with rw:false,
// {type,rw,role,min,max,unit,src} loses rw, src moves to slot 1, then role goes and unit takes
// slot 2, giving {type,src,unit,min,max}. Replacing a member keeps its place; new members go to
// the end.
TEST(PropertyPatches, PatchExistingProperties) {
  struct Case {
    const char* what;
    const char* block;
    std::string props;
    const char* bindings;
  };
  const Case cases[] = {
      {"no block changes nothing", "{}", kSampleProps, kAllBound},
      {"hide removes the property and its binding, the last of each taking the gap",
       R"({"props":{"power":{"hide":true}}})", props_of({kBeep, kTemp, kGo}),
       "beep:layout:ro temp:layout:rw go:layout:rw"},
      {"hide false leaves the property", R"({"props":{"go":{"hide":false}}})", kSampleProps, kAllBound},
      // A removed member's place goes to the declaration's last member.
      {"a null label removes it", R"({"props":{"power":{"label":null}}})",
       props_of({R"("power":{"type":"binary","rw":true,"role":"switch","group":"g1","src":"switch"})", kTemp, kGo,
                 kBeep}),
       kAllBound},
      {"a label replaces in place, class and category are appended in member order",
       R"({"props":{"power":{"category":"config","class":"outlet","label":"Hall"}}})",
       props_of({R"("power":{"type":"binary","rw":true,"role":"switch","label":"Hall","src":"switch","group":"g1",)"
                 R"("class":"outlet","category":"config"})",
                 kTemp, kGo, kBeep}),
       kAllBound},
      {"unit and series on a number",
       R"({"props":{"temp":{"series":"gauge","unit":"F"}}})",
       props_of({kPower,
                 R"("temp":{"type":"number","rw":true,"role":"target","min":5,"max":35,"unit":"F","src":"temp_set",)"
                 R"("series":"gauge"})",
                 kGo, kBeep}),
       kAllBound},
      {"rw false on a number whose role is an rw role drops rw and role and the binding's writes",
       R"({"props":{"temp":{"rw":false}}})",
       props_of({kPower, R"("temp":{"type":"number","src":"temp_set","unit":"C","min":5,"max":35})", kGo, kBeep}),
       "power:layout:rw temp:layout:ro go:layout:rw beep:layout:ro"},
      {"rw false keeps a role that is not an rw role",
       R"({"props":{"power":{"rw":false}}})",
       props_of({R"("power":{"type":"binary","group":"g1","role":"switch","label":"Power","src":"switch"})", kTemp,
                 kGo, kBeep}),
       "power:layout:ro temp:layout:rw go:layout:rw beep:layout:ro"},
      {"a role patched first is what rw false looks at",
       R"({"props":{"power":{"role":"level","rw":false}}})",
       props_of({R"("power":{"type":"binary","group":"g1","src":"switch","label":"Power"})", kTemp, kGo, kBeep}),
       "power:layout:ro temp:layout:rw go:layout:rw beep:layout:ro"},
      {"patches apply in order: a property hidden first is gone for the next patch",
       R"({"props":{"beep":{"hide":true},"go":{"label":"Go"}}})",
       props_of({kPower, kTemp, R"("go":{"type":"trigger","src":"go","label":"Go"})"}),
       "power:layout:rw temp:layout:rw go:layout:rw"},
  };
  // Each case patches its own fresh sample, so the cases do not affect each other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Patched p = patch(c.block);
    EXPECT_EQ(p.outcome, "ok");
    EXPECT_EQ(p.props, c.props);
    EXPECT_EQ(p.bindings, c.bindings);
  }
}

// Cases cover the untouchable "available", unknown names, number-only keys, and read-only on
// trigger or event. Each expected string is what outcome renders for an Override error.
TEST(PropertyPatches, Failures) {
  struct Case {
    const char* block;
    const char* error;
  };
  const Case cases[] = {
      {R"({"props":{"available":{"label":"Online"}}})", "override: props.available cannot be overridden"},
      {R"({"props":{"available":{"src":"switch"}}})", "override: props.available cannot be overridden"},
      {R"({"props":{"x":{"hide":true}}})", "override: props.x: no such property"},
      {R"({"props":{"x":{"label":"X"}}})", "override: props.x: no such property"},
      {R"({"props":{"power":{"unit":"W"}}})", "override: unit only applies to number"},
      {R"({"props":{"beep":{"series":"counter"}}})", "override: series only applies to number"},
      {R"({"props":{"go":{"rw":false}}})", "override: trigger/event cannot be made read only"},
      {R"({"props":{"beep":{"rw":false}}})", "override: trigger/event cannot be made read only"},
      // A null unit removes without looking at the type.
      {R"({"props":{"power":{"unit":null},"y":{}}})", "override: props.y: no such property"},
  };
  // Only the outcome is checked here; props and bindings after a failure are not compared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(patch(c.block).outcome, c.error);
  }
}

TEST(PropertyPatches, PropertyWithoutBinding) {
  // A property the assembly has no binding for is patched all the same.
  Assembly a = sample_assembly();
  a.bindings.erase("temp");
  const Patched p = patch(R"({"props":{"temp":{"rw":false}}})", a);
  EXPECT_EQ(p.outcome, "ok");
  EXPECT_EQ(p.props,
            props_of({kPower, R"("temp":{"type":"number","src":"temp_set","unit":"C","min":5,"max":35})", kGo, kBeep}));
  EXPECT_EQ(p.bindings, "power:layout:rw beep:layout:ro go:layout:rw");
}

// Returns the whole descriptor, so device patches can be seen, or the rendered failure.
std::string descriptor_after(const char* block, Assembly a) {
  std::vector<Plan> plans;
  const Status s = apply_property_patches(a, plans, J(block), Value::object(), rules());
  return s.ok() ? to_json(a.descriptor) : outcome(s);
}

// The device block edits top-level descriptor members. A null removes the member, a value replaces
// it in place or appends it, and a null "label" on a descriptor without one changes nothing. Every
// result also has "g2" pruned, since no property names it.
TEST(PropertyPatches, DevicePatch) {
  const std::string head = std::string(R"({"il":0,"id":"d1","source":"kesvo","props":)") + kSampleProps +
                           R"(,"identifiers":{"kesvo_id":"d1"})";
  const std::string groups = R"("groups":{"g1":{"kind":"light"}})";
  struct Case {
    const char* block;
    std::string descriptor;
  };
  const Case cases[] = {
      // "model" goes; the last member ("groups", g2 pruned) takes its place.
      {R"({"device":{"model":null}})", head + R"(,"kind":"light",)" + groups + "}"},
      {R"({"device":{"vendor":"Acme","kind":"plug","label":null}})",
       head + R"(,"kind":"plug","model":"M1",)" + groups + R"(,"vendor":"Acme"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    EXPECT_EQ(descriptor_after(c.block, sample_assembly()), c.descriptor);
  }
}

// Only groups named by some property's string "group" member are kept; a groups object left empty
// is removed.
TEST(PropertyPatches, GroupsArePrunedToThoseInUse) {
  struct Case {
    const char* what;
    std::string props;
    const char* groups;
    const char* block;
    const char* expected;  // descriptor["groups"], or "absent"
  };
  // With groups g1 to g4 and only g3 and g4 in use: dropping g1 moves g4 to the front (g4, g2,
  // g3), then dropping g2 moves g3 into its slot, giving g4, g3.
  const std::string two_groups = std::string(kAvailable) +
                                 R"("a":{"type":"text","group":"g3"},"b":{"type":"text","group":"g4"}})";
  const Case cases[] = {
      {"only g1 is named", kSampleProps, R"({"g1":{"kind":"light"},"g2":{"kind":"fan"}})", "{}",
       R"({"g1":{"kind":"light"}})"},
      {"no property has a group", kSampleProps, R"({"g1":{"kind":"light"},"g2":{"kind":"fan"}})",
       R"({"props":{"power":{"hide":true}}})", "absent"},
      {"an empty groups object goes too", kSampleProps, "{}", "{}", "absent"},
      {"groups leave as object members do: the last one takes each gap", two_groups,
       R"({"g1":{},"g2":{},"g3":{},"g4":{}})", "{}", R"({"g4":{},"g3":{}})"},
      {"a group member that is not a string names nothing",
       std::string(kAvailable) + R"("a":{"type":"text","group":1}})", R"({"1":{},"g":{}})", "{}", "absent"},
      {"groups that are not an object are left alone", kSampleProps, "[]", "{}", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assembly a = sample_assembly(c.props, c.groups);
    std::vector<Plan> plans;
    // The ASSERT ends the whole test, not just the case, if a patch fails.
    ASSERT_TRUE(apply_property_patches(a, plans, J(c.block), Value::object(), rules()).ok());
    const Value* groups = a.descriptor.find("groups");
    EXPECT_EQ(groups ? to_json(*groups) : "absent", c.expected);
  }
}

}  // namespace
}  // namespace kesvo
