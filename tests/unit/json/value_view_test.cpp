// Values held by a document are read-only: the view type offers no way to
// change one, and the mutable paths that could still reach one stop the
// checked builds (KESVO_DCHECKS) with a message naming the misuse.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "json/arena.h"
#include "core/check.h"
#include "json/document.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "json/node_pool.h"
#include "core/result.h"
#include "json/shared_value.h"
#include "json/value_view.h"

namespace kesvo {
namespace {

// Writing through a view does not compile: it gives const access only.
template <class V>
constexpr bool can_push_back = requires(V& v) { v->as_array().push_back(Value()); };
template <class V>
constexpr bool can_set_member = requires(V& v) { v->as_object().set("k", Value()); };
template <class V>
constexpr bool can_reach_member = requires(V& v) { v->member("k"); };
template <class V>
constexpr bool can_find_to_change = requires(V& v) { *v->find("k") = Value(); };
template <class V>
constexpr bool can_assign_through = requires(V& v) { *v = Value(); };
template <class V>
constexpr bool can_make_own_in_place = requires(V& v) { v->make_own(1); };

static_assert(!can_push_back<ValueView> && !can_push_back<const ValueView>);
static_assert(!can_set_member<ValueView> && !can_reach_member<ValueView>);
static_assert(!can_find_to_change<ValueView> && !can_assign_through<ValueView>);
static_assert(!can_make_own_in_place<ValueView>);
static_assert(!can_push_back<SharedValue> && !can_set_member<SharedValue> && !can_reach_member<SharedValue>);
static_assert(!can_find_to_change<SharedValue> && !can_assign_through<SharedValue>);
static_assert(!std::is_convertible_v<ValueView&, Value&> && !std::is_convertible_v<SharedValue&, Value&>);
static_assert(!std::is_convertible_v<const Value&, ValueView>);  // a view is asked for: view_of
// The same expressions compile on a value: the checks above are not vacuous.
static_assert(can_push_back<Value*> && can_set_member<Value*> && can_reach_member<Value*>);
static_assert(can_find_to_change<Value*> && can_assign_through<Value*> && can_make_own_in_place<Value*>);

// A request with an array, an object of more than eight members (it has a
// hash index, full enough at 16 members that one more makes it anew) and a
// small object, all held by the document's arena.
constexpr const char* kRequest =
    R"({"list":[1,"a string of more than fourteen bytes"],)"
    R"("big":{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,)"
    R"("l":11,"m":12,"n":13,"o":14,"p":15,"q":16},)"
    R"("small":{"x":{"y":[1]}}})";

class HeldValues : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc_.read(kRequest).ok()); }
  const Value& part(const char* name) { return doc_.root()[name]; }

  Document doc_;
};

class HeldValuesDeathTest : public HeldValues {
 protected:
  void SetUp() override {
    if (!KESVO_DCHECKS_ON) GTEST_SKIP() << "contract checks are compiled out of this build";
    HeldValues::SetUp();
  }
};

TEST_F(HeldValuesDeathTest, PushBackOnAHeldArray) {
  // make_own(0) gives a value that still views the document: it must be made
  // its own before it is changed.
  EXPECT_DEATH(
      {
        Value list = Value::view_of(part("list")).make_own(0);
        list.as_array().push_back(Value(3));
      },
      "check failed: Value::as_array: a held array is read-only \\(make_own first\\)");
  // Below the levels made own, values stay held.
  EXPECT_DEATH(
      {
        Value small = Value::view_of(doc_.root()).make_own(1);
        small.find("small")->find("x");
      },
      "check failed: Value::find: a held object is read-only");
}

TEST_F(HeldValuesDeathTest, AddingAMemberToALargeHeldObject) {
  EXPECT_DEATH(
      {
        Value big = Value::view_of(part("big")).make_own(0);
        big.as_object().set("k", Value(17));
      },
      "check failed: Value::as_object: a held object is read-only \\(make_own first\\)");
  EXPECT_DEATH(
      {
        Value big = Value::view_of(part("big")).make_own(0);
        big.member("k") = Value(11);
      },
      "check failed: Value::member: a held object is read-only");
  // Past the accessors (here with a cast), growing the object rebuilds its
  // index and hands the arena's old index to the pool: refused there.
  EXPECT_DEATH(const_cast<Object&>(part("big").as_object()).set("k", Value(11)),
               "check failed: pool_release: the block belongs to an arena");
}

