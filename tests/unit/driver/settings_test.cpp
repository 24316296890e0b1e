#include <gtest/gtest.h>

#include <string>

#include "cover/cover_build.h"
#include "driver/settings.h"
#include "driver/step.h"
#include "json/json_writer.h"
#include "driver_fixture.h"

namespace kesvo {
namespace {

using driver_test::built;
using driver_test::curtain;
using driver_test::plug;
using driver_test::rules;
using driver_test::with_settings;

TEST(SettingsBlock, CoversAgainstTheHostsBlocks) {
  // The curtain has no group: its settings go straight into "cover". The
  // product block (pc) is the base; the device block (cur1) names members
  // that are always written.
  struct Case {
    const char* note;
    const char* overrides;
    const char* key;    // a setting changed after the build (null: none)
    const char* value;
    const char* block;
  } cases[] = {
      {"defaults, no blocks", "{}", nullptr, nullptr, "{}"},
      {"a changed setting", "{}", "settle", "2", R"({"cover":{"settle":2}})"},
      {"changed back to the default", "{}", "settle", "5", "{}"},
      {"the product block is the base", R"({"pc":{"cover":{"settle":3}}})", nullptr, nullptr, "{}"},
      {"a change against the product block", R"({"pc":{"cover":{"settle":3}}})", "settle", "5",
       R"({"cover":{"settle":5}})"},
      {"named by the device block, though equal", R"({"cur1":{"cover":{"settle":5}}})", nullptr, nullptr,
       R"({"cover":{"settle":5}})"},
      {"members in the settings' order", R"({"cur1":{"cover":{"state_source":"inferred"}}})", "invert_position",
       "true", R"({"cover":{"invert_position":true,"state_source":"inferred"}})"},
  };
  for (const Case& c : cases) {
    Driver d = built(curtain(), with_settings(c.overrides));
    if (c.key) ASSERT_TRUE(apply_setting(d.state.settings[0], c.key, J(c.value))) << c.note;
    EXPECT_EQ(to_json(settings_block(*d.core, d.state)), c.block) << c.note;
  }
}

TEST(SettingsBlock, DeltaFlag) {
  struct Case {
    const char* overrides;
    bool flag;
    const char* block;
  } cases[] = {
      {"{}", false, "{}"},
      {"{}", true, R"({"delta":{"accept_passive":true}})"},
      {R"({"pe":{"delta":{"accept_passive":true}}})", true, "{}"},
      {R"({"pe":{"delta":{"accept_passive":true}}})", false, R"({"delta":{"accept_passive":false}})"},
      {R"({"plug1":{"delta":{"accept_passive":false}}})", false, R"({"delta":{"accept_passive":false}})"},
  };
  for (const Case& c : cases) {
    Driver d = built(plug(), with_settings(c.overrides));
    ASSERT_TRUE(d.state.accept_passive.has_value()) << c.overrides;
    d.state.accept_passive = c.flag;
    EXPECT_EQ(to_json(settings_block(*d.core, d.state)), c.block) << c.overrides << " " << c.flag;
  }
  // Without delta properties there is no flag to report.
  Driver cover = built(curtain(), with_settings(R"({"cur1":{"delta":{"accept_passive":true}}})"));
  EXPECT_FALSE(cover.state.accept_passive.has_value());
  EXPECT_EQ(to_json(settings_block(*cover.core, cover.state)), "{}");
}

TEST(TakeOver, CounterAndDeltaTotals) {
  Driver old = built(plug());
  old.state.seq = 12;
  old.state.slots[0] = DeltaSlot{7.5, Value(uint64_t{50})};

  Driver next = built(plug());
  next.state.seq = 3;
  take_over(next, carried_state(old));
  EXPECT_EQ(next.state.seq, 12u);
  EXPECT_EQ(next.state.slots[0].total, 7.5);
  EXPECT_EQ(to_json(next.state.slots[0].last_ts), "50");

  // The larger counter wins either way.
  Driver ahead = built(plug());
  ahead.state.seq = 40;
  take_over(ahead, carried_state(old));
  EXPECT_EQ(ahead.state.seq, 40u);

  // Only a property of the same name counting the same codes in the same
  // order takes the total.
  CarriedState carried = carried_state(old);
  ASSERT_EQ(carried.slots.size(), 1u);
  EXPECT_EQ(carried.slots[0].prop, "energy");
  CarriedState renamed = carried;
  renamed.slots[0].prop = "energy_2";
  CarriedState other_codes = carried;
  other_codes.slots[0].codes = {"add_ele", "cur_power"};
  for (const CarriedState* c : {&renamed, &other_codes}) {
    Driver d = built(plug());
    take_over(d, *c);
    EXPECT_EQ(d.state.slots[0].total, 0.0);
    EXPECT_TRUE(d.state.slots[0].last_ts.is_null());
  }
  // A driver without delta properties carries only its counter.
  Driver cover = built(curtain());
  cover.state.seq = 9;
  EXPECT_TRUE(carried_state(cover).slots.empty());
  Driver d = built(plug());
  take_over(d, carried_state(cover));
  EXPECT_EQ(d.state.seq, 9u);
  EXPECT_EQ(d.state.slots[0].total, 0.0);
}

}  // namespace
}  // namespace kesvo
