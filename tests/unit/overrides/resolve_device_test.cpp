// Resolution of a device for a driver build: quirk, host dpmap, the
// effective override block and its DP definitions, renames, aliases and
// removals.
#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"
#include "overrides/resolve_device.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Product p1 has a quirk that maps dpid 101 to va_battery and turns the
// initial "switch" status 0/1 into a boolean; p2 has none.
constexpr const char* kRules = R"({
  "constants": {"manufacturer": "Kesvo"},
  "strategies": ["default", "enum", "dj_v2_color_alg"],
  "quirks": {"p1": {
    "ops": [
      {"op": "DefineDp", "dpid": 101, "code": "va_battery", "mode": "RW", "type": "value",
       "values": {"min": 0, "max": 100}},
      {"op": "MapInitialStatus", "code": "switch", "mapping": [[0, false], [1, true]]}],
    "meta": {"manufacturer": "Maker", "model": "M1", "model_id": "m-1"}}},
  "cover_defaults": {}
})";

// The rule pack with `overrides` (JSON text) as its override map.
Value rules_with(const char* overrides) {
  // Each call parses kRules anew, so setting an override map never alters a value shared by other
  // cases.
  Value rules = J(kRules);
  // A null pointer leaves the rule pack without an "overrides" member.
  if (overrides) rules.member("overrides") = J(overrides);
  return rules;
}

// Designated initialisers let each case set only what it needs. A null input means absent, and a
// null expectation means that part is not compared.
struct Case {
  const char* what;
  const char* device;
  const char* pack = nullptr;   // the rule pack's override map
  const char* host = nullptr;   // the host's override map (absent: null)
  const char* dpmap = nullptr;  // the host's dpmap
  // With false, product quirks are skipped, so p1's dpid 101 and its switch 0/1 mapping are
  // unknown.
  bool use_quirks = true;
  // Expected texts; for a failing case `device` holds the message.
  const char* expected_device = nullptr;
  const char* expected_block = nullptr;
  const char* expected_dpmap = nullptr;
};

// An absent dpmap or host map is passed as a null Value, not an empty object. The pack goes
// through rules_with.
Result<ResolvedDevice> resolve(const Case& c) {
  // The order is device, quirks flag, host dpmap, host overrides, rules.
  return resolve_device(J(c.device), c.use_quirks, c.dpmap ? J(c.dpmap) : Value(), c.host ? J(c.host) : Value(),
                        rules_with(c.pack));
}

