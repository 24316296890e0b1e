// The driver table's index of shared cores: drivers opened from the same
// build inputs share one core, which goes with the last driver holding it.
#include <gtest/gtest.h>

#include "api/driver_table.h"
#include "driver/driver.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

TEST(DriverTableCores, KeyCoversEveryBuildInput) {
  const Value device = J(R"({"id":"d1"})");
  const Value options = J(R"({"device_settings":true})");
  const CoreKey key = core_key("f", options, device);
  EXPECT_EQ(core_key("f", options, device), key);
  EXPECT_NE(core_key("g", options, device), key);
  EXPECT_NE(core_key("f", Value(), device), key);
  EXPECT_NE(core_key("f", options, J(R"({"id":"d2"})")), key);
  // The parts are delimited: moving text from one part to the next makes
  // another key.
  EXPECT_NE(core_key("1", Value(1), device), core_key("11", Value(), device));
}

TEST(DriverTableCores, SharedWhileHeld) {
  DriverTable table;
  const CoreKey key = core_key("f", Value(), J(R"({"id":"shared"})"));
  EXPECT_FALSE(table.find_core(key));

  auto first = kesvo::make_shared<const DriverCore>();
  EXPECT_EQ(table.share_core(key, first), first);
  EXPECT_EQ(table.find_core(key), first);
  // A core built meanwhile by another opener gives way to the one shared.
  auto second = kesvo::make_shared<const DriverCore>();
  EXPECT_EQ(table.share_core(key, second), first);

  // The table does not keep a core alive.
  first.reset();
  EXPECT_FALSE(table.find_core(key));
  EXPECT_EQ(table.share_core(key, second), second);
}

TEST(DriverTableCores, ExpiredEntriesAreSwept) {
  DriverTable table;
  std::vector<Shared<const DriverCore>> held;
  for (int i = 0; i < 1000; ++i) {
    auto core = kesvo::make_shared<const DriverCore>();
    table.share_core(core_key("f", Value(i), Value()), core);
    if (i % 10 == 0) held.push_back(core);
  }
  // Every held core is still found, whatever was swept around it.
  for (int i = 0; i < 1000; i += 10) {
    EXPECT_EQ(table.find_core(core_key("f", Value(i), Value())), held[i / 10]) << i;
  }
}

}  // namespace
}  // namespace kesvo
