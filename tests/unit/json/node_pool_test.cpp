#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/node_pool.h"

namespace kesvo {
namespace {

std::string document(int n) {
  std::string s = "{";
  for (int i = 0; i < n; ++i) {
    s += (i ? "," : "") + std::string("\"key_") + std::to_string(i) + "\":{\"name\":\"value number " +
         std::to_string(i) + "\",\"list\":[1,2.5,\"x\",null,{\"k\":[true]}]}";
  }
  return s + "}";
}

// Values made on one thread are dropped on another, also after the thread
// that made them has exited and given its cached blocks back.
TEST(NodePool, ValuesCrossThreads) {
  const std::string text = document(300);
  std::vector<Value> made(4);
  std::vector<std::thread> makers;
  for (Value& slot : made) {
    makers.emplace_back([&slot, &text] {
      for (int round = 0; round < 3; ++round) slot = read_json(text).value();
    });
  }
  for (std::thread& t : makers) t.join();
  for (const Value& v : made) EXPECT_EQ(to_json(v), to_json(made[0]));
  std::thread dropper([&made] {
    for (Value& v : made) v = Value();
  });
  dropper.join();
  EXPECT_EQ(to_json(read_json(text).value()).size(), text.size());
}

// Threads reading, copying and dropping documents at the same time, each
// with its own cache.
TEST(NodePool, ConcurrentReadersKeepTheirDocumentsIntact) {
  const std::string text = document(200);
  std::vector<std::thread> readers;
  std::vector<int> failures(3, 0);
  for (int& failed : failures) {
    readers.emplace_back([&failed, &text] {
      for (int round = 0; round < 30; ++round) {
        Value a = read_json(text).value();
        Value b = a;
        a = Value();
        if (to_json(b) != text) ++failed;
      }
    });
  }
  for (std::thread& t : readers) t.join();
  for (int failed : failures) EXPECT_EQ(failed, 0);
}

// Sizes on both sides of the largest pooled block.
TEST(NodePool, BlocksOfEverySize) {
  std::vector<std::pair<void*, size_t>> blocks;
  for (size_t size = 1; size <= kPoolMaxBlock + 64; ++size) {
    void* p = pool_allocate(size);
    std::memset(p, 0xAB, size);
    blocks.emplace_back(p, size);
  }
  for (auto& [p, size] : blocks) pool_release(p, size);
  for (size_t size = 1; size <= kPoolMaxBlock + 64; ++size) {
    void* p = pool_allocate(size);
    std::memset(p, 0xCD, size);
    pool_release(p, size);
  }
}

}  // namespace
}  // namespace kesvo