// Each case must resolve; only the expectations it sets are compared. In the merge case, the
// device block (id d1) wins over the product block (p2) member by member. category becomes cz over
// kg, remove ["x"] comes from p2, and dp maps merge by dpid, giving 1 then 2. Because 1 has no
// mode it lands in both tables, while 2 (mode R) goes to status_range only. In the refine case,
// the host's auto true replaces the pack's false while expose_unused stays.
TEST(ResolveDevice, AppliesTheEffectiveBlock) {
  // In the first case, the quirk defines 101 as va_battery (RW, min 0, max 100) and the pack
  // renames it to battery. Both tables gain battery with the quirk's spec, and status_range also
  // gets report_type null. In status {va_battery, temp, switch}, va_battery is removed and the
  // last member, switch, takes its place. The renamed member is then appended, giving {switch,
  // temp, battery}. switch 1 becomes true through the quirk's mapping.
  const Case cases[] = {
      {.what = "rename through the quirk's dpmap: the removed member's place goes to the last member, "
               "the renamed member is appended",
       .device = R"({"id":"d1","product_id":"p1","function":{},"status_range":{"temp":{"type":"value","values":{}}},)"
                 R"("status":{"va_battery":80,"temp":5,"switch":1}})",
       .pack = R"({"p1":{"dp":{"101":{"code":"battery"}}}})",
       .expected_device =
           R"({"id":"d1","product_id":"p1","function":{"battery":{"type":"value","values":{"min":0,"max":100}}},)"
           R"("status_range":{"temp":{"type":"value","values":{}},)"
           R"("battery":{"type":"value","values":{"min":0,"max":100},"report_type":null}},)"
           R"("status":{"switch":true,"temp":5,"battery":80}})",
       .expected_block = R"({"dp":{"101":{"code":"battery"}}})",
       .expected_dpmap = R"({"101":"battery"})"},
      {.what = "a renamed member replaces a member of the new name in place",
       .device = R"({"id":"d1","product_id":"p1","status":{"battery":1,"va_battery":80,"temp":5}})",
       .host = R"({"d1":{"dp":{"101":{"code":"battery"}}}})",
       .expected_device =
           R"({"id":"d1","product_id":"p1","status":{"battery":80,"temp":5},)"
           R"("function":{"battery":{"type":"value","values":{"min":0,"max":100}}},)"
           R"("status_range":{"battery":{"type":"value","values":{"min":0,"max":100},"report_type":null}}})",
       .expected_dpmap = R"({"101":"battery"})"},
      {.what = "rename through the host's dpmap",
       .device = R"({"id":"d1","product_id":"p2","function":{"old":{"type":"Boolean"},"x":{"type":"Boolean"}},)"
                 R"("status_range":{"old":{"type":"Boolean"}},"status":{"old":true}})",
       .host = R"({"p2":{"dp":{"7":{"code":"new"}}}})",
       .dpmap = R"({"7":"old","8":"other"})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{"x":{"type":"Boolean"},"new":{"type":"Boolean"}},)"
                          R"("status_range":{"new":{"type":"Boolean"}},"status":{"new":true}})",
       .expected_dpmap = R"({"7":"new","8":"other"})"},
      {.what = "rename of a DP known only through its local strategy",
       .device = R"({"id":"d1","product_id":"p2","function":{"colour":{"type":"String"}},)"
                 R"("status_range":{"colour":{"type":"String"}},"status":{"colour":"ff"},)"
                 R"("local_strategy":{"24":{"value_convert":"dj_v2_color_alg","status_code":"unused",)"
                 R"("config_item":{"statusFormat":"{\"colour\":\"$\"}"}}}})",
       .pack = R"({"p2":{"dp":{"24":{"code":"light_colour"}}}})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{"light_colour":{"type":"String"}},)"
                          R"("status_range":{"light_colour":{"type":"String"}},"status":{"light_colour":"ff"},)"
                          R"("local_strategy":{"24":{"value_convert":"dj_v2_color_alg","status_code":"unused",)"
                          R"("config_item":{"statusFormat":"{\"colour\":\"$\"}"}}}})",
       .expected_dpmap = "{}"},
      {.what = "definitions: R only, W with values and report type, RW by default",
       .device = R"({"id":"d1","product_id":"p2","function":{"battery":{"type":"Integer","values":{}},)"
                 R"("switch":{"type":"Boolean"}}})",
       .pack = R"({"p2":{"dp":{"101":{"code":"battery","type":"value","mode":"R"},)"
               R"("5":{"code":"w","type":"bool","mode":"W","values":{"x":1},"report_type":"r"},)"
               R"("6":{"code":"z","type":"Enum"}}}})",
       .expected_device = R"({"id":"d1","product_id":"p2",)"
                          R"("function":{"switch":{"type":"Boolean"},"w":{"type":"bool","values":{"x":1}},)"
                          R"("z":{"type":"Enum","values":{}}},)"
                          R"("status_range":{"battery":{"type":"value","values":{},"report_type":null},)"
                          R"("z":{"type":"Enum","values":{},"report_type":null}},"status":{}})",
       .expected_dpmap = R"({"101":"battery","5":"w","6":"z"})"},
      {.what = "enum aliases rewrite the range in both tables and the reported word; other kinds keep theirs",
       .device = R"({"id":"d1","product_id":"p2",)"
                 R"("function":{"mode":{"type":"Enum","values":"{\"range\":[\"cold\",\"hot\"]}"}},)"
                 R"("status_range":{"mode":{"type":"enum","values":{"range":["cold","hot"],"unit":"x"}},)"
                 R"("level":{"type":"Integer","values":{"min":0,"max":10}}},"status":{"mode":"cold","level":3}})",
       .pack = R"({"p2":{"remap":{"mode":{"alias":{"cold":"cool"}},"level":{"invert":true}}}})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{"mode":{"type":"Enum","values":{"range":["cool","hot"]}}},)"
                          R"("status_range":{"mode":{"type":"enum","values":{"range":["cool","hot"],"unit":"x"}},)"
                          R"("level":{"type":"Integer","values":{"min":0,"max":10}}},"status":{"mode":"cool","level":3}})"},
      {.what = "an unreadable spec gets an empty range; words without an alias stay",
       .device = R"({"id":"d1","product_id":"p2","function":{"m":{"type":"Enum","values":"oops"}},)"
                 R"("status_range":{"m":{"type":"Enum","values":{"range":["a",1,"b"]}}},"status":{"m":"b"}})",
       .pack = R"({"p2":{"remap":{"m":{"alias":{"a":"x"}}}}})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{"m":{"type":"Enum","values":{"range":[]}}},)"
                          R"("status_range":{"m":{"type":"Enum","values":{"range":["x",1,"b"]}}},"status":{"m":"b"}})"},
      {.what = "remove across the three tables and every dpmap member of the code",
       .device = R"({"id":"d1","product_id":"p2","function":{"a":{"type":"Boolean"},"b":{"type":"Boolean"},)"
                 R"("c":{"type":"Boolean"}},"status_range":{"a":{"type":"Boolean"},"b":{"type":"Boolean"}},)"
                 R"("status":{"a":true,"b":false,"c":true}})",
       .pack = R"({"p2":{"remove":["a","missing"]}})",
       .dpmap = R"({"1":"a","2":"b","3":"a","4":"d","5":"e"})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{"c":{"type":"Boolean"},"b":{"type":"Boolean"}},)"
                          R"("status_range":{"b":{"type":"Boolean"}},"status":{"c":true,"b":false}})",
       .expected_dpmap = R"({"5":"e","2":"b","4":"d"})"},
      {.what = "a host block refines the rule pack's block member by member",
       .device = R"({"id":"d1","product_id":"p2"})",
       .pack = R"({"p2":{"auto":false,"expose_unused":true}})",
       .host = R"({"p2":{"auto":true}})",
       .expected_device = R"({"id":"d1","product_id":"p2","function":{},"status_range":{},"status":{}})",
       .expected_block = R"({"auto":true,"expose_unused":true})"},
      {.what = "the product block and then the device block, which wins",
       .device = R"({"id":"d1","product_id":"p2","category":"wk"})",
       .pack = R"({"d1":{"category":"cz","dp":{"2":{"code":"b","type":"Boolean","mode":"R"}}},)"
               R"("p2":{"category":"kg","remove":["x"],"dp":{"1":{"code":"a","type":"Boolean"}}}})",
       .expected_device = R"({"id":"d1","product_id":"p2","category":"cz",)"
                          R"("function":{"a":{"type":"Boolean","values":{}}},)"
                          R"("status_range":{"a":{"type":"Boolean","values":{},"report_type":null},)"
                          R"("b":{"type":"Boolean","values":{},"report_type":null}},"status":{}})",
       .expected_block = R"({"category":"cz","remove":["x"],"dp":{"1":{"code":"a","type":"Boolean"},)"
                         R"("2":{"code":"b","type":"Boolean","mode":"R"}}})",
       .expected_dpmap = R"({"1":"a","2":"b"})"},
      {.what = "a converter declared in one block and written in the other passes the final check",
       .device = R"({"id":"d1","product_id":"p2"})",
       .pack = R"({"p2":{"converters":{"declarative":{"props":{"p":{"type":"number","rw":true}}}}},)"
               R"("d1":{"converters":{"declarative":{"write":{"p":[{"set":"state.p","value":1}]}}}}})",
       .expected_block = R"({"converters":{"declarative":{"props":{"p":{"type":"number","rw":true}},)"
                         R"("write":{"p":[{"set":"state.p","value":1}]}}}})"},
      {.what = "without quirks the quirk is skipped and the host dpmap is all there is",
       .device = R"({"id":"d1","product_id":"p1","status":{"switch":1}})",
       .dpmap = R"({"3":"switch"})",
       .use_quirks = false,
       .expected_device = R"({"id":"d1","product_id":"p1","status":{"switch":1},"function":{},"status_range":{}})",
       .expected_block = "{}",
       .expected_dpmap = R"({"3":"switch"})"},
  };
  // In the definitions case, battery (mode R) leaves function and enters status_range with values
  // {}. w (mode W) goes to function only, keeping its values, and its report_type is not copied
  // there. z (no mode) enters both tables. In the alias case, the function range given as JSON
  // text becomes an object, status_range keeps its unit, and status cold becomes cool. An invert
  // remap leaves level alone. An unparsable spec yields range [], and non-string or unaliased
  // words stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = resolve(c);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The expectations are whole serialised texts, which pins member order. In the removal case,
    // dpmap {1:a,2:b,3:a,4:d,5:e} loses 1, and 5 takes its place. It then loses 3, and 4 takes its
    // place, giving {5:e,2:b,4:d}. function {a,b,c} becomes {c,b} the same way.
    if (c.expected_device) EXPECT_EQ(to_json(r->device), c.expected_device);
    if (c.expected_block) EXPECT_EQ(to_json(r->block), c.expected_block);
    if (c.expected_dpmap) EXPECT_EQ(to_json(r->dpmap), c.expected_dpmap);
  }
}

