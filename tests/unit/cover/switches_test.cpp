// The settings switches of covers: declarations, the switch table and the
// covers' switch names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cover/cover_build.h"
#include "cover/switches.h"
#include "json/json_writer.h"
#include "unit/cover/cover_fixture.h"

namespace kesvo {
namespace {

using namespace cover_test;

// The three outputs of one build, kept together so a test can check the descriptor, the switch
// table and each cover's own switch list side by side.
struct Built {
  std::vector<Cover> covers;
  Value descriptor;
  Switches switches;
};

// Builds the covers from slots, plans and the settings block, wraps props into a descriptor with
// id "d", and only then declares switches, because build_cover_switches reads the finished covers.
// The default props already hold "available", so each expected descriptor starts with that member
// and the switches follow it in declaration order.
Built build(const std::vector<Plan>& plans, const std::vector<CoverSlot>& slots, const char* block,
            const std::vector<std::string>* converter = nullptr, const char* props = R"({"available":{}})") {
  Built b;
  b.covers = build_covers(slots, plans, J(block), rules(), true);
  b.descriptor = J(std::string(R"({"id":"d","props":)") + props + "}");
  build_cover_switches(b.covers, b.descriptor, b.switches, converter, rules());
  return b;
}

// Cover 0's plan has ins, pos, setp and tilt, and it gets six read-write switches. Cover 1's plan
// has only pos and its slot carries the prefix "left_". It gets four switches, with none for set
// position or position from target.
TEST(CoverSwitches, Declarations) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}, {"tilt", kTilt}}),
      plan_with("cover", {{"pos", kPos}}),
  };
  Built b = build(plans, {slot(0), slot(1, "left_", "left", true)}, "{}");
  EXPECT_EQ(to_json(b.descriptor),
            R"({"id":"d","props":{"available":{},)"
            R"("cover_state_source":{"type":"select","category":"config","label":"Motion source","rw":true,"options":["control","inferred","none"]},)"
            R"("cover_settle":{"type":"number","category":"config","label":"Settle time","rw":true,"min":0},)"
            R"("cover_invert_position":{"type":"binary","category":"config","label":"Invert position","rw":true},)"
            R"("cover_invert_set_position":{"type":"binary","category":"config","label":"Invert set position","rw":true},)"
            R"("cover_invert_tilt":{"type":"binary","category":"config","label":"Invert tilt","rw":true},)"
            R"("cover_position_from_target":{"type":"binary","category":"config","label":"Position from target","rw":true},)"
            // A cover without an instruction DP offers no "control"; a
            // hazardous cover's switches are read-only.
            R"("left_cover_state_source":{"type":"select","category":"config","label":"Motion source","options":["inferred","none"]},)"
            R"("left_cover_settle":{"type":"number","category":"config","label":"Settle time","min":0},)"
            R"("left_cover_invert_position":{"type":"binary","category":"config","label":"Invert position"},)"
            R"("left_cover_invert_tilt":{"type":"binary","category":"config","label":"Invert tilt"}}})");
  // Each switch name maps to the index of its cover in the built list and to the settings key it
  // changes, so the names with the "left_" prefix point at cover 1.
  EXPECT_EQ(to_json(switches_to_json(b.switches)),
            R"({"cover_state_source":{"cover":{"cover":0,"key":"state_source"}},)"
            R"("cover_settle":{"cover":{"cover":0,"key":"settle"}},)"
            R"("cover_invert_position":{"cover":{"cover":0,"key":"invert_position"}},)"
            R"("cover_invert_set_position":{"cover":{"cover":0,"key":"invert_set_position"}},)"
            R"("cover_invert_tilt":{"cover":{"cover":0,"key":"invert_tilt"}},)"
            R"("cover_position_from_target":{"cover":{"cover":0,"key":"position_from_target"}},)"
            R"("left_cover_state_source":{"cover":{"cover":1,"key":"state_source"}},)"
            R"("left_cover_settle":{"cover":{"cover":1,"key":"settle"}},)"
            R"("left_cover_invert_position":{"cover":{"cover":1,"key":"invert_position"}},)"
            R"("left_cover_invert_tilt":{"cover":{"cover":1,"key":"invert_tilt"}}})");
  // Each cover also keeps its own switch names, in the same order as the declarations above.
  EXPECT_EQ(b.covers[1].switches,
            (std::vector<std::string>{"left_cover_state_source", "left_cover_settle", "left_cover_invert_position",
                                      "left_cover_invert_tilt"}));
  EXPECT_EQ(b.covers[0].switches.size(), 6u);
}

