#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/outputs.h"
#include "driver/step.h"
#include "json/json_writer.h"
#include "driver_fixture.h"

namespace kesvo {
namespace {

using driver_test::built;
using driver_test::light;
using driver_test::outputs_json;
using driver_test::rules;

// An input nested `levels` describes deep: the innermost, a "connected",
// is stepped at depth `levels`.
Input nested(int levels) {
  Input input = ConnectedInput{};
  for (int i = 0; i < levels; ++i) input = DescribeInput{{std::move(input)}};
  return input;
}

TEST(StepDriver, InputNestingLimit) {
  // The JSON reader stops at 127 levels, before a request could nest 64
  // describes (two levels each), so the limit is reached only from here.
  Driver d = built(light());
  auto deepest = step_driver(d, rules(), 1, nested(63));
  ASSERT_TRUE(deepest.ok()) << deepest.error().message;
  EXPECT_TRUE(d.state.linked);

  Driver fresh = built(light());
  auto too_deep = step_driver(fresh, rules(), 1, nested(64));
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().kind, ErrorKind::Request);
  EXPECT_EQ(too_deep.error().message, "input nesting limit exceeded");
  // A step called at a depth counts from there.
  auto at_limit = step_driver(fresh, rules(), 1, ConnectedInput{}, kMaxInputDepth);
  ASSERT_FALSE(at_limit.ok());
  EXPECT_EQ(at_limit.error().message, "input nesting limit exceeded");
}

TEST(StepDriver, ChangeFilterOfValues) {
  struct Case {
    const char* note;
    const char* value;  // JSON text, set as "x"
    const char* outputs;
    const char* values;
  } cases[] = {
      {"an integer equal to the boolean", "true", "[]", R"({"a":0,"x":1,"b":"b"})"},
      {"the same number as a float", "1.0", "[]", R"({"a":0,"x":1,"b":"b"})"},
      {"a text is another value", R"("1")", R"([{"type":"value","prop":"x","value":"1"}])",
       R"({"a":0,"x":"1","b":"b"})"},
      {"a new number, replaced in place", "2", R"([{"type":"value","prop":"x","value":2}])",
       R"({"a":0,"x":2,"b":"b"})"},
      {"null makes it absent; the last member moves into its place", "null", R"([{"type":"absent","prop":"x"}])",
       R"({"a":0,"b":"b"})"},
  };
  for (const Case& c : cases) {
    DriverState state;
    state.values = J(R"({"a":0,"x":1,"b":"b"})");
    std::vector<Output> out;
    set_value(state, "x", J(c.value), out);
    EXPECT_EQ(outputs_json(out), c.outputs) << c.note;
    EXPECT_EQ(to_json(state.values), c.values) << c.note;
  }
  DriverState state;
  std::vector<Output> out;
  set_value(state, "x", Value(), out);
  EXPECT_TRUE(out.empty()) << "absent stays absent";
  set_value(state, "x", J("[1,{\"a\":2}]"), out);
  set_value(state, "x", J("[1,{\"a\":2}]"), out);
  EXPECT_EQ(outputs_json(out), R"([{"type":"value","prop":"x","value":[1,{"a":2}]}])");
}

TEST(StepDriver, CopiesShareTheCore) {
  // A copy of a driver shares its core and copies its state: stepping the
  // copy leaves the original as it was.
  const Driver original = built(light());
  Driver copy = original;
  EXPECT_EQ(copy.core.get(), original.core.get());
  auto out = step_driver(copy, rules(), 1, MessageInput{Channel::Active, J(R"({"1":true,"2":20})")});
  ASSERT_TRUE(out.ok());
  ASSERT_EQ(out->size(), 4u);
  EXPECT_TRUE(std::holds_alternative<DescriptorOutput>(out->front()));
  EXPECT_EQ(to_json(copy.state.values), R"({"available":true,"power":true,"brightness":20})");
  EXPECT_EQ(to_json(original.state.values), "{}");
  EXPECT_FALSE(original.state.described);
  EXPECT_EQ(original.state.seq, 0u);
}

}  // namespace
}  // namespace kesvo
