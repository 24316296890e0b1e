// Live drivers used from many host threads at once, through the C
// interface: opened, driven, viewed, snapshotted, carried over and closed,
// shared and private ones, while other threads install and remove the rule
// packs they are opened with. Run under ThreadSanitizer by the TSan stage.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "driver_fixture.h"
#include "kesvo_engine.h"

namespace kesvo {
namespace {

// One request through the C interface; the reply as a value (null when the
// reply is not an envelope, which the callers count as a fault).
Value eval(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  auto parsed = read_json(reply);
  kesvo_engine_free(reply);
  if (!parsed.ok() || !parsed->is_object() || !(*parsed)["ok"].is_bool()) return Value();
  const bool ok = (*parsed)["ok"].as_bool();
  if (ok ? !parsed->find("value") : !(*parsed)["error"].is_string()) return Value();
  return std::move(parsed).value();
}

bool ok(const Value& reply) { return reply["ok"].is_bool() && reply["ok"].as_bool(); }
std::string_view error(const Value& reply) {
  return reply["error"].string_or_empty();
}

std::string open_request(const std::string& rules) {
  return R"({"op":"open",)" + rules + R"(,"device":)" + to_json(driver_test::light()) + "}";
}

std::string drive_request(uint64_t handle, int now, const std::string& input) {
  return R"({"op":"drive","handle":)" + std::to_string(handle) + R"(,"now":)" + std::to_string(now) +
         R"(,"input":)" + input + "}";
}

TEST(LiveDriverConcurrency, OpenDriveViewSnapshotCarryClose) {
  const std::string pack = to_json(driver_test::rules());
  ASSERT_TRUE(ok(eval(R"({"op":"install_rules","rules_id":"conc-shared","rules":)" + pack + "}")));
  std::vector<uint64_t> shared;
  for (int i = 0; i < 3; ++i) {
    const Value r = eval(open_request(R"("rules_id":"conc-shared")"));
    ASSERT_TRUE(ok(r)) << error(r);
    shared.push_back(r["value"]["handle"].as_uint());
  }

  constexpr int kDrivers = 4;   // threads working on drivers
  constexpr int kInstallers = 2;
  constexpr int kRounds = 40;
  std::atomic<int> faults{0};
  std::atomic<int> steps{0};
  auto fault = [&](const std::string& what, const Value& reply) {
    ++faults;
    ADD_FAILURE() << what << ": " << to_json(reply);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kInstallers; ++t) {
    threads.emplace_back([&, t] {
      const std::string id = R"("rules_id":"conc-)" + std::to_string(t) + "\"";
      for (int round = 0; round < kRounds; ++round) {
        Value r = eval(R"({"op":"install_rules",)" + id + R"(,"rules":)" + pack + "}");
        if (!ok(r)) fault("install", r);
        r = eval(R"({"op":"remove_rules",)" + id + "}");
        if (!ok(r)) fault("remove", r);
      }
    });
  }
  for (int t = 0; t < kDrivers; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Its own driver: from a pack another thread may just be removing,
        // or from inline rules every few rounds.
        const std::string rules = round % 8 == 0 ? R"("rules":)" + pack
                                                 : R"("rules_id":"conc-)" + std::to_string(round % kInstallers) + "\"";
        Value r = eval(open_request(rules));
        uint64_t own = 0;
        if (ok(r)) {
          own = r["value"]["handle"].as_uint();
        } else if (error(r) != "rules are required or rules_id is not registered") {
          fault("open", r);
        }
        const uint64_t other = shared[(t + round) % shared.size()];
        for (uint64_t handle : {own, other}) {
          if (handle == 0) continue;
          const int now = round * 10 + t;
          for (const std::string& input :
               {std::string(R"({"type":"connected"})"),
                R"({"type":"message","channel":"active","json":{"1":true,"2":)" + std::to_string(10 + round) + "}}",
                std::string(R"({"type":"command","prop":"brightness","value":500})")}) {
            r = eval(drive_request(handle, now, input));
            if (!ok(r) || !r["value"]["outputs"].is_array()) fault("drive", r);
            ++steps;
          }
          r = eval(R"({"op":"view","handle":)" + std::to_string(handle) + "}");
          if (!ok(r) || !r["value"]["descriptor"].is_object()) fault("view", r);
          r = eval(R"({"op":"snapshot","handle":)" + std::to_string(handle) + "}");
          if (!ok(r) || !r["value"]["rules_fingerprint"].is_string()) fault("snapshot", r);
        }
        if (own != 0) {
          // Carry over both ways between a private and a shared driver, and
          // onto itself.
          for (const auto& [to, from] : {std::pair{own, other}, std::pair{other, own}, std::pair{own, own}}) {
            r = eval(R"({"op":"carry_handle","handle":)" + std::to_string(to) + R"(,"old":)" + std::to_string(from) +
                     "}");
            if (!ok(r)) fault("carry_handle", r);
          }
          r = eval(R"({"op":"close","handle":)" + std::to_string(own) + "}");
          if (!ok(r) || !r["value"].is_bool() || !r["value"].as_bool()) fault("close", r);
          r = eval(R"({"op":"close","handle":)" + std::to_string(own) + "}");
          if (error(r) != "handle: no open driver " + std::to_string(own)) fault("close again", r);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_GT(steps.load(), kDrivers * kRounds * 3);

  // No shared handle was lost.
  for (uint64_t handle : shared) {
    const Value r = eval(R"({"op":"close","handle":)" + std::to_string(handle) + "}");
    EXPECT_TRUE(ok(r)) << error(r);
  }
  EXPECT_TRUE(ok(eval(R"({"op":"remove_rules","rules_id":"conc-shared"})")));
}

}  // namespace
}  // namespace kesvo