TEST(CoverSwitches, MotionSettingsAndTheConverter) {
  const std::vector<Plan> plans = {plan_with("cover", {{"ins", kIns}})};
  // In "control" mode the reported motion can be inverted.
  Built b = build(plans, {slot(0)}, R"({"cover": {"state_source": "control"}})");
  // With state_source "control", an ins-only cover gets both invert_control and
  // invert_reported_motion. The later build with "{}" lists only invert_control.
  EXPECT_EQ(b.covers[0].switches,
            (std::vector<std::string>{"cover_state_source", "cover_settle", "cover_invert_control", "cover_invert_tilt",
                                      "cover_invert_reported_motion"}));
  // A converter that declares the motion property takes the motion
  // settings away.
  const std::vector<std::string> converter = {"cover_state"};
  b = build(plans, {slot(0)}, R"({"cover": {"state_source": "control"}})", &converter);
  // The converter's "cover_state" removes both cover_state_source and cover_invert_reported_motion
  // from the list, leaving three names.
  EXPECT_EQ(b.covers[0].switches,
            (std::vector<std::string>{"cover_settle", "cover_invert_control", "cover_invert_tilt"}));
  // A property already declared keeps its declaration and gets no switch.
  b = build(plans, {slot(0)}, "{}", nullptr, R"({"cover_settle":{"type":"text"}})");
  EXPECT_EQ(to_json(b.descriptor["props"]["cover_settle"]), R"({"type":"text"})");
  // The existing declaration wins, so the table has no cover_settle entry and the cover's own list
  // skips it too.
  EXPECT_FALSE(b.switches.contains("cover_settle"));
  EXPECT_EQ(b.covers[0].switches,
            (std::vector<std::string>{"cover_state_source", "cover_invert_control", "cover_invert_tilt"}));
}

// A descriptor whose props is not an object takes no declarations and fills no switches. The
// covers here are built from a null settings block.
TEST(CoverSwitches, NothingToDeclareInto) {
  const std::vector<Plan> plans = {plan_with("cover", {{"ins", kIns}})};
  std::vector<Cover> covers = build_covers({slot(0)}, plans, Value(), rules(), true);
  Switches switches;
  Value descriptor = J(R"({"props":[]})");
  build_cover_switches(covers, descriptor, switches, nullptr, rules());
  EXPECT_TRUE(switches.empty());
  EXPECT_EQ(to_json(descriptor), R"({"props":[]})");
  // Keys that are not settings make no switch; labels are copied as given.
  Value r = rules();
  // The cover_switches rules decide which switches exist. "speed" is not a settings key and is
  // dropped, and the label object given for "settle" is kept as it stands.
  r.as_object().set("cover_switches", J(R"({"speed": "Speed", "settle": {"en": "Settle"}})"));
  descriptor = J(R"({"props":{}})");
  build_cover_switches(covers, descriptor, switches, nullptr, r);
  EXPECT_EQ(to_json(descriptor),
            R"({"props":{"cover_settle":{"type":"number","category":"config","label":{"en":"Settle"},"rw":true,"min":0}}})");
  // The same switches object was still empty after the first call, so its one entry is
  // cover_settle.
  EXPECT_EQ(switches.size(), 1u);
}

}  // namespace
}  // namespace kesvo
