#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace kesvo {
namespace {

std::string keys_of(const Object& o) {
  std::string out;
  for (const Member& m : o) out += m.key + ",";
  return out;
}

TEST(JsonObject, InsertReplaceAndRemoveFollowTheOrderRules) {
  Object o;
  o.set("a", 1);
  o.set("b", 2);
  o.set("c", 3);
  o.set("d", 4);
  o.set("b", 20);  // replacing keeps the position
  EXPECT_EQ(keys_of(o), "a,b,c,d,");
  EXPECT_EQ(o.find("b")->as_uint(), 20u);
  EXPECT_TRUE(o.erase("b"));  // the last member moves into the gap
  EXPECT_EQ(keys_of(o), "a,d,c,");
  EXPECT_FALSE(o.erase("zzz"));
  EXPECT_TRUE(o.erase("c"));  // removing the last member
  EXPECT_EQ(keys_of(o), "a,d,");
}

TEST(JsonObject, LargeObjectsStayConsistentThroughTheHashIndex) {
  Object o;
  const int n = 5000;
  for (int i = 0; i < n; ++i) o.set("k" + std::to_string(i), i);
  ASSERT_EQ(o.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ASSERT_EQ(o.index_of("k" + std::to_string(i)), static_cast<size_t>(i));
  // Remove every third key; each removal moves the last member into the gap.
  std::vector<std::string> order;
  for (const Member& m : o) order.push_back(m.key.str());
  for (int i = 0; i < n; i += 3) {
    const std::string key = "k" + std::to_string(i);
    auto pos = std::find(order.begin(), order.end(), key) - order.begin();
    order[pos] = order.back();
    order.pop_back();
    ASSERT_TRUE(o.erase(key));
  }
  ASSERT_EQ(o.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    ASSERT_EQ(o.member_at(i).key, order[i]);
    ASSERT_EQ(o.index_of(order[i]), i);
  }
  for (int i = 0; i < n; i += 3) ASSERT_EQ(o.find("k" + std::to_string(i)), nullptr);
  Object copy = o;  // copies keep a working index
  EXPECT_EQ(copy.index_of(order.back()), order.size() - 1);
  copy.set("new", true);
  EXPECT_EQ(copy.index_of("new"), order.size());
  EXPECT_EQ(o.find("new"), nullptr);
}

// An object read from text keeps its members in its own block. Growing it
// past that room, moving it out of its value, copying it and assigning
// over it all keep every member, in order, findable through the index.
TEST(JsonObject, ObjectsReadFromTextGrowMoveAndCopy) {
  const std::string text =
      R"({"a":1,"b":"a string longer than fourteen bytes","c":[1,{"x":2}],"d":{"e":3},"f":5,"g":6,"h":7,"i":8,"j":9})";
  const std::string all = "a,b,c,d,f,g,h,i,j,";

  Value grown = read_json(text).value();
  for (int i = 0; i < 40; ++i) grown.as_object().set("k" + std::to_string(i), i);
  EXPECT_EQ(grown.as_object().size(), 49u);
  EXPECT_EQ(grown["b"].as_string(), "a string longer than fourteen bytes");
  EXPECT_EQ(grown["k39"].as_uint(), 39u);
  EXPECT_TRUE(grown.as_object().erase("a"));
  EXPECT_EQ(grown.as_object().member_at(0).key, "k39");
  EXPECT_EQ(grown["d"]["e"].as_uint(), 3u);

  Object moved;
  {
    Value v = read_json(text).value();
    moved = std::move(v.as_object());
    EXPECT_TRUE(v.as_object().empty());
    v.as_object().set("again", true);  // the emptied object is usable
    EXPECT_EQ(to_json(v), R"({"again":true})");
  }
  EXPECT_EQ(keys_of(moved), all);
  EXPECT_EQ(moved.find("j")->as_uint(), 9u);
  EXPECT_EQ(to_json(Value(std::move(moved))), text);

  Value original = read_json(text).value();
  Value copy = original;
  copy.as_object().set("z", 0);
  copy.as_object()["c"].as_array().push_back(Value(3));
  EXPECT_EQ(to_json(original), text);
  EXPECT_EQ(keys_of(copy.as_object()), all + "z,");

  Object target{{"old", 1}};
  target.reserve(30);
  Value source = read_json(text).value();
  target = std::move(source.as_object());
  EXPECT_EQ(keys_of(target), all);
  target = copy.as_object();
  EXPECT_EQ(keys_of(target), all + "z,");
  EXPECT_EQ(target.find("z")->as_uint(), 0u);
}

// Moving a value, or an object, over the value or object that holds it
// takes the inner one before the outer one is released.
TEST(JsonValue, MovingAPartOverItsWhole) {
  Value v = read_json(R"({"a":{"b":[1,"a string longer than fourteen bytes"]},"c":2})").value();
  v = std::move(*v.find("a"));
  EXPECT_EQ(to_json(v), R"({"b":[1,"a string longer than fourteen bytes"]})");
  v = std::move(v.as_object().member_at(0).value);
  EXPECT_EQ(to_json(v), R"([1,"a string longer than fourteen bytes"])");

  Value w = read_json(R"({"outer":{"inner":{"x":1,"y":"another string over fourteen"}}})").value();
  Object& outer = w.as_object();
  outer = std::move(outer.find("outer")->as_object());
  EXPECT_EQ(to_json(w), R"({"inner":{"x":1,"y":"another string over fourteen"}})");
}

TEST(JsonValue, IntegersNormaliseToTheirRepresentation) {
  EXPECT_EQ(Value(5).type(), Value::Type::UInt);
  EXPECT_EQ(Value(-5).type(), Value::Type::Int);
  EXPECT_EQ(Value::from_i64(0).type(), Value::Type::UInt);
  EXPECT_EQ(Value(uint64_t{18446744073709551615u}).as_uint(), 18446744073709551615u);
  EXPECT_EQ(Value(2.0).type(), Value::Type::Double);
}

TEST(JsonValue, CopiesAreDeepAndMovesLeaveNull) {
  Value a = read_json(R"({"x":[1,{"y":"z"}]})").value();
  Value b = a;
  b.member("x").as_array().push_back(Value(3));
  EXPECT_EQ(to_json(a), R"({"x":[1,{"y":"z"}]})");
  EXPECT_EQ(to_json(b), R"({"x":[1,{"y":"z"},3]})");
  Value c = std::move(b);
  EXPECT_TRUE(b.is_null());  // NOLINT: checking the moved-from state
  EXPECT_EQ(c["x"].at(1)["y"].as_string(), "z");
  EXPECT_TRUE(c["missing"].is_null());
  EXPECT_TRUE(c["x"].at(99).is_null());
}

// Object::build: members in order at their exact size, a repeated key at
// its first position with its last value, below and above the index size,
// with values handed over by value or as rvalue references.
TEST(JsonObject, BuildResolvesRepeatedKeysOnce) {
  const std::vector<std::string> keys = {"a", "b", "a", "c", "b"};
  Object small = Object::build(
      keys.size(), [&keys](size_t i) { return std::string_view(keys[i]); },
      [](size_t i) { return Value(static_cast<uint64_t>(i)); });
  EXPECT_EQ(keys_of(small), "a,b,c,");
  EXPECT_EQ(small.find("a")->as_uint(), 2u);
  EXPECT_EQ(small.find("b")->as_uint(), 4u);
  std::vector<std::string> many;
  std::vector<Value> values;
  for (int i = 0; i < 30; ++i) many.push_back("k" + std::to_string(i % 20));
  for (int i = 0; i < 30; ++i) values.emplace_back(i);
  Object large = Object::build(
      many.size(), [&many](size_t i) { return std::string_view(many[i]); },
      [&values](size_t i) -> Value&& { return std::move(values[i]); });
  ASSERT_EQ(large.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(large.index_of("k" + std::to_string(i)), static_cast<size_t>(i));
    EXPECT_EQ(large.member_at(static_cast<size_t>(i)).value.as_uint(), static_cast<uint64_t>(i < 10 ? i + 20 : i));
  }
  EXPECT_TRUE(values[25].is_null());  // moved from
  EXPECT_TRUE(large.erase("k3"));
  EXPECT_EQ(large.member_at(3).key, "k19");
  EXPECT_EQ(large.index_of("k19"), 3u);
}

}  // namespace
}  // namespace kesvo
