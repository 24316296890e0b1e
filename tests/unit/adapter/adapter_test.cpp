/*
 * Checks the adapter's JSON form, its entry tables read on their own, writing commands to DP
 * values, reading DP values back to codes, and the invert remap with its bounds. Each test builds
 * an Adapter from JSON text through the adapter helper, then passes view(a) to adapter_read or
 * adapter_write, or edits its remaps in place with set_remap_bounds. Results are compared as text
 * from to_json, so member order and number form matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "adapter/adapter.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Fails the current test yet still returns an empty Adapter when the text is refused, so a bad
// fixture shows as a failed expectation instead of a crash on value().
Adapter adapter(std::string_view text) {
  auto r = adapter_from_json(J(text));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Adapter{};
}

TEST(Adapter, JsonFormRoundTripsInMemberOrder) {
  const std::string text =
      R"({"entries":{"2":["b","enum",{"x":1}],"1":["a","default",null]},"enum_ranges":{"b":["x","y"],"c":null},)"
      R"("unsupported":{"2":"nope"},"remaps":{"a":{"invert":true,"bounds":[0,10]}}})";
  const Adapter a = adapter(text);
  EXPECT_EQ(to_json(adapter_to_json(a)), text);
  Adapter moved = a;
  // The rvalue overload must write the same text as the const one.
  EXPECT_EQ(to_json(adapter_to_json(std::move(moved))), text);
  // Members in another order are read; the written form has the fixed order.
  const Adapter reordered =
      adapter(R"({"remaps":{},"unsupported":{},"enum_ranges":{},"entries":{"1":["a","default",{}]}})");
  EXPECT_EQ(to_json(adapter_to_json(reordered)),
            R"({"entries":{"1":["a","default",{}]},"enum_ranges":{},"unsupported":{},"remaps":{}})");
}

TEST(Adapter, EntryTablesAreCheckedOnTheirOwn) {
  const Value good = J(R"({"1":["a","default",{}],"2":["","x",[1]]})");
  auto view = entries_view_from_json(good);
  ASSERT_TRUE(view.ok());
  // The view points into the given value's own object, not a copy, so it is only usable while
  // `good` lives.
  EXPECT_EQ(view.value(), &good.as_object());
  auto copy = entries_from_json(good);
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(copy.value().size(), 2u);

  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // Entry keys are quoted in messages with their quotes escaped, as the key a\"b shows.
  const Case cases[] = {
      {"null", "expected an object, found null"},
      {"[]", "expected an object, found an array"},
      {R"({"1":{}})", R"(entry "1": expected an array [code, strategy, config], found an object)"},
      {R"({"1":[]})", R"(entry "1": expected an array [code, strategy, config], found an array of 0 elements)"},
      {R"({"a\"b":["a",1,{}]})", R"(entry "a\"b": strategy must be a string)"},
      {R"({"1":[null,"x",{}]})", R"(entry "1": code must be a string)"},
  };
  for (const Case& c : cases) {
    auto r = entries_from_json(J(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(AdapterWrite, FailsForCodesWithoutEntriesAndForEmptyResults) {
  const Adapter a = adapter(R"({"entries":{"1":["a","default",{}],"2":["b","hb_range_v1",{}]},)"
                            R"("enum_ranges":{},"unsupported":{},"remaps":{}})");
  struct Case {
    std::string_view commands;
    ErrorKind kind;
    std::string_view message;
  };
  // Commands are taken in order and the first failure is reported: x fails before b in the third
  // case, while in the last, b's hb_range_v1 strategy fails before x is reached. A command without
  // "code" names the empty code.
  const Case cases[] = {
      {"[]", ErrorKind::Unsupported, "no dp for command"},
      {"null", ErrorKind::Unsupported, "no dp for command"},
      {R"([{"code":"a","value":1},{"code":"x"},{"code":"b","value":1}])", ErrorKind::Unsupported, "no dp for x"},
      {R"([{"value":1}])", ErrorKind::Unsupported, "no dp for "},
      {R"([{"code":"b","value":1},{"code":"x"}])", ErrorKind::Unsupported,
       "this dp's value conversion has no inverse"},
  };
  for (const Case& c : cases) {
    auto r = adapter_write(view(a), J(c.commands));
    ASSERT_FALSE(r.ok()) << c.commands;
    EXPECT_EQ(r.error().kind, c.kind) << c.commands;
    EXPECT_EQ(r.error().message, c.message) << c.commands;
  }
  auto ok = adapter_write(view(a), J(R"([{"code":"a","value":[1]}])"));
  ASSERT_TRUE(ok.ok());
  // A default-strategy entry passes the value through unchanged under its DP number: [1] for code
  // a becomes {"1":[1]}.
  EXPECT_EQ(to_json(ok.value()), R"({"1":[1]})");
}

TEST(AdapterReadWrite, InvertWithinBoundsInBothDirections) {
  const Adapter a = adapter(R"({"entries":{"5":["c","default",{}]},"enum_ranges":{},"unsupported":{},)"
                            R"("remaps":{"c":{"invert":true,"bounds":[0,100]}}})");
  // With bounds [0,100], 30 reads as 0 + 100 − 30 = 70, and writing 70 gives back 30.
  EXPECT_EQ(to_json(adapter_read(view(a), J(R"({"5":30})"), Value::object())), R"({"c":70})");
  auto w = adapter_write(view(a), J(R"([{"code":"c","value":70}])"));
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(to_json(w.value()), R"({"5":30})");
}

TEST(RemapInvert, AppliesOnlyWithATruthyInvert) {
  struct Case {
    std::string_view remap;
    std::string_view value;
    std::string_view result;
  };
  // Numbers become lo + hi − value, with null or missing bounds counting as 0 but a numeric string
  // counting by its number: ["10",null] turns 4 into 10 + 0 − 4 = 6, and [] turns 4 into −4.
  // Booleans are negated and strings kept; bounds that are absent or not an array leave numbers
  // unchanged. Any truthy invert applies, so "yes" flips false while 0 does not; 0 + 1e308 + 1e308
  // overflows and yields null.
  const Case cases[] = {
      {R"({"invert":true,"bounds":[0,100]})", "30", "70"},
      {R"({"invert":true,"bounds":[0,100]})", "30.5", "69.5"},
      {R"({"invert":true,"bounds":[0,100]})", "true", "false"},
      {R"({"invert":true,"bounds":[0,100]})", R"("30")", R"("30")"},
      {R"({"invert":true,"bounds":["10",null]})", "4", "6"},
      {R"({"invert":true,"bounds":[]})", "4", "-4"},
      {R"({"invert":true,"bounds":[1.5,2]})", "1", "2.5"},
      {R"({"invert":true,"bounds":{"0":1}})", "4", "4"},
      {R"({"invert":true})", "4", "4"},
      {R"({"invert":"yes"})", "false", "true"},
      {R"({"invert":0,"bounds":[0,100]})", "30", "30"},
      {R"({"invert":false})", "true", "true"},
      {"null", "true", "true"},
      {R"({"invert":true,"bounds":[0,1e308]})", "-1e308", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_json(remap_invert(J(c.remap), J(c.value))), c.result) << c.remap << " " << c.value;
  }
}

TEST(SetRemapBounds, RecordsTheRawRangeOfIntegerDps) {
  const Value device = J(R"({
    "status_range": {"t": {"type": "value", "values": "{\"min\": 5, \"max\": \"50\"}"},
                     "e": {"type": "Enum", "values": {"min": 1, "max": 2}},
                     "n": {"type": "Integer"},
                     "z": null},
    "function": {"t": {"type": "Integer", "values": {"min": 0, "max": 1}},
                 "w": {"type": "Integer", "values": {"max": 9}},
                 "z": {"type": "Integer", "values": {"min": 0, "max": 1}}}
  })");
  // The existing remap for t keeps its invert member once bounds are added.
  Adapter a = adapter(R"({"entries":{},"enum_ranges":{},"unsupported":{},"remaps":{"t":{"invert":true}}})");
  // A status_range "values" given as a JSON string, as for t, is read as an object; its min and
  // max are kept as written, so "50" stays a string, and a missing one, as for w, becomes null.
  for (std::string_view code : {"t", "e", "n", "w", "z", "missing"}) set_remap_bounds(a, code, device);
  // "status_range" wins over "function"; an existing remap keeps its members;
  // Enum DPs, DPs described as null and unknown codes change nothing.
  EXPECT_EQ(to_json(Value(a.remaps)),
            R"({"t":{"invert":true,"bounds":[5,"50"]},"n":{"bounds":[null,null]},"w":{"bounds":[null,9]}})");
  // A null device changes nothing: the three remaps stay.
  set_remap_bounds(a, "t", Value());
  EXPECT_EQ(a.remaps.size(), 3u);
}

}  // namespace
}  // namespace kesvo