// Every failure has kind Override, with a message prefixed by the block key and member path where
// one applies. A rename needs a dpid known to the quirk or dpmap. The host map is checked whole,
// even blocks for other devices. A pack block is checked before merging and without its key in the
// message. Converter rules run only on the merged block, so a declaration and its write program
// may come from different blocks, as one succeeding case shows.
TEST(ResolveDevice, FailsWithOverrideErrors) {
  // Wraps a full resolution Case with the exact expected error message.
  const struct {
    const char* what;
    Case input;
    const char* message;
  } cases[] = {
      {"rename of a dpid no table knows",
       {.device = R"({"id":"d1","product_id":"p2","status":{"va_battery":1}})",
        .pack = R"({"p2":{"dp":{"101":{"code":"battery"}}}})"},
       "dp.101: no dp 101 to rename"},
      {"rename of the quirk's dpid with quirks off",
       {.device = R"({"id":"d1","product_id":"p1"})", .pack = R"({"p1":{"dp":{"101":{"code":"battery"}}}})",
        .use_quirks = false},
       "dp.101: no dp 101 to rename"},
      {"host map that is not an object", {.device = R"({"id":"d1"})", .host = "[]"}, "overrides must be object"},
      {"host block that is not an object", {.device = R"({"id":"d1"})", .host = R"({"abc":5})"},
       "abc: override block must be object"},
      {"host block member of the wrong type", {.device = R"({"id":"d1"})", .host = R"({"abc":{"dp":[]}})"},
       "abc: dp: must be object"},
      {"host map checked whole, even blocks of other devices",
       {.device = R"({"id":"d1","product_id":"p2"})", .host = R"({"p2":{},"zz":{"dp":{"1":{"code":"x","mode":"R"}}}})"},
       "zz: a rename takes only a `code`"},
      {"a block of the combined map is checked before it is merged, without its key",
       {.device = R"({"id":"d1","product_id":"p2"})", .pack = R"({"p2":{"auto":1}})"}, "auto: true or false"},
      {"a writable declarative property without a write program fails only the final check",
       {.device = R"({"id":"d1","product_id":"p2"})",
        .host = R"({"d1":{"converters":{"declarative":{"props":{"p":{"type":"number","rw":true}}}}}})"},
       "writable declarative property needs write program"},
      {"an emit of an undeclared property fails only the final check",
       {.device = R"({"id":"d1","product_id":"p2"})",
        .pack = R"({"p2":{"converters":{"declarative":{"props":{},"update":[{"emit":"q"}]}}}})"},
       "emit: unknown property"},
  };
  // Each case must fail with both the kind and the message exactly as listed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = resolve(c.input);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::Override);
    EXPECT_EQ(r.error().message, c.message);
  }
}

// With quirks on, info is the quirk's meta. Without quirks, manufacturer comes from the pack's
// constants, model from product_name and model_id from product_id.
TEST(ResolveDevice, DeviceInformationFollowsTheQuirk) {
  const Value device = J(R"({"id":"d1","product_id":"p1","product_name":"Heater"})");
  auto with = resolve_device(device, true, Value(), Value(), rules_with(nullptr));
  ASSERT_TRUE(with.ok());
  EXPECT_EQ(to_json(with->info), R"({"manufacturer":"Maker","model":"M1","model_id":"m-1"})");
  auto without = resolve_device(device, false, Value(), Value(), rules_with(nullptr));
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(to_json(without->info), R"({"manufacturer":"Kesvo","model":"Heater","model_id":"p1"})");
  // The caller's device value is unchanged after both resolutions.
  EXPECT_EQ(to_json(device), R"({"id":"d1","product_id":"p1","product_name":"Heater"})");
}

}  // namespace
}  // namespace kesvo