TEST_F(HeldValuesDeathTest, PoolRefusesArenaBlocks) {
  Arena arena;
  void* block = arena.allocate(48);
  EXPECT_DEATH(pool_release(block, 48), "check failed: pool_release: the block belongs to an arena");
  // An ordinary pool block is released as before.
  pool_release(pool_allocate(48), 48);
}

// Made their own, the same changes are allowed and leave the document alone.
TEST_F(HeldValues, MadeOwnTheyMayChange) {
  const std::string before = to_json(doc_.root());
  Value list = Value::view_of(part("list")).make_own(1);
  list.as_array().push_back(Value(3));
  Value big = Value::view_of(part("big")).make_own(1);
  big.as_object().set("k", Value(11));
  big.member("a") = Value("changed");
  Value small = Value::view_of(part("small")).make_own(0);
  small.make_own(2);
  small.find("x")->member("z") = Value(true);
  EXPECT_EQ(to_json(list), R"([1,"a string of more than fourteen bytes",3])");
  EXPECT_EQ(to_json(big), R"({"a":"changed","b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"h":8,"i":9,"j":10,"l":11,)"
                          R"("m":12,"n":13,"o":14,"p":15,"q":16,"k":11})");
  EXPECT_EQ(to_json(small), R"({"x":{"y":[1],"z":true}})");
  EXPECT_EQ(to_json(doc_.root()), before);
}

class ContractDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!KESVO_DCHECKS_ON) GTEST_SKIP() << "contract checks are compiled out of this build";
  }
};

TEST_F(ContractDeathTest, ResultAccess) {
  Result<Value> failed = fail(ErrorKind::Request, "no");
  Result<Value> done = Value(1);
  Status failed_status = fail(ErrorKind::Request, "no");
  EXPECT_DEATH(static_cast<void>(failed.value()), "check failed: Result: value read from a failure");
  EXPECT_DEATH(static_cast<void>(*failed), "check failed: Result: value read from a failure");
  EXPECT_DEATH(static_cast<void>(failed->is_null()), "check failed: Result: value read from a failure");
  EXPECT_DEATH(static_cast<void>(done.error()), "check failed: Result: error read from a success");
  EXPECT_DEATH(failed_status.value(), "check failed: Result: value read from a failure");
  EXPECT_DEATH(static_cast<void>(Status().error()), "check failed: Result: error read from a success");
}

TEST_F(ContractDeathTest, AccessorsOfAnotherType) {
  const Value number(5);
  const Value text("text");
  EXPECT_DEATH(static_cast<void>(number.as_string()), "check failed: Value::as_string on a value that is not a string");
  EXPECT_DEATH(static_cast<void>(text.as_uint()), "check failed: Value::as_uint");
  EXPECT_DEATH(static_cast<void>(number.as_int()), "check failed: Value::as_int");  // 5 is held unsigned
  EXPECT_DEATH(static_cast<void>(number.as_double()), "check failed: Value::as_double");
  EXPECT_DEATH(static_cast<void>(number.as_bool()), "check failed: Value::as_bool");
  EXPECT_DEATH(static_cast<void>(text.as_array()), "check failed: Value::as_array on a value that is not an array");
  EXPECT_DEATH(static_cast<void>(text.as_object()), "check failed: Value::as_object on a value that is not an object");
}

TEST_F(ContractDeathTest, IndexPastTheEnd) {
  const Value object = Value(Object{{"a", Value(1)}});
  EXPECT_DEATH(static_cast<void>(object.as_object().member_at(1)), "check failed: Object::member_at past the last member");
  // Element access that may miss says so: at() gives null.
  EXPECT_TRUE(Value::array().at(3).is_null());
}

}  // namespace
}  // namespace kesvo
