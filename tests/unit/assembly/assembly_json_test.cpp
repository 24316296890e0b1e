/*
 * Reads and writes an Assembly as JSON and checks both directions against fixed texts.
 * assembly_from_json turns the text into an Assembly, and assembly_to_json plus to_json write it
 * back. The round trip must give back the written form byte for byte, whatever the member order of
 * the input. The read errors are exact messages that name the path to the failing member, joined
 * by ": ". BindingMap is then checked to keep its bindings in the same order a JSON object keeps
 * its members.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/assembly.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// One binding of every source kind, in the written form.
constexpr const char* kAssembly =
    R"({"descriptor":{"il":0,"props":{"available":{"type":"binary","role":"available"}}},)"
    R"("bindings":{)"
    R"("power":{"source":{"kind":"layout","plan":0,"row":2},"writable":true,"total":0.0,"last_ts":null},)"
    R"("energy":{"source":{"kind":"dp","plan":1,"role":{"code":"e","kind":"Integer","spec":{"min":0},"report_type":null},)"
    R"("trigger":false,"send":null},"writable":false,"total":12.5,"last_ts":1001},)"
    R"("ring":{"source":{"kind":"dp","plan":2,"role":{"code":"r","kind":"Boolean","spec":null,"report_type":"x"},)"
    R"("trigger":true,"send":true},"writable":true,"total":0.0,"last_ts":null},)"
    R"("mood":{"source":{"kind":"machine","index":0},"writable":true,"total":0.0,"last_ts":null},)"
    R"("cover_state":{"source":{"kind":"motion","prop":"cover_state","group":null,"command":"control",)"
    R"("target_code":"percent_control","position":null,"words":{"open":"open","close":"close","stop":"stop"},)"
    R"("settle":5,"mode":"inferred","invert_report":false},"writable":false,"total":0.0,"last_ts":null}},)"
    R"("unsupported":["sensor:x"],"covers":[[0,"",null,false],[3,"fan_","fan",true]]})";

// On a read failure, records the error message as a test failure and returns an empty Assembly, so
// the test goes on and its later size checks fail too.
Assembly read(const Value& json) {
  auto r = assembly_from_json(json);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Assembly{};
}

// kAssembly is already in the written form, so any change in member order, in number form (12.5,
// 0.0, 1001) or in nulls shows up as a text difference.
TEST(AssemblyJson, RoundTrip) {
  const Assembly a = read(J(kAssembly));
  EXPECT_EQ(to_json(assembly_to_json(a)), kAssembly);
  ASSERT_EQ(a.bindings.size(), 5u);
  // Indexes follow the order of kAssembly: 4 is cover_state, 1 is energy with plan 1, and 3 is
  // mood, a machine source that has no plan and so gives nullopt.
  EXPECT_EQ(source_kind(a.bindings.at(4).binding.source), SourceKind::Motion);
  EXPECT_EQ(source_plan(a.bindings.at(1).binding.source), std::optional<uint64_t>(1));
  EXPECT_EQ(source_plan(a.bindings.at(3).binding.source), std::nullopt);
  // Lookup by name reaches the energy binding, whose total member read as 12.5.
  EXPECT_EQ(a.bindings.find("energy")->slot.total, 12.5);

  // Members in another order and extra members read back into the written
  // order; an integer total is written as a float.
  const char* shuffled =
      R"({"covers":[],"extra":1,"unsupported":[],"bindings":{"p":{"last_ts":"t","total":3,"writable":false,)"
      R"("source":{"row":1,"plan":0,"kind":"layout","x":0}}},"descriptor":null})";
  // The "extra" member and the source's "x" are dropped, the string last_ts "t" is kept as it is,
  // the integer total 3 comes out as 3.0, and a null descriptor stays null.
  EXPECT_EQ(to_json(assembly_to_json(read(J(shuffled)))),
            R"({"descriptor":null,"bindings":{"p":{"source":{"kind":"layout","plan":0,"row":1},"writable":false,)"
            R"("total":3.0,"last_ts":"t"}},"unsupported":[],"covers":[]})");
}

// Each text must fail with exactly its message, so a change to any wording or to the path prefix
// breaks this test.
TEST(AssemblyJson, ReadErrors) {
  const char* binding = R"({"source":{"kind":"layout","plan":0,"row":0},"writable":true,"total":0.0,"last_ts":null})";
  // Puts the given text in as the only binding "p" of an assembly that is otherwise valid, so only
  // that binding can fail.
  auto with_binding = [](const std::string& b) {
    return R"({"descriptor":{},"bindings":{"p":)" + b + R"(},"unsupported":[],"covers":[]})";
  };
  // Wraps a source in a binding that is otherwise valid, so the failure comes from the source
  // alone.
  auto with_source = [&](const std::string& s) {
    return with_binding(R"({"source":)" + s + R"(,"writable":true,"total":0.0,"last_ts":null})");
  };
  // The first members of a motion source; each motion case adds the rest, with one member left out
  // or given a wrong value.
  const std::string motion_start = R"({"kind":"motion","prop":"s","group":null,"command":null,"target_code":null,)";
  // The dp cases with role ["c","Boolean",null,null] show that a role is also accepted as an array
  // of four values, so those cases fail later, at trigger or send. The three-value cover slot
  // reports "found 3".
  const std::pair<std::string, const char*> cases[] = {
      {"[]", "expected an assembly object, found an array"},
      {R"({"bindings":{},"unsupported":[],"covers":[]})", "missing field `descriptor`"},
      {R"({"descriptor":{},"unsupported":[],"covers":[]})", "missing field `bindings`"},
      {R"({"descriptor":{},"bindings":[],"unsupported":[],"covers":[]})", "bindings: expected an object, found an array"},
      {R"({"descriptor":{},"bindings":{},"covers":[]})", "missing field `unsupported`"},
      {R"({"descriptor":{},"bindings":{},"unsupported":["a",1],"covers":[]})",
       "unsupported: expected an array of strings, found an item that is a number"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[]})", "missing field `covers`"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":{}})", "covers: expected an array, found an object"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[0,"",null,false],{}]})",
       "covers: 1: expected a cover slot [plan, prefix, group, hazardous], found an object"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[0,"",null]]})",
       "covers: 0: a cover slot must hold exactly four values [plan, prefix, group, hazardous], found 3"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[-1,"",null,false]]})",
       "covers: 0: plan: expected a non-negative integer, found a number"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[0,null,null,false]]})",
       "covers: 0: prefix: expected a string, found null"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[0,"",1,false]]})",
       "covers: 0: group: expected a string or null, found a number"},
      {R"({"descriptor":{},"bindings":{},"unsupported":[],"covers":[[0,"",null,1]]})",
       "covers: 0: hazardous: expected a boolean, found a number"},
      // Bindings: every member required.
      {with_binding("1"), R"(bindings: "p": expected a binding object, found a number)"},
      {with_binding(R"({"writable":true,"total":0.0,"last_ts":null})"), R"(bindings: "p": missing field `source`)"},
      {with_binding(R"({"source":{"kind":"machine","index":0},"total":0.0,"last_ts":null})"),
       R"(bindings: "p": missing field `writable`)"},
      {with_binding(R"({"source":{"kind":"machine","index":0},"writable":1,"total":0.0,"last_ts":null})"),
       R"(bindings: "p": writable: expected a boolean, found a number)"},
      {with_binding(R"({"source":{"kind":"machine","index":0},"writable":true,"last_ts":null})"),
       R"(bindings: "p": missing field `total`)"},
      {with_binding(R"({"source":{"kind":"machine","index":0},"writable":true,"total":"0","last_ts":null})"),
       R"(bindings: "p": total: expected a number, found a string)"},
      {with_binding(R"({"source":{"kind":"machine","index":0},"writable":true,"total":0})"),
       R"(bindings: "p": missing field `last_ts`)"},
      // Sources: the kind decides the members, all required.
      {with_source("[]"), R"(bindings: "p": source: expected a source object, found an array)"},
      {with_source(R"({"plan":0,"row":0})"), R"(bindings: "p": source: missing field `kind`)"},
      {with_source(R"({"kind":"row"})"), R"(bindings: "p": source: kind: unknown source kind "row")"},
      {with_source(R"({"kind":"layout","plan":0})"), R"(bindings: "p": source: missing field `row`)"},
      {with_source(R"({"kind":"layout","plan":"0","row":0})"),
       R"(bindings: "p": source: plan: expected a non-negative integer, found a string)"},
      {with_source(R"({"kind":"dp","plan":0,"trigger":false,"send":null})"), R"(bindings: "p": source: missing field `role`)"},
      {with_source(R"({"kind":"dp","plan":0,"role":{"code":"c","kind":"Nope","spec":null,"report_type":null},"trigger":false,"send":null})"),
       R"(bindings: "p": source: role: invalid dp kind)"},
      {with_source(R"({"kind":"dp","plan":0,"role":["c","Boolean",null,null],"trigger":null,"send":null})"),
       R"(bindings: "p": source: trigger: expected a boolean, found null)"},
      {with_source(R"({"kind":"dp","plan":0,"role":["c","Boolean",null,null],"trigger":true})"),
       R"(bindings: "p": source: missing field `send`)"},
      {with_source(R"({"kind":"machine"})"), R"(bindings: "p": source: missing field `index`)"},
      {with_source(motion_start + R"("words":null,"settle":0,"mode":"none","invert_report":false})"),
       R"(bindings: "p": source: missing field `position`)"},
      {with_source(motion_start + R"("position":null,"words":null,"settle":0,"mode":"up","invert_report":false})"),
       R"(bindings: "p": source: mode: expected "control", "inferred" or "none", found a string)"},
  };
  // ASSERT stops the test at the first text that reads without error, because every case after it
  // would be meaningless.
  for (const auto& [text, message] : cases) {
    auto r = assembly_from_json(J(text));
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

// A default Binding writes writable false, last_ts null and its zero total as 0.0, the same as a
// total read from JSON.
TEST(AssemblyJson, NewBindingWritesItsTotalAsAFloat) {
  Binding b;
  b.source = MachineSource{2};
  EXPECT_EQ(to_json(binding_to_json(b)),
            R"({"source":{"kind":"machine","index":2},"writable":false,"total":0.0,"last_ts":null})");
}

TEST(BindingMap, FollowsTheJsonObjectRules) {
  // Lists the names in iteration order and marks each writable binding with "+".
  auto names = [](const BindingMap& m) {
    std::string out;
    for (const NamedBinding& b : m) out += b.name + (b.binding.writable ? "+" : "") + " ";
    return out;
  };
  BindingMap m;
  m.append_new("a", Binding{});
  m.append_new("b", Binding{});
  m.append_new("c", Binding{});
  m.append_new("d", Binding{});
  // Setting an existing name replaces in place; a new one is appended.
  m.set("b", Binding{LayoutSource{}, true, {}});
  m.set("e", Binding{});
  EXPECT_EQ(names(m), "a b+ c d e ");
  // Erasing moves the last binding into the gap, like a JSON object.
  EXPECT_TRUE(m.erase("b"));
  EXPECT_FALSE(m.erase("b"));
  EXPECT_EQ(names(m), "a e c d ");
  // d is now the last binding, so erasing it moves nothing.
  EXPECT_TRUE(m.erase("d"));
  EXPECT_EQ(names(m), "a e c ");
  EXPECT_EQ(m.index_of("c"), 2u);
  EXPECT_EQ(m.find("zz"), nullptr);

  // The same steps on a JSON Object give the same order, which is the behaviour BindingMap must
  // match.
  Value o = J(R"({"a":0,"b":1,"c":2,"d":3})");
  o.as_object().set("e", Value(4));
  o.as_object().erase("b");
  o.as_object().erase("d");
  EXPECT_EQ(to_json(o), R"({"a":0,"e":4,"c":2})");
}

}  // namespace
}  // namespace kesvo
