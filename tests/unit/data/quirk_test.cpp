/*
 * Checks how quirks rewrite a device description and its dpmap, along with the helpers beside
 * them: condition evaluation, device normalisation, the status quirk, device info and word maps.
 * Most tests are tables run in a loop, with each result printed as JSON text. apply_quirk runs its
 * operations in order, so a later operation and its when condition see the effects of earlier
 * ones. apply_status_quirk works on status alone. The quirked helper also runs every apply_quirk
 * case on owned values made from views of a parsed request and requires the request text to stay
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/device_info.h"
#include "data/quirk.h"
#include "data/quirk_condition.h"
#include "data/word_map.h"
#include "json/document.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Evaluated against the status below. "status" reads a member by string name. "ge" needs a number
// on the left, so the string "150" fails, true counts as 1, and a malformed ge is false. is_int
// accepts integers and booleans but not 5.0, and is_int of status f, which holds 100.0, is false.
// "and" and "or" use truthiness, so 0, "" and a status of 0 are false, and an unknown operator
// evaluates to null. Arrays, strings and numbers come back unchanged.
TEST(QuirkCondition, Table) {
  const Value status = J(R"({"n":150,"low":99,"f":100.0,"s":"150","b":true,"z":0})");
  struct Case {
    const char* condition;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"status":"n"})", "150"},
      {R"({"status":"missing"})", "null"},
      {R"({"status":5})", "null"},
      {R"({"ge":[{"status":"n"},100]})", "true"},
      {R"({"ge":[{"status":"f"},100]})", "true"},
      {R"({"ge":[{"status":"low"},100]})", "false"},
      {R"({"ge":[{"status":"s"},100]})", "false"},
      {R"({"ge":[{"status":"b"},1]})", "true"},
      {R"({"ge":[{"status":"missing"},-1]})", "false"},
      {R"({"ge":[100]})", "false"},
      {R"({"ge":5})", "false"},
      {R"({"is_int":5})", "true"},
      {R"({"is_int":-5})", "true"},
      {R"({"is_int":5.0})", "false"},
      {R"({"is_int":true})", "true"},
      {R"({"is_int":"5"})", "false"},
      {R"({"is_int":{"status":"f"}})", "false"},
      {R"({"and":[]})", "true"},
      {R"({"and":[1,"x",{"status":"z"},{"bogus":1}]})", "false"},
      {R"({"and":[1,"x",{"status":"n"}]})", "true"},
      {R"({"and":{}})", "false"},
      {R"({"or":[]})", "false"},
      {R"({"or":[0,"",{"status":"b"}]})", "true"},
      {R"({"or":"x"})", "false"},
      {R"({"not":"x"})", "false"},
      {R"({"not":{"status":"z"}})", "true"},
      {R"({"not":{"and":[]}})", "false"},
      // Only the first member names the operator.
      {R"({"status":"n","not":true})", "150"},
      {R"({"bogus":1,"status":"n"})", "null"},
      {"{}", "null"},
      {R"([1,{"status":"n"}])", R"([1,{"status":"n"}])"},
      {R"("text")", R"("text")"},
      {"7", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_json(eval_quirk_condition(J(c.condition), status)), c.expected) << c.condition;
  }
}

// normalize_device replaces a missing or non-object function, status_range or status with {} and
// keeps every other member. Tables that are added go after the existing members, and a null device
// becomes an object.
TEST(Quirk, NormaliseMakesTheThreeTablesObjects) {
  struct Case {
    const char* device;
    const char* expected;
  };
  const Case cases[] = {
      {"{}", R"({"function":{},"status_range":{},"status":{}})"},
      {R"({"status":[1],"function":{"a":1},"x":1})", R"({"status":{},"function":{"a":1},"x":1,"status_range":{}})"},
      {R"({"status_range":null})", R"({"status_range":{},"function":{},"status":{}})"},
      {"null", R"({"function":{},"status_range":{},"status":{}})"},
  };
  for (const Case& c : cases) {
    Value device = J(c.device);
    normalize_device(device);
    EXPECT_EQ(to_json(device), c.expected) << c.device;
  }
}

// Applies a quirk to a normalised device and shows device and dpmap.
std::string quirked_values(Value device, Value dpmap, const Value& quirk) {
  normalize_device(device);
  Status s = apply_quirk(device, dpmap, quirk);
  // A failed apply is shown as its message, so error cases also compare as text.
  if (!s.ok()) return "error: " + s.error().message;
  return to_json(device) + " " + to_json(dpmap);
}

// The quirk applied to a device and dpmap of their own, and again to
// read-only views of a request holding them: both give the same, and the
// request is left as it was.
std::string quirked(const char* device_text, const char* dpmap_text, const char* quirk_text) {
  const Value quirk = J(quirk_text);
  const std::string owned = quirked_values(J(device_text), J(dpmap_text), quirk);
  Document request;
  const std::string text = std::string("[") + device_text + "," + dpmap_text + "]";
  EXPECT_TRUE(request.read(text).ok());
  const std::string before = to_json(request.root());
  // The quirk is applied to values made from views of the request's two elements. The check below
  // requires that none of its writes reach the request.
  const std::string viewed =
      quirked_values(Value::view_of(request.root().at(0)).make_own(0),
                     Value::view_of(request.root().at(1)).make_own(0), quirk);
  EXPECT_EQ(viewed, owned) << "applied to views of " << text;
  EXPECT_EQ(to_json(request.root()), before);
  return owned;
}

// The device's x sits in both tables. Mode "RW" writes type and values into function and also
// report_type into status_range. "R" and "W" each keep one side and drop the DP from the other,
// writing null for absent fields. The dpid is keyed by its JSON text, so 7 and "7" both give "7",
// and an array gives [1,"2"].
TEST(Quirk, DefineDpModes) {
  const char* device = R"({"function":{"a":{"type":"Boolean"},"x":{},"z":{}},"status_range":{"x":{"type":"Enum"},"y":{}}})";
  struct Case {
    const char* op;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"op":"DefineDp","code":"x","mode":"RW","type":"Integer","values":{"max":9},"report_type":"t","dpid":7})",
       R"({"function":{"a":{"type":"Boolean"},"x":{"type":"Integer","values":{"max":9}},"z":{}},"status_range":{"x":{"type":"Integer","values":{"max":9},"report_type":"t"},"y":{}},"status":{}} {"1":"a","7":"x"})"},
      // "R" removes the writable description (the last member moves into its place).
      {R"({"op":"DefineDp","code":"x","mode":"R","type":"Enum","dpid":"7"})",
       R"({"function":{"a":{"type":"Boolean"},"z":{}},"status_range":{"x":{"type":"Enum","values":null,"report_type":null},"y":{}},"status":{}} {"1":"a","7":"x"})"},
      {R"({"op":"DefineDp","code":"x","mode":"W","type":"Enum","dpid":"7"})",
       R"({"function":{"a":{"type":"Boolean"},"x":{"type":"Enum","values":null},"z":{}},"status_range":{"y":{}},"status":{}} {"1":"a","7":"x"})"},
      // Mode "" withdraws the DP from both tables and still maps the dpid.
      {R"({"op":"DefineDp","code":"x","mode":"","dpid":7})",
       R"({"function":{"a":{"type":"Boolean"},"z":{}},"status_range":{"y":{}},"status":{}} {"1":"a","7":"x"})"},
      {R"({"op":"DefineDp","code":"x","mode":5,"dpid":7})",
       R"({"function":{"a":{"type":"Boolean"},"z":{}},"status_range":{"y":{}},"status":{}} {"1":"a","7":"x"})"},
      // A new DP goes to the end; an absent dpid maps the key "null"; the mode is case-sensitive.
      {R"({"op":"DefineDp","code":"n","mode":"rw"})",
       R"({"function":{"a":{"type":"Boolean"},"x":{},"z":{}},"status_range":{"x":{"type":"Enum"},"y":{}},"status":{}} {"1":"a","null":"n"})"},
      {R"({"op":"DefineDp","code":"n","mode":"WR","dpid":[1,"2"]})",
       R"({"function":{"a":{"type":"Boolean"},"x":{},"z":{},"n":{"type":null,"values":null}},"status_range":{"x":{"type":"Enum"},"y":{},"n":{"type":null,"values":null,"report_type":null}},"status":{}} {"1":"a","[1,\"2\"]":"n"})"},
      // Remapping an existing dpid replaces the code in place.
      {R"({"op":"DefineDp","code":"b","mode":"","dpid":1})",
       R"({"function":{"a":{"type":"Boolean"},"x":{},"z":{}},"status_range":{"x":{"type":"Enum"},"y":{}},"status":{}} {"1":"b"})"},
  };
  for (const Case& c : cases) {
    const std::string quirk = std::string(R"({"ops":[)") + c.op + "]}";
    // Every case starts from the same device and a dpmap of {"1":"a"}.
    EXPECT_EQ(quirked(device, R"({"1":"a"})", quirk.c_str()), c.expected) << c.op;
  }
}

// RemoveDp deletes the code from function, status_range and status, and deletes the dpid from
// dpmap. Removal moves the last member into the gap, so taking a from a, b, c leaves c, b.
// SetCategory without a category writes null. TypeOverride writes into type_overrides, a later
// override for the same code replaces the earlier one, and a non-string code is stored under an
// empty key.
TEST(Quirk, RemoveDpSetCategoryTypeOverride) {
  const char* device =
      R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg"})";
  struct Case {
    const char* ops;
    const char* expected;
  };
  const Case cases[] = {
      {R"([{"op":"RemoveDp","code":"a","dpid":"7"}])",
       R"({"function":{"c":3,"b":2},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg"} {"8":"b"})"},
      {R"([{"op":"RemoveDp","code":"b","dpid":8}])",
       R"({"function":{"a":1,"c":3},"status_range":{},"status":{"c":1},"category":"kg"} {"7":"a"})"},
      {R"([{"op":"RemoveDp","code":"zz"}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg"} {"7":"a","8":"b"})"},
      {R"([{"op":"DefineDp","code":"d","mode":"","dpid":7},{"op":"RemoveDp","code":"d","dpid":"7"}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg"} {"8":"b"})"},
      {R"([{"op":"SetCategory","category":"cl"}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"cl"} {"7":"a","8":"b"})"},
      {R"([{"op":"SetCategory"}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":null} {"7":"a","8":"b"})"},
      {R"([{"op":"TypeOverride","code":"a","as":"Enum"},{"op":"TypeOverride","code":"b","as":{"x":1}},{"op":"TypeOverride","code":"a","as":null}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg","type_overrides":{"a":null,"b":{"x":1}}} {"7":"a","8":"b"})"},
      {R"([{"op":"TypeOverride","code":5,"as":1}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg","type_overrides":{"":1}} {"7":"a","8":"b"})"},
      // Unknown, mistyped and status-only operations do nothing.
      {R"([{"op":"Nope","code":"a"},{"op":5},7,null,{"op":"MapInitialStatus","code":"c","mapping":[[1,2]]}])",
       R"({"function":{"a":1,"b":2,"c":3},"status_range":{"b":2},"status":{"b":true,"c":1},"category":"kg"} {"7":"a","8":"b"})"},
  };
  for (const Case& c : cases) {
    const std::string quirk = std::string(R"({"ops":)") + c.ops + "}";
    EXPECT_EQ(quirked(device, R"({"7":"a","8":"b"})", quirk.c_str()), c.expected) << c.ops;
  }
}

// Only a truthy when lets the operation run. A failed ge, null and {} (which evaluates to null)
// skip it, while a plain string passes. Every case starts with an empty dpmap.
TEST(Quirk, WhenConditionsGateOperationsAgainstTheCurrentStatus) {
  const char* device = R"({"status":{"n":150,"s":"150"}})";
  struct Case {
    const char* ops;
    const char* expected_category;
  };
  const Case cases[] = {
      {R"([{"op":"SetCategory","category":"hit","when":{"ge":[{"status":"n"},100]}}])", "\"hit\""},
      {R"([{"op":"SetCategory","category":"hit","when":{"ge":[{"status":"s"},100]}}])", "null"},
      {R"([{"op":"SetCategory","category":"hit","when":null}])", "null"},
      {R"([{"op":"SetCategory","category":"hit","when":"yes"}])", "\"hit\""},
      {R"([{"op":"SetCategory","category":"hit","when":{}}])", "null"},
      // A RemoveDp takes the status value away before the next condition reads it.
      {R"([{"op":"RemoveDp","code":"n"},{"op":"SetCategory","category":"hit","when":{"status":"n"}}])", "null"},
  };
  for (const Case& c : cases) {
    Value d = J(device);
    normalize_device(d);
    Value dpmap = Value::object();
    ASSERT_TRUE(apply_quirk(d, dpmap, J(std::string(R"({"ops":)") + c.ops + "}")).ok());
    EXPECT_EQ(to_json(d["category"]), c.expected_category) << c.ops;
  }
}

// A quirk that is not an object, or whose ops is not an array or is empty, changes nothing beyond
// the normalisation the helper does.
TEST(Quirk, NothingToApplyLeavesEverythingAlone) {
  for (const char* quirk : {"null", "{}", R"({"ops":{}})", R"({"ops":[]})", "[1]"}) {
    EXPECT_EQ(quirked(R"({"x":1})", "{}", quirk), R"({"x":1,"function":{},"status_range":{},"status":{}} {})") << quirk;
  }
}

// Each refusal is ErrorKind::Invalid, with a message naming the member that holds a non-object
// value: type_overrides, dpmap, the device itself or function.
TEST(Quirk, MembersThatMustBeObjectsAreRefused) {
  struct Case {
    const char* device;
    const char* dpmap;
    const char* ops;
    const char* message;
  };
  const Case cases[] = {
      {R"({"type_overrides":[1]})", "{}", R"([{"op":"TypeOverride","code":"a","as":1}])", "type_overrides must be an object"},
      {R"({"type_overrides":"x"})", "{}", R"([{"op":"TypeOverride","code":"a","as":1}])", "type_overrides must be an object"},
      {"{}", "[]", R"([{"op":"SetCategory"}])", "dpmap must be an object"},
      {"5", "{}", R"([{"op":"SetCategory"}])", "device must be an object"},
      {R"({"function":7})", "{}", R"([{"op":"DefineDp","code":"a","mode":"W"}])", "function must be an object"},
  };
  for (const Case& c : cases) {
    Value device = J(c.device);
    Value dpmap = J(c.dpmap);
    Status s = apply_quirk(device, dpmap, J(std::string(R"({"ops":)") + c.ops + "}"));
    ASSERT_FALSE(s.ok()) << c.device;
    EXPECT_EQ(s.error().kind, ErrorKind::Invalid);
    EXPECT_EQ(s.error().message, c.message);
  }
  // Absent or null tables are created when written.
  Value device = J(R"({"type_overrides":null})");
  // dpmap starts as a default Value and ends as an object. Without normalisation, only the tables
  // written to appear, so mode "R" creates status_range but no function.
  Value dpmap;
  ASSERT_TRUE(apply_quirk(device, dpmap,
                          J(R"({"ops":[{"op":"TypeOverride","code":"a","as":1},{"op":"DefineDp","code":"a","mode":"R","dpid":1}]})"))
                  .ok());
  EXPECT_EQ(to_json(device), R"({"type_overrides":{"a":1},"status_range":{"a":{"type":null,"values":null,"report_type":null}}})");
  EXPECT_EQ(to_json(dpmap), R"({"1":"a"})");
}

// apply_status_quirk changes only status. Each MapInitialStatus looks up the code's value,
// compares it loosely with each pair's first element, and writes the second element of the first
// match. Results chain across operations. DefineDp, a mapping that is not an array and a status
// that is not an object all leave status as it is.
TEST(Quirk, StatusQuirkTable) {
  struct Case {
    const char* status;
    const char* ops;
    const char* expected;
  };
  const Case cases[] = {
      // true loosely equals 1, and the first match wins.
      {R"({"c":true})", R"([{"op":"MapInitialStatus","code":"c","mapping":[[1,"open"],[true,"closed"]]}])", R"({"c":"open"})"},
      {R"({"c":"x"})", R"([{"op":"MapInitialStatus","code":"c","mapping":[[1,"open"],["x",{"y":[1]}]]}])", R"({"c":{"y":[1]}})"},
      {R"({"c":2})", R"([{"op":"MapInitialStatus","code":"c","mapping":[[1,"open"]]}])", R"({"c":2})"},
      // An absent value is null; a short or non-array pair reads as [null, null].
      {R"({"a":1})", R"([{"op":"MapInitialStatus","code":"c","mapping":[[null,"off"]]}])", R"({"a":1,"c":"off"})"},
      {R"({"c":null})", R"([{"op":"MapInitialStatus","code":"c","mapping":[5,[]]}])", R"({"c":null})"},
      {R"({"c":1})", R"([{"op":"MapInitialStatus","code":"c","mapping":[[1]]}])", R"({"c":null})"},
      // A later operation sees the earlier one's result; conditions are ignored here.
      {R"({"c":1})",
       R"([{"op":"MapInitialStatus","code":"c","mapping":[[1,2]]},{"op":"MapInitialStatus","code":"c","mapping":[[2,3]],"when":false}])",
       R"({"c":3})"},
      {R"({"c":1})", R"([{"op":"DefineDp","code":"c"},{"op":"MapInitialStatus","code":"c","mapping":{"1":2}}])", R"({"c":1})"},
      {"[1]", R"([{"op":"MapInitialStatus","code":"c","mapping":[[null,2]]}])", "[1]"},
  };
  for (const Case& c : cases) {
    const Value quirk = J(std::string(R"({"ops":)") + c.ops + "}");
    Value status = J(c.status);
    apply_status_quirk(status, quirk);
    EXPECT_EQ(to_json(status), c.expected) << c.ops;
    // The same on a read-only view of a request, which stays as it was.
    Document request;
    ASSERT_TRUE(request.read(c.status).ok());
    const std::string before = to_json(request.root());
    // The view is made own before applying, and the request must print the same afterwards.
    Value view = Value::view_of(request.root()).make_own(0);
    apply_status_quirk(view, quirk);
    EXPECT_EQ(to_json(view), c.expected) << c.ops;
    EXPECT_EQ(to_json(request.root()), before) << c.ops;
  }
}

// Quirk meta supplies all three fields when its manufacturer is non-empty, with model_id null if
// meta lacks it. Otherwise the manufacturer comes from the rules' constants, and model and
// model_id come from product_name and product_id. With nothing given, all three are null.
TEST(DeviceInfo, MetaOrRulesAndDevice) {
  const Value device = J(R"({"product_name":"Lamp","product_id":"p1"})");
  const Value rules = J(R"({"constants":{"manufacturer":"Acme"}})");
  struct Case {
    const char* quirk;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"meta":{"manufacturer":"M","model":"X1"}})", R"({"manufacturer":"M","model":"X1","model_id":null})"},
      {R"({"meta":{"manufacturer":"","model":"X1","model_id":"i"}})",
       R"({"manufacturer":"Acme","model":"Lamp","model_id":"p1"})"},
      {"null", R"({"manufacturer":"Acme","model":"Lamp","model_id":"p1"})"},
      {R"({"meta":"x"})", R"({"manufacturer":"Acme","model":"Lamp","model_id":"p1"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json(device_info(device, J(c.quirk), rules)), c.expected) << c.quirk;
  EXPECT_EQ(to_json(device_info(Value(), Value(), Value())), R"({"manufacturer":null,"model":null,"model_id":null})");
}

// Names may be one string or an array. The number 5 is skipped, but a missing map name ends the
// search with null, as does an empty or non-string list. For the Enum role, ["A","B"] picks B,
// whose words all appear in the range. A Boolean role gets true and false for open and close and a
// never marker for stop.
TEST(WordMap, ChoosesTheFirstMapWhoseWordsTheRangeHolds) {
  const Value rules = J(R"({"maps":{"A":{"open":"on","close":"off"},"B":{"open":"open","close":"close","stop":"stop"}}})");
  const Role enum_role{"c", DpKind::Enum, J(R"({"range":["open","close","stop"]})"), Value()};
  const Role bool_role{"c", DpKind::Boolean, Value(), Value()};
  struct Case {
    const Role* role;
    const char* names;
    const char* expected;
  };
  const Case cases[] = {
      {&bool_role, R"(["A"])", R"({"open":true,"close":false,"stop":{"never":true}})"},
      {&enum_role, R"(["A","B"])", R"({"open":"open","close":"close","stop":"stop"})"},
      {&enum_role, R"("B")", R"({"open":"open","close":"close","stop":"stop"})"},
      {&enum_role, R"([5,"A"])", R"({"open":"on","close":"off"})"},
      {&enum_role, R"(["missing","A"])", "null"},
      {&enum_role, "[]", "null"},
      {&enum_role, "7", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_json(word_map(*c.role, J(c.names), rules)), c.expected) << c.names;
}

}  // namespace
}  // namespace kesvo
