/*
 * Tests the carry format of a driver. write_driver_state turns a driver into a JSON object,
 * read_driver_state parses that object back, and check_driver tests whether the references inside
 * a read state agree. Most tests start from moving_curtain, write it, then remove or change
 * members and compare either the error text or the rewritten JSON. Comparing written text is how
 * the tests show that two drivers hold the same state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/carry.h"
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

// Keys come out in stored order, so comparing the vector checks the order of members as well as
// their names.
std::vector<std::string> member_names(const Value& v) {
  std::vector<std::string> names;
  for (const Member& m : v.as_object()) names.push_back(m.key.str());
  return names;
}

// A curtain moving with its settle timer armed and a switch changed.
Driver moving_curtain() {
  // The device block cur1 sets settle to 3 at build time. RoundTrip later finds this 3 in the
  // motion, while the cover's default stays 5.
  Driver d = built(curtain(), with_settings(R"({"cur1":{"cover":{"settle":3}}})"));
  // A set fingerprint means the written rules_fingerprint member carries a known value.
  d.state.rules_fingerprint = "f";
  // The first message reports stop with target and position 20 and a "t" field. The second changes
  // the instruction to open, so the curtain moves. The command then sets the cover's settle
  // setting to 1.5.
  for (const char* input : {R"({"type":"message","channel":"active","json":{"1":"stop","2":20,"3":20,"t":7}})",
                            R"({"type":"message","channel":"active","json":{"1":"open"}})",
                            R"({"type":"command","prop":"cover_settle","value":1.5})"}) {
    // Every step runs at time 2.5; the parsed input is unwrapped without a check because the texts
    // above are fixed.
    auto r = step_driver(d, rules(), 2.5, std::move(input_from_json(J(input))).value());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  }
  return d;
}

// The written object has twenty members, and reading depends on this exact order.
TEST(CarryFormat, MembersInOrder) {
  const Value written = write_driver_state(moving_curtain());
  EXPECT_EQ(member_names(written),
            (std::vector<std::string>{"device", "block", "plans", "adapter", "switches", "own_blocks", "assembly",
                                      "covers", "motions", "delta", "timers", "codes", "dps", "values", "described",
                                      "linked", "synced", "seq", "machines", "rules_fingerprint"}));
}

TEST(CarryFormat, RoundTrip) {
  // What is written reads back into a driver that writes the same text and
  // steps the same way.
  const Driver d = moving_curtain();
  const Value written = write_driver_state(d);
  // The one armed timer is named after cover 0 and its settle.
  EXPECT_EQ(to_json(written["timers"]), R"(["c0:settle"])");
  // The command's 1.5 reaches the settings, while the defaults keep 5.
  EXPECT_EQ(to_json(written["covers"].at(0)["settings"]["settle"]), "1.5");
  EXPECT_EQ(to_json(written["covers"].at(0)["defaults"]["settle"]), "5");
  // The motion keeps the 3 it was built with, not the later 1.5.
  EXPECT_EQ(to_json(written["motions"].at(0)["settle"]), "3");
  auto read = read_driver_state(written);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_TRUE(check_driver(read.value()).ok());
  EXPECT_EQ(to_json(write_driver_state(read.value())), to_json(written));

  // Stepping a copy leaves d unchanged for the comparison below.
  Driver original = d;
  Driver again = std::move(read).value();
  // Firing the armed settle timer at time 9 on both drivers gives equal text afterwards. That
  // shows timers and motions were read back completely, not only written.
  const Input settle = TimerInput{"c0:settle"};
  auto a = step_driver(original, rules(), 9, settle);
  auto b = step_driver(again, rules(), 9, settle);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(to_json(write_driver_state(original)), to_json(write_driver_state(again)));

  // Writing a driver that is given up moves its state out; the text is the
  // same.
  Driver moved = original;
  // This call uses the rvalue form of write_driver_state.
  EXPECT_EQ(to_json(write_driver_state(std::move(moved))), to_json(write_driver_state(original)));
}

TEST(CarryFormat, EveryMemberButDeltaIsRequired) {
  // Each member written is read back: without it the state does not read,
  // and the message names the member. Only "delta" may be left out.
  const Value written = write_driver_state(moving_curtain());
  for (const Member& m : written.as_object()) {
    // A fresh copy for each member means only one member is missing at a time.
    Value without = written;
    ASSERT_TRUE(without.as_object().erase(m.key.str()));
    auto read = read_driver_state(without);
    if (m.key.str() == "delta") {
      EXPECT_TRUE(read.ok()) << read.error();
      continue;
    }
    ASSERT_FALSE(read.ok()) << m.key.str();
    // A top-level error names just the member, with no path prefix.
    EXPECT_EQ(read.error(), "missing field `" + m.key.str() + "`");
  }
  // So is every member of the nested records that is not nullable.
  struct Case {
    // A path of three names walks two steps and erases the third. When the third name is null, the
    // walk has one step and the second name is erased.
    const char* path[3];
    const char* message;
  };
  const Case cases[] = {
      {{"covers", "0", "plan"}, "covers: 0: missing field `plan`"},
      {{"covers", "0", "settings"}, "covers: 0: missing field `settings`"},
      {{"motions", "0", "by_word"}, "motions: 0: missing field `by_word`"},
      {{"motions", "0", "mode"}, "motions: 0: missing field `mode`"},
      {{"plans", "0", "config"}, "plans: 0: missing field `config`"},
      {{"adapter", "remaps", nullptr}, "adapter: missing field `remaps`"},
      {{"assembly", "covers", nullptr}, "assembly: missing field `covers`"},
  };
  for (const Case& c : cases) {
    Value state = written;
    Value* parent = &state;
    // For example, {"covers","0","plan"} walks into covers, then element 0 through stoul, and
    // erases plan. {"adapter","remaps",null} walks into adapter and erases remaps.
    int depth = c.path[2] ? 2 : 1;
    for (int i = 0; i < depth; ++i) {
      const std::string step = c.path[i];
      parent = parent->is_array() ? &parent->as_array()[std::stoul(step)] : &parent->member(step);
    }
    ASSERT_TRUE(parent->as_object().erase(c.path[depth])) << c.message;
    auto read = read_driver_state(state);
    ASSERT_FALSE(read.ok()) << c.message;
    // Nested errors put each step of the walk in front, separated by ": ".
    EXPECT_EQ(read.error(), c.message);
  }
}

TEST(CarryFormat, DeltaSlotsTravelWithTheBindings) {
  Driver d = built(plug());
  // Slot 0 is the plug's energy slot, given a total and a last timestamp by hand.
  d.state.slots[0] = DeltaSlot{12.5, Value("ts")};
  const Value written = write_driver_state(d);
  // The total and last_ts are written inside the binding, so "delta" holds only accept_passive.
  EXPECT_EQ(to_json(written["assembly"]["bindings"]),
            R"({"energy":{"source":{"kind":"layout","plan":0,"row":0},"writable":false,"total":12.5,"last_ts":"ts"}})");
  EXPECT_EQ(to_json(written["delta"]), R"({"accept_passive":false})");
  auto read = read_driver_state(written);
  ASSERT_TRUE(read.ok()) << read.error();
  // Reading returns the total and timestamp to the state's slot.
  EXPECT_EQ(read->state.slots[0].total, 12.5);
  EXPECT_EQ(to_json(read->state.slots[0].last_ts), R"("ts")");
  // The core keeps the bindings as built: the total lives in the state only.
  EXPECT_EQ(read->core->assembly.bindings.at(0).binding.slot.total, 0.0);
}

TEST(CheckDriver, BuiltDriversAreConsistent) {
  for (const Value& device : {curtain(), plug(), driver_test::light()}) {
    // Every fixture device, built with device settings, must pass check_driver.
    const Driver d = built(device, with_settings());
    EXPECT_TRUE(check_driver(d).ok()) << to_json(device["id"]);
  }
}

TEST(CheckDriver, Inconsistencies) {
  // Each case breaks one reference of a consistent state.
  struct Case {
    const char* note;
    // Captureless lambdas convert to this plain function pointer.
    void (*change)(Value&);
  } cases[] = {
      {"own blocks", [](Value& s) { s.as_object().set("own_blocks", J("[null]")); }},
      {"descriptor", [](Value& s) { s.member("assembly").member("descriptor") = Value(3); }},
      {"props", [](Value& s) { s.member("assembly").member("descriptor").member("props") = J("[]"); }},
      {"binding plan",
       [](Value& s) {
         s.member("assembly").member("bindings").member("position").member("source").member("plan") = Value(1);
       }},
      {"binding machine",
       [](Value& s) {
         s.member("assembly").member("bindings").member("position").member("source") = J(R"({"kind":"machine","index":0})");
       }},
      {"accept_passive switch", [](Value& s) { s.member("switches").member("x") = Value("accept_passive"); }},
      {"cover switch",
       [](Value& s) { s.member("switches").member("x") = J(R"({"cover":{"cover":1,"key":"settle"}})"); }},
      {"cover plan", [](Value& s) { s.member("covers").as_array()[0].member("plan") = Value(1); }},
  };
  // A curtain built with settings is the consistent starting point for every case.
  const Value good = write_driver_state(built(curtain(), with_settings()));
  for (const Case& c : cases) {
    Value state = good;
    c.change(state);
    auto read = read_driver_state(state);
    // Every changed state still reads, so only check_driver can catch the broken reference.
    ASSERT_TRUE(read.ok()) << c.note << ": " << read.error();
    Status checked = check_driver(read.value());
    ASSERT_FALSE(checked.ok()) << c.note;
    EXPECT_EQ(checked.error().kind, ErrorKind::Request);
    // Every case gives the same kind and message, so the test cannot tell which reference failed.
    EXPECT_EQ(checked.error().message, "invalid driver state");
  }
}

}  // namespace
}  // namespace kesvo
