// Engines are independent: each has its own rule packs and open drivers,
// and its handles start at 1. The C interface runs on the default engine,
// which no engine made here shares anything with.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/dispatch.h"
#include "api/engine.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"
#include "support/test_json.h"
#include "unit/driver/driver_fixture.h"

namespace kesvo {
namespace {

// The answer as compact text, or "error: " and the rendered message.
std::string run(Engine& engine, const std::string& request) {
  const Value req = J(request);
  Result<SharedValue> r = dispatch(engine, req);
  return r.ok() ? to_json(*r.value()) : "error: " + rendered_message(r.error());
}

std::string install_request(const std::string& id, const Value& rules = driver_test::rules()) {
  return R"({"op":"install_rules","rules_id":")" + id + R"(","rules":)" + to_json(rules) + "}";
}

// The fixture pack with one more strategy: valid, other content.
Value other_rules() {
  Value v = driver_test::rules();
  v.member("strategies").as_array().emplace_back(Value("other"));
  return v;
}

std::string open_request(const std::string& id) {
  return R"({"op":"open","rules_id":")" + id + R"(","device":)" + to_json(driver_test::light()) + "}";
}

std::string view_request(int handle) { return R"({"op":"view","handle":)" + std::to_string(handle) + "}"; }
std::string close_request(int handle) { return R"({"op":"close","handle":)" + std::to_string(handle) + "}"; }

TEST(Engine, RulePacksBelongToTheirEngine) {
  Engine a;
  Engine b;
  EXPECT_EQ(run(a, install_request("pack")), "true");
  EXPECT_EQ(run(a, open_request("pack")), R"({"handle":1})");
  EXPECT_EQ(run(b, open_request("pack")), "error: rules are required or rules_id is not registered");
  EXPECT_EQ(run(b, R"({"op":"remove_rules","rules_id":"pack"})"), "false");

  // The same id may hold other content in another engine.
  EXPECT_EQ(run(b, install_request("pack", other_rules())), "true");
  EXPECT_EQ(run(a, install_request("pack", other_rules())), "error: rule id already registered with different content");
  // Removing in one engine leaves the other's entry.
  EXPECT_EQ(run(a, R"({"op":"remove_rules","rules_id":"pack"})"), "true");
  EXPECT_EQ(run(b, open_request("pack")), R"({"handle":1})");
  EXPECT_EQ(run(b, R"({"op":"remove_rules","rules_id":"pack"})"), "true");
  // A driver opened before the removal keeps its pack.
  EXPECT_EQ(run(a, view_request(1)).rfind(R"({"linked":false,"synced":false,"timers":[],"descriptor":{)", 0), 0u)
      << run(a, view_request(1));
}

TEST(Engine, HandlesArePerEngine) {
  Engine a;
  Engine b;
  ASSERT_EQ(run(a, install_request("p")), "true");
  ASSERT_EQ(run(b, install_request("p")), "true");
  EXPECT_EQ(run(a, open_request("p")), R"({"handle":1})");
  EXPECT_EQ(run(a, open_request("p")), R"({"handle":2})");
  EXPECT_EQ(run(b, open_request("p")), R"({"handle":1})");
  EXPECT_EQ(run(b, view_request(2)), "error: handle: no open driver 2");

  // Closing in one engine leaves the driver of the same handle in the other.
  EXPECT_EQ(run(b, close_request(1)), "true");
  EXPECT_EQ(run(b, close_request(1)), "error: handle: no open driver 1");
  EXPECT_EQ(run(a, close_request(1)), "true");
  EXPECT_EQ(run(a, close_request(2)), "true");
  // Handles are not reused within an engine.
  EXPECT_EQ(run(a, open_request("p")), R"({"handle":3})");
  EXPECT_EQ(run(b, open_request("p")), R"({"handle":2})");

  // "carry_handle" resolves both handles in its own engine.
  EXPECT_EQ(run(a, R"({"op":"carry_handle","handle":3,"old":1})"), "error: old: no open driver 1");
}

TEST(Engine, FreshEngineIsEmptyWhateverTheDefaultHolds) {
  // The default engine behind the C interface has a pack and a driver.
  char* reply = kesvo_engine_eval(install_request("default-only").c_str());
  EXPECT_STREQ(reply, R"({"ok":true,"value":true})");
  kesvo_engine_free(reply);
  reply = kesvo_engine_eval(open_request("default-only").c_str());
  EXPECT_EQ(std::string(reply).rfind(R"({"ok":true,"value":{"handle":)", 0), 0u) << reply;
  kesvo_engine_free(reply);

  Engine fresh;
  EXPECT_EQ(run(fresh, open_request("default-only")), "error: rules are required or rules_id is not registered");
  EXPECT_EQ(run(fresh, close_request(1)), "error: handle: no open driver 1");
  // And the default engine is unchanged by what a fresh one does.
  ASSERT_EQ(run(fresh, install_request("fresh-only")), "true");
  reply = kesvo_engine_eval(open_request("fresh-only").c_str());
  EXPECT_STREQ(reply, R"({"ok":false,"error":"rules are required or rules_id is not registered"})");
  kesvo_engine_free(reply);
  reply = kesvo_engine_eval(R"({"op":"remove_rules","rules_id":"default-only"})");
  EXPECT_STREQ(reply, R"({"ok":true,"value":true})");
  kesvo_engine_free(reply);
}

TEST(Engine, GoesWithItsDriversAndPacks) {
  // An engine given up with drivers open and packs installed releases them
  // (the sanitizer build checks that nothing leaks); a driver reference
  // taken from it outlives it.
  auto engine = std::make_unique<Engine>();
  ASSERT_EQ(run(*engine, install_request("p")), "true");
  ASSERT_EQ(run(*engine, open_request("p")), R"({"handle":1})");
  Shared<LiveDriver> held = engine->drivers().find(1);
  ASSERT_TRUE(held);
  ASSERT_EQ(run(*engine, open_request("p")), R"({"handle":2})");
  engine.reset();
  EXPECT_TRUE(held);
}

}  // namespace
}  // namespace kesvo
