// Records defined by one field table: the writer and the reader walk the
// same table, so a member is read back in the order it is written and the
// first failing member is the one reported.
#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"
#include "json/record_fields.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// One member for each codec the table uses: index, text, optional text, flag, text list, and any
// value or null.
struct Sample {
  uint64_t index = 0;
  std::string name;
  std::optional<std::string> group;
  bool on = false;
  std::vector<std::string> tags;
  Value extra;
};

// The order of this table is the order in which members are written and checked when read, so it
// also decides which error is reported first.
constexpr Field<Sample> kSampleFields[] = {
    field<IndexCodec, &Sample::index>("index"),       field<TextCodec, &Sample::name>("name"),
    field<OptionalTextCodec, &Sample::group>("group"), field<FlagCodec, &Sample::on>("on"),
    field<TextListCodec, &Sample::tags>("tags"),       field<AnyOrNullCodec, &Sample::extra>("extra"),
};

// Reads every field of the table into a fresh Sample. A failure from read_fields becomes the
// result's error, whose message the failure cases compare word for word.
Result<Sample, std::string> read_sample(const Value& json) {
  Sample s;
  KESVO_CHECK(read_fields(json, s, kSampleFields));
  return s;
}

TEST(RecordFields, WritesInTableOrderAndReadsBack) {
  const Sample s{7, "n", "g", true, {"a", "b"}, J(R"({"x":[1.0]})")};
  const std::string text = R"({"index":7,"name":"n","group":"g","on":true,"tags":["a","b"],"extra":{"x":[1.0]}})";
  EXPECT_EQ(to_json(write_fields(s, kSampleFields)), text);
  EXPECT_EQ(to_json(write_array_fields(s, kSampleFields)), R"([7,"n","g",true,["a","b"],{"x":[1.0]}])");

  // Member order of the input does not matter; others are ignored.
  auto back = read_sample(J(R"({"extra":{"x":[1.0]},"tags":["a","b"],"on":true,"zz":1,"group":"g","name":"n","index":7})"));
  ASSERT_TRUE(back.ok()) << back.error();
  // Writing the record back restores table order, so the text matches even though the input was
  // shuffled and carried an unknown member.
  EXPECT_EQ(to_json(write_fields(*back, kSampleFields)), text);

  Sample from_array;
  ASSERT_TRUE(read_array_fields(J(R"([7,"n","g",true,["a","b"],{"x":[1.0]}])").as_array(), from_array, kSampleFields).ok());
  EXPECT_EQ(to_json(write_fields(from_array, kSampleFields)), text);

  // Nullable members may be absent; they write back as null.
  auto lean = read_sample(J(R"({"index":0,"name":"","on":false,"tags":[]})"));
  ASSERT_TRUE(lean.ok()) << lean.error();
  // The absent group and extra come back empty and are written as null, not left out.
  EXPECT_EQ(to_json(write_fields(*lean, kSampleFields)), R"({"index":0,"name":"","group":null,"on":false,"tags":[],"extra":null})");
}

TEST(RecordFields, FirstFailingMemberInTableOrder) {
  struct Case {
    const char* json;
    const char* message;
  };
  // With index 1.5 and name 5 both wrong, index is reported because it comes first; a group of 1
  // is reported ahead of an "on" of 1 for the same reason. Tags is required although group and
  // extra are not.
  const Case cases[] = {
      {R"({})", "missing field `index`"},
      {R"({"index":-1})", "index: expected a non-negative integer, found a number"},
      {R"({"index":1.5,"name":5})", "index: expected a non-negative integer, found a number"},
      {R"({"index":1,"name":5})", "name: expected a string, found a number"},
      {R"({"index":1,"name":"n","group":1,"on":1})", "group: expected a string or null, found a number"},
      {R"({"index":1,"name":"n","on":"yes"})", "on: expected a boolean, found a string"},
      {R"({"index":1,"name":"n","on":true})", "missing field `tags`"},
      {R"({"index":1,"name":"n","on":true,"tags":{}})", "tags: expected an array, found an object"},
      {R"({"index":1,"name":"n","on":true,"tags":["a",2]})",
       "tags: expected an array of strings, found an item that is a number"},
  };
  for (const Case& c : cases) {
    auto r = read_sample(J(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.message) << c.json;
  }
  // require_fields wants every member present, nullable ones too: a group given as null passes,
  // but the absent extra fails.
  auto missing = require_fields(J(R"({"index":1,"name":"n","group":null,"on":true,"tags":[]})"), kSampleFields);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing field `extra`");
}

}  // namespace
}  // namespace kesvo
