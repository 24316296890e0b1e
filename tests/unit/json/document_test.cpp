#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "json/arena.h"
#include "json/document.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace kesvo {
namespace {

std::string read_text(std::string_view text) {
  Document doc;
  auto r = doc.read(text);
  return r.ok() ? to_json(doc.root()) : "<error: " + r.error() + ">";
}

// A document reads exactly what an owned read gives, and fails the same way.
TEST(Document, ReadsAsTheOwnedReader) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string long_key(40, 'k');
  const Case cases[] = {
      {"null", "null"},
      {" [1, -2, 2.5, \"s\", true] ", "[1,-2,2.5,\"s\",true]"},
      {"{\"a\":{\"b\":[[],{}]},\"c\":\"a string longer than the inline text\"}",
       "{\"a\":{\"b\":[[],{}]},\"c\":\"a string longer than the inline text\"}"},
      {"{\"" + long_key + "\":1,\"x\":2,\"" + long_key + "\":3}", "{\"" + long_key + "\":3,\"x\":2}"},
      {"{\"a\\u00e9b\":\"\\n\"}", "{\"a\xc3\xa9" "b\":\"\\n\"}"},
      {"[1,2", "<error: EOF while parsing a list at line 1 column 4>"},
      {"{\"a\":[1,{\"b\":\"a long string inside that is not finished", "<error: EOF while parsing a string at line 1 column 55>"},
      {"{\"k\":1,}", "<error: trailing comma at line 1 column 8>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text(c.text), c.expected) << c.text;
    auto owned = read_json(c.text);
    EXPECT_EQ(owned.ok() ? to_json(owned.value()) : "<error: " + owned.error() + ">", c.expected) << c.text;
  }
}

TEST(Document, ValuesAreHeldAndCopiesAreOwned) {
  const std::string long_key(30, 'q');
  const std::string text = "{\"list\":[\"short\",\"a string of more than fourteen bytes\",[1]],\"" + long_key +
                           "\":{\"n\":1}}";
  Value copy;
  Value list_copy;
  {
    Document doc;
    ASSERT_TRUE(doc.read(text).ok());
    const Value& root = doc.root();
    EXPECT_TRUE(root.is_held());
    const Value& list = root["list"];
    EXPECT_TRUE(list.is_held());
    EXPECT_FALSE(list.at(0).is_held());  // kept inside the value: no block
    EXPECT_TRUE(list.at(1).is_held());
    EXPECT_TRUE(list.at(2).is_held());
    EXPECT_TRUE(root[long_key].is_held());
    EXPECT_FALSE(Value(list).is_held());

    // A view of a held value is the same block; of an owned one, a copy.
    const ValueView view = Value::view_of(list.at(1));
    EXPECT_EQ(view->as_string().data(), list.at(1).as_string().data());
    const Value owned("another string of more than fourteen bytes");
    EXPECT_NE(Value::view_of(owned)->as_string().data(), owned.as_string().data());

    copy = root;
    list_copy = list;
  }
  // The copies outlive the document (a use of its storage would be reported
  // by the sanitizer build, which gives each block its own allocation).
  EXPECT_FALSE(copy.is_held());
  EXPECT_EQ(to_json(copy), text);
  EXPECT_EQ(to_json(list_copy), "[\"short\",\"a string of more than fourteen bytes\",[1]]");
  copy.member("list").as_array().push_back(Value("added"));
  EXPECT_EQ(copy["list"].as_array().size(), 4u);
}

TEST(Document, SharedStorageOutlivesTheDocument) {
  SharedValue pack;
  SharedValue number;
  {
    Document doc;
    ASSERT_TRUE(doc.read("{\"pack\":{\"name\":\"a name longer than fourteen bytes\",\"items\":[1,2,3]}}").ok());
    pack = doc.share(doc.root()["pack"]);
    EXPECT_EQ(&pack->as_object(), &doc.root()["pack"].as_object());  // not copied
    EXPECT_EQ(pack.storage(), doc.share());                            // shared once
    number = doc.share(doc.root()["pack"]["items"].at(0));
    EXPECT_EQ(number.storage(), nullptr);  // no block of the arena: copied
  }
  EXPECT_TRUE(pack->is_held());
  EXPECT_EQ(to_json(*pack), "{\"name\":\"a name longer than fourteen bytes\",\"items\":[1,2,3]}");
  // Copies of a view share its blocks; a copy of the value is its own.
  const SharedValue again = pack;
  EXPECT_EQ(&again->as_object(), &pack->as_object());
  pack = SharedValue();
  EXPECT_EQ(to_json(*again), "{\"name\":\"a name longer than fourteen bytes\",\"items\":[1,2,3]}");
  Value own = again.view().copy();
  EXPECT_FALSE(own.is_held());
  own.member("items").as_array().push_back(Value(4));
  EXPECT_EQ(to_json(own), "{\"name\":\"a name longer than fourteen bytes\",\"items\":[1,2,3,4]}");
  EXPECT_EQ(to_json(number.get()), "1");
}

// A lent value views the document in place: nothing is copied and no
// storage is shared, so it reads only while the document lives.
TEST(Document, LentValuesViewTheLiveDocument) {
  Document doc;
  ASSERT_TRUE(doc.read("{\"device\":{\"id\":\"an id longer than fourteen bytes\",\"dps\":[1,2]},\"n\":7}").ok());
  const Value& device = doc.root()["device"];
  {
    Value edited = Value::view_of(device).make_own(1);
    edited.member("id") = Value("new");
    const SharedValue lent = doc.lend(std::move(edited));
    EXPECT_EQ(lent.storage(), nullptr);
    EXPECT_EQ(&lent.get()["dps"].as_array(), &device["dps"].as_array());  // not copied
    const SharedValue part = doc.lend_part(device);
    EXPECT_EQ(&part->as_object(), &device.as_object());
    SharedValue moved = part;
    moved = SharedValue(lent);
    EXPECT_EQ(to_json(*moved), "{\"id\":\"new\",\"dps\":[1,2]}");
    EXPECT_EQ(to_json(*doc.lend_part(doc.root()["n"])), "7");  // no block of the arena: copied
  }
  EXPECT_EQ(to_json(doc.root()), "{\"device\":{\"id\":\"an id longer than fourteen bytes\",\"dps\":[1,2]},\"n\":7}");
}

TEST(DocumentDeathTest, LentValueOutlivingItsDocument) {
  if (!KESVO_DCHECKS_ON) GTEST_SKIP() << "contract checks are compiled out of this build";
  EXPECT_DEATH(
      {
        SharedValue kept;
        {
          Document doc;
          static_cast<void>(doc.read("{\"a\":[1,2,3]}"));
          kept = doc.lend_part(doc.root()["a"]);
        }
      },
      "check failed: Document: released while a value it lent is still in use");
}

// The first levels of a view are the value's own: changing them leaves
// the document as it was; deeper values stay views of the document.
TEST(Document, ViewWithOwnLevels) {
  Document doc;
  const std::string text =
      "{\"device\":{\"id\":\"an id longer than fourteen bytes\",\"status\":{\"a\":[1,2],\"b\":2},"
      "\"list\":[{\"x\":1}]}}";
  ASSERT_TRUE(doc.read(text).ok());
  const Value& source = doc.root()["device"];

  Value two = Value::view_of(source).make_own(2);
  EXPECT_FALSE(two.is_held());
  EXPECT_FALSE(two["status"].is_held());
  EXPECT_FALSE(two["list"].is_held());
  EXPECT_TRUE(two["status"]["a"].is_held());
  EXPECT_TRUE(two["list"].at(0).is_held());
  EXPECT_EQ(two["id"].as_string().data(), source["id"].as_string().data());
  Object& status = two.find("status")->as_object();
  status.set("c", Value(3));
  status.erase("a");
  status.set("b", Value("replaced"));
  two.member("id") = Value("new");
  for (int i = 0; i < 20; ++i) two.find("list")->as_array().push_back(Value(i));
  EXPECT_EQ(to_json(two),
            "{\"id\":\"new\",\"status\":{\"c\":3,\"b\":\"replaced\"},"
            "\"list\":[{\"x\":1},0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]}");
  EXPECT_EQ(to_json(doc.root()), text);

  const Value zero = Value::view_of(source).make_own(0);
  EXPECT_TRUE(zero.is_held());
  // An owned value is copied whatever the levels.
  const Value owned = Value::view_of(two).make_own(1);
  EXPECT_FALSE(owned["status"].is_held());
  EXPECT_EQ(to_json(owned), to_json(two));
}

// Blocks larger than a chunk's share get chunks of their own; reading
// documents one after another reuses the chunks.
TEST(Document, LargeBlocksAndRepeatedReads) {
  std::string big = "[\"" + std::string(100000, 'x') + "\"";
  for (int i = 0; i < 20000; ++i) big += "," + std::to_string(i);
  big += ",{";
  for (int i = 0; i < 3000; ++i) big += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
  big += "}]";
  for (int round = 0; round < 3; ++round) {
    Document doc;
    ASSERT_TRUE(doc.read(big).ok());
    const Value& root = doc.root();
    ASSERT_EQ(root.as_array().size(), 20002u);
    EXPECT_EQ(root.at(0).as_string().size(), 100000u);
    EXPECT_EQ(root.at(20000).as_uint(), 19999u);
    EXPECT_EQ(root.at(20001)["m2999"].as_uint(), 2999u);
    EXPECT_EQ(to_json(root), big);
  }
}

// A document released on another thread gives its chunks to that thread.
TEST(DocumentConcurrency, ReleasedOnAnotherThread) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) {
        auto doc = std::make_unique<Document>();
        ASSERT_TRUE(doc->read("{\"a\":[\"" + std::string(200, 'a') + "\",{\"b\":" + std::to_string(i) + "}]}").ok());
        Shared<const Arena> storage = doc->share();
        std::thread other([storage = std::move(storage), doc = std::move(doc)]() mutable {
          doc.reset();
          storage.reset();
        });
        other.join();
      }
    });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace
}  // namespace kesvo
