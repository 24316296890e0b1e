// Every kind of request through the C interface from several host threads
// at once: request tables that install their rule packs and run rule-bound
// and plain operations, each thread under rule ids of its own, while other
// threads install and remove packs under shared ids, classify by those ids
// and open, drive and close live drivers. Every table reply must stay the
// one the table expects. Run under ThreadSanitizer by the TSan stage.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "unit/driver/driver_fixture.h"
#include "kesvo_engine.h"
#include "support/table.h"

namespace kesvo {
namespace {

std::string eval_text(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  std::string text = reply;
  kesvo_engine_free(reply);
  return text;
}

struct Case {
  std::string request;
  std::string reply;
};

// The cases of a table, requests and replies as written.
std::vector<Case> load_table(const std::string& name) {
  std::vector<Case> out;
  auto table = test::read_table(std::string(KESVO_TEST_DATA) + "/cases/" + name);
  EXPECT_TRUE(table) << name;
  if (!table) return out;
  for (const test::TableLine& line : *table) {
    auto parsed = read_json(line.text);
    if (!parsed.ok()) continue;
    std::optional<std::string> request = test::case_request(line.text, *parsed);
    std::optional<std::string> reply = test::case_reply(line.text, *parsed);
    if (!request || !reply) continue;
    out.push_back(Case{std::move(*request), std::move(*reply)});
  }
  return out;
}

// The request with every rule id made private to one run of its table.
std::string with_own_ids(const std::string& request, const std::string& suffix) {
  static const std::string kKey = "\"rules_id\":\"";
  std::string out;
  size_t from = 0;
  for (size_t at = request.find(kKey); at != std::string::npos; at = request.find(kKey, from)) {
    const size_t end = request.find('"', at + kKey.size());
    if (end == std::string::npos) break;
    out.append(request, from, end - from);
    out += suffix;
    from = end;
  }
  out.append(request, from, std::string::npos);
  return out;
}

TEST(EvalConcurrency, TablesDriversAndRulePacksFromManyThreads) {
  // Tables whose state is only the rule packs they install.
  const std::vector<std::string> names = {
      "entity/classify.jsonl",      "entity/read_write.jsonl",   "entity/on_update.jsonl",
      "entity/unused.jsonl",        "adapter/adapter_ops.jsonl", "adapter/light_strategies.jsonl",
      "adapter/meter_strategies.jsonl", "data/device_info.jsonl", "data/status_quirk.jsonl",
      "data/quirk_schema.jsonl",    "access/check.jsonl",        "rules/layering.jsonl"};
  std::vector<std::vector<Case>> tables;
  for (const std::string& name : names) tables.push_back(load_table(name));

  const std::string pack = to_json(driver_test::rules());
  const std::string device = to_json(driver_test::light());
  const std::string not_registered = R"({"ok":false,"error":"rules are required or rules_id is not registered"})";
  const std::string classify_shared = R"({"op":"classify","rules_id":"mix-churn","device":)" + device + "}";
  ASSERT_EQ(eval_text(R"({"op":"install_rules","rules_id":"mix-churn","rules":)" + pack + "}"),
            R"({"ok":true,"value":true})");
  const std::string classified = eval_text(classify_shared);
  ASSERT_EQ(classified.rfind(R"({"ok":true,)", 0), 0u) << classified;

  constexpr int kTableThreads = 4;
  constexpr int kRounds = 6;
  std::atomic<int> mismatches{0};
  std::atomic<int> replies{0};
  auto mismatch = [&](const std::string& what, const std::string& request, const std::string& expected,
                      const std::string& actual) {
    ++mismatches;
    ADD_FAILURE() << what << "\n  request:  " << request.substr(0, 300) << "\n  expected: " << expected.substr(0, 300)
                  << "\n  actual:   " << actual.substr(0, 300);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kTableThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = static_cast<size_t>(t); i < tables.size(); i += kTableThreads) {
          const std::string suffix = "-t" + std::to_string(t) + "r" + std::to_string(round);
          const size_t which = (i + static_cast<size_t>(round)) % tables.size();
          for (const Case& c : tables[which]) {
            const std::string request = with_own_ids(c.request, suffix);
            const std::string actual = eval_text(request);
            ++replies;
            if (actual != c.reply) mismatch(names[which], request, c.reply, actual);
          }
        }
      }
    });
  }
  // Installs and removes the shared id while another thread classifies by it.
  std::atomic<bool> tables_done{false};
  threads.emplace_back([&] {
    while (!tables_done.load()) {
      std::string r = eval_text(R"({"op":"remove_rules","rules_id":"mix-churn"})");
      if (r.rfind(R"({"ok":true,)", 0) != 0) mismatch("remove", "remove_rules", "ok", r);
      r = eval_text(R"({"op":"install_rules","rules_id":"mix-churn","rules":)" + pack + "}");
      if (r != R"({"ok":true,"value":true})") mismatch("install", "install_rules", "ok", r);
    }
  });
  threads.emplace_back([&] {
    while (!tables_done.load()) {
      const std::string r = eval_text(classify_shared);
      if (r != classified && r != not_registered) mismatch("classify by a shared id", classify_shared, classified, r);
    }
  });
  // Live drivers: opened from inline rules, driven, viewed and closed.
  threads.emplace_back([&] {
    for (int round = 0; !tables_done.load(); ++round) {
      const std::string open = eval_text(R"({"op":"open","rules":)" + pack + R"(,"device":)" + device + "}");
      auto parsed = read_json(open);
      if (!parsed.ok() || !(*parsed)["value"]["handle"].is_uint()) {
        mismatch("open", "open", "a handle", open);
        return;
      }
      const std::string handle = std::to_string((*parsed)["value"]["handle"].as_uint());
      const std::string drive = eval_text(R"({"op":"drive","handle":)" + handle + R"(,"now":)" +
                                          std::to_string(round) +
                                          R"(,"input":{"type":"message","channel":"active","json":{"1":true}}})");
      if (drive.rfind(R"({"ok":true,)", 0) != 0) mismatch("drive", "drive", "ok", drive);
      const std::string close = eval_text(R"({"op":"close","handle":)" + handle + "}");
      if (close != R"({"ok":true,"value":true})") mismatch("close", "close", "ok", close);
    }
  });
  for (int t = 0; t < kTableThreads; ++t) threads[static_cast<size_t>(t)].join();
  tables_done.store(true);
  for (size_t t = kTableThreads; t < threads.size(); ++t) threads[t].join();

  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(replies.load(), 100);
  eval_text(R"({"op":"remove_rules","rules_id":"mix-churn"})");
}

}  // namespace
}  // namespace kesvo
