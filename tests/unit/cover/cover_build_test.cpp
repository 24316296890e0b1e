// Building covers, changing and qualifying settings, and the position
// source choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cover/cover_build.h"
#include "cover/position_source.h"
#include "json/json_writer.h"
#include "unit/cover/cover_fixture.h"

namespace kesvo {
namespace {

using namespace cover_test;

std::string settings_text(const CoverSettings& s) { return to_json(write_cover_settings(s)); }

TEST(BuildCovers, RolesSettingsAndPositionChoice) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}, {"tilt", kTilt}}),
      plan_with("cover", {{"setp", kSetp}}),
      plan_with("light", {{"pos", kPos}}),
      plan_with("blind", {{"pos", kPos}}),
  };
  const std::vector<CoverSlot> slots = {slot(0), slot(1, "left_", "left", true), slot(2), slot(3), slot(9),
                                        slot(0, "right_", "right")};
  const Value block = J(R"({"cover": {"invert_position": true, "settle": 7, "bogus": 1,
      "left": {"state_source": "control", "settle": 1, "invert_tilt": "yes"},
      "right": {"settle": 4.5, "position_from_target": true}}})");
  const std::vector<Cover> covers = build_covers(slots, plans, block, rules(), false);
  ASSERT_EQ(covers.size(), slots.size());

  const std::string defaults =
      R"({"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":2,)"
      R"("invert_tilt":true,"position_from_target":false,"state_source":null,"invert_reported_motion":false})";
  // Settings at the top level apply to covers without a group; group
  // objects and unknown members there are skipped.
  EXPECT_EQ(to_json(cover_to_json(covers[0])),
            std::string(R"({"plan":0,"prefix":"","group":null,"hazardous":false,"defaults":)") + defaults +
                R"(,"settings":{"invert_position":true,"invert_set_position":false,"invert_control":false,"settle":7,)"
                R"("invert_tilt":true,"position_from_target":false,"state_source":null,"invert_reported_motion":false},)"
                R"("cur":)" + kPos + R"(,"setp":)" + kSetp + R"(,"ins":)" + kIns + R"(,"tilt":)" + kTilt +
                R"(,"position_choice":true,"switches":[],"words":["updown","openclose"]})");

  // A group's settings apply to its covers only; a value that does not
  // read is skipped.
  const Cover& left = covers[1];
  EXPECT_EQ(left.prefix, "left_");
  EXPECT_EQ(*left.group, "left");
  EXPECT_TRUE(left.hazardous);
  EXPECT_EQ(settings_text(left.settings),
            R"({"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":1,)"
            R"("invert_tilt":true,"position_from_target":false,"state_source":"control","invert_reported_motion":false})");
  // The set-position DP is the first position role the plan has, so there
  // is no choice.
  EXPECT_EQ(left.cur->code, "percent_control");
  EXPECT_EQ(left.setp->code, "percent_control");
  EXPECT_FALSE(left.ins);
  EXPECT_FALSE(left.position_choice);

  // A plan whose entity has no cover definition, whose entity is unknown,
  // or that does not exist: no DPs, no words.
  for (size_t i : {2, 3, 4}) {
    const Cover& c = covers[i];
    EXPECT_FALSE(c.cur || c.setp || c.ins || c.tilt) << i;
    EXPECT_FALSE(c.position_choice) << i;
    EXPECT_TRUE(c.words.is_null()) << i;
    EXPECT_EQ(c.settings.settle, 7) << i;
  }
  EXPECT_EQ(covers[4].plan, 9u);

  EXPECT_EQ(covers[5].settings.settle, 4.5);
  EXPECT_TRUE(covers[5].settings.position_from_target);
  EXPECT_FALSE(covers[5].settings.invert_position);
}

TEST(BuildCovers, DefaultsAndDeviceSettings) {
  const std::vector<Plan> plans = {plan_with("cover", {{"pos", kPos}})};
  const std::vector<CoverSlot> slots = {slot(0), slot(0, "g_", "g")};
  Value r = rules();
  r.as_object().set("cover_defaults", J(R"({"state_source": "none", "settle": 3})"));

  // With device settings the defaults' state source is "inferred" whatever
  // the rule pack says; an override block still changes the settings.
  const Value block = J(R"({"cover": {"g": {"state_source": "control"}}})");
  std::vector<Cover> covers = build_covers(slots, plans, block, r, true);
  EXPECT_EQ(covers[0].defaults.state_source, StateSource::Inferred);
  EXPECT_EQ(covers[0].defaults.settle, 3);
  EXPECT_EQ(covers[0].settings.state_source, StateSource::Inferred);
  EXPECT_EQ(covers[1].settings.state_source, StateSource::Control);
  EXPECT_EQ(covers[1].defaults.state_source, StateSource::Inferred);

  covers = build_covers(slots, plans, block, r, false);
  EXPECT_EQ(covers[0].defaults.state_source, StateSource::None);
  EXPECT_EQ(covers[1].settings.state_source, StateSource::Control);

  // Absent or unreadable defaults give all defaults (no state source).
  for (const char* defaults : {"null", R"({"settle": "x", "invert_tilt": true})", R"({"speed": 1})"}) {
    r.as_object().set("cover_defaults", J(defaults));
    covers = build_covers(slots, plans, Value(), r, false);
    EXPECT_EQ(covers[0].defaults, CoverSettings{}) << defaults;
    EXPECT_EQ(covers[0].settings, CoverSettings{}) << defaults;
  }
  r.as_object().erase("cover_defaults");
  covers = build_covers(slots, plans, Value(), r, false);
  EXPECT_FALSE(covers[0].defaults.state_source);
}

TEST(BuildCovers, DefinitionForms) {
  // "position" may be a single name; role names that are not strings name
  // nothing.
  Value r = rules();
  r.as_object().set("entities", J(R"({"shade": {"cover": {"position": "setp", "target": 5, "instruction": ["ins"],
                                                            "words": "openclose"}}})"));
  const std::vector<Plan> plans = {plan_with("shade", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}})};
  const std::vector<Cover> covers = build_covers({slot(0)}, plans, Value(), r, false);
  EXPECT_EQ(covers[0].cur->code, "percent_control");
  EXPECT_FALSE(covers[0].setp);
  EXPECT_FALSE(covers[0].ins);
  EXPECT_EQ(to_json(covers[0].words), R"("openclose")");
}

TEST(CoverSettingsRules, ApplySetting) {
  struct Case {
    const char* key;
    const char* value;
    bool applied;
    const char* settle;        // "settle" written afterwards
    const char* state_source;  // "state_source" written afterwards
  } cases[] = {
      {"settle", "-3", true, "-3", R"("inferred")"},
      {"settle", "2.5", true, "2.5", R"("inferred")"},
      {"settle", "4.0", true, "4", R"("inferred")"},
      {"settle", "true", false, "1", R"("inferred")"},
      {"settle", "null", false, "1", R"("inferred")"},
      {"state_source", "null", true, "1", "null"},
      {"state_source", R"("none")", true, "1", R"("none")"},
      {"state_source", R"("auto")", false, "1", R"("inferred")"},
      {"speed", "3", false, "1", R"("inferred")"},
      {"living", "{}", false, "1", R"("inferred")"},
  };
  for (const Case& c : cases) {
    CoverSettings s;
    s.settle = 1;
    s.state_source = StateSource::Inferred;
    EXPECT_EQ(apply_setting(s, c.key, J(c.value)), c.applied) << c.key << " " << c.value;
    EXPECT_EQ(to_json(cover_setting_value(s, "settle")), c.settle) << c.key << " " << c.value;
    EXPECT_EQ(to_json(cover_setting_value(s, "state_source")), c.state_source) << c.key << " " << c.value;
  }
  CoverSettings s;
  EXPECT_TRUE(apply_setting(s, "invert_tilt", Value(true)));
  EXPECT_TRUE(s.invert_tilt);
  EXPECT_FALSE(apply_setting(s, "invert_tilt", Value(1)));
  EXPECT_TRUE(s.invert_tilt);
  EXPECT_TRUE(cover_setting_value(s, "speed").is_null());
  EXPECT_EQ(to_json(cover_setting_value(s, "invert_tilt")), "true");
}

TEST(CoverSettingsRules, BlockSettings) {
  const Value block = J(R"({"cover": {"settle": 3, "living": {"settle": 1, "state_source": "none"}}})");
  EXPECT_EQ(to_json(cover_block_settings(block, std::nullopt)), to_json(block["cover"]));
  EXPECT_EQ(to_json(cover_block_settings(block, "living")), R"({"settle":1,"state_source":"none"})");
  EXPECT_TRUE(cover_block_settings(block, "kitchen").is_null());
  EXPECT_TRUE(cover_block_settings(Value(), std::nullopt).is_null());
  CoverSettings base;
  base.invert_tilt = true;
  EXPECT_EQ(settings_text(settings_with_block(base, block, std::nullopt)),
            R"({"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":3,)"
            R"("invert_tilt":true,"position_from_target":false,"state_source":null,"invert_reported_motion":false})");
  EXPECT_EQ(settings_text(settings_with_block(base, block, "living")),
            R"({"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":1,)"
            R"("invert_tilt":true,"position_from_target":false,"state_source":"none","invert_reported_motion":false})");
  EXPECT_EQ(settings_with_block(base, block, "kitchen"), base);
}

TEST(CoverSettingsRules, SettingApplicable) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}, {"tilt", kTilt}}),  // 0: everything
      plan_with("cover", {{"ins", kIns}}),                                                  // 1: instruction only
      plan_with("cover", {{"pos", kPos}}),                                                  // 2: position only
      plan_with("cover", {{"setp", kSetp}}),                                                // 3: cur is setp
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}}),                                   // 4: no setp
      plan_with("cover", {}),                                                               // 5: nothing
  };
  const Value block = J(R"({"cover": {"ctl": {"state_source": "control"}}})");
  std::vector<Cover> covers = build_covers(
      {slot(0), slot(1), slot(2), slot(3), slot(4), slot(5), slot(1, "c_", "ctl"), slot(0, "d_", "ctl")}, plans, block,
      rules(), true);
  // Columns: the covers above in order.
  struct Case {
    const char* key;
    const char* applicable;
  } cases[] = {
      {"state_source", "YYYYYNYY"},
      {"invert_position", "YNYYYNNY"},
      {"invert_set_position", "YNNNNNNY"},
      {"invert_control", "NYNNYNYN"},
      {"position_from_target", "YNNNNNNY"},
      {"invert_reported_motion", "NNNNNNYY"},
      {"settle", "YYYYYYYY"},
      {"invert_tilt", "YYYYYYYY"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const Cover& cover : covers) got += setting_applicable(cover, c.key) ? 'Y' : 'N';
    EXPECT_EQ(got, c.applicable) << c.key;
  }
  // The state source is the current one: switching to "control" makes the
  // reported motion settable.
  ASSERT_TRUE(apply_setting(covers[4].settings, "state_source", J(R"("control")")));
  EXPECT_TRUE(setting_applicable(covers[4], "invert_reported_motion"));
}

TEST(PositionSource, RemovesTheCurrentPositionDp) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}}),
      plan_with("cover", {{"setp", kSetp}}),
  };
  const Value choose = J(R"({"cover": {"position_from_target": true}})");
  const Value device = cover_test::device();

  // Without the setting, without a distinct set-position DP, or without a
  // current-position DP: nothing to do.
  EXPECT_FALSE(patch_position_source(build_covers({slot(0)}, plans, Value(), rules(), false), device));
  EXPECT_FALSE(patch_position_source(build_covers({slot(1)}, plans, choose, rules(), false), device));
  EXPECT_FALSE(patch_position_source({}, device));

  std::vector<Cover> first = build_covers({slot(1), slot(0)}, plans, choose, rules(), false);
  std::optional<Value> adjusted = patch_position_source(first, device);
  ASSERT_TRUE(adjusted);
  // Removed from the three tables; the last member of a table moves into
  // the gap.
  EXPECT_EQ(to_json((*adjusted)["status_range"]),
            R"({"light":{"type":"Boolean","values":{}},"percent_control":{"type":"Integer","values":{"min":10,"max":90,"scale":0,"step":1}}})");
  EXPECT_EQ(to_json((*adjusted)["status"]), R"({"light":true,"control":"stop","percent_control":40})");
  EXPECT_EQ(to_json((*adjusted)["function"]), to_json(device["function"]));
  // The device itself is unchanged.
  EXPECT_TRUE(device["status"].find("percent_state"));

  // Classified again without the DP, the cover takes its position from the
  // set-position DP, and the choice stays offered.
  const std::vector<Plan> again = {plan_with("cover", {{"setp", kSetp}}),
                                   plan_with("cover", {{"ins", kIns}, {"setp", kSetp}})};
  std::vector<Cover> rebuilt = build_covers({slot(0), slot(1), slot(1)}, again, choose, rules(), false);
  EXPECT_EQ(rebuilt[1].cur->code, "percent_control");
  EXPECT_FALSE(rebuilt[1].position_choice);
  rebuilt[0].position_choice = true;
  rebuilt[2].position_choice = true;
  keep_position_choice(rebuilt, first);
  EXPECT_FALSE(rebuilt[0].position_choice);
  EXPECT_TRUE(rebuilt[1].position_choice);
  EXPECT_FALSE(rebuilt[2].position_choice);  // past the first build's covers
  // The rebuilt cover no longer qualifies, so building stops here.
  EXPECT_FALSE(patch_position_source(rebuilt, *adjusted));
}

TEST(PositionSource, TablesThatAreNotObjects) {
  const std::vector<Plan> plans = {plan_with("cover", {{"pos", kPos}, {"setp", kSetp}})};
  const Value choose = J(R"({"cover": {"position_from_target": true}})");
  std::optional<Value> adjusted = patch_position_source(build_covers({slot(0)}, plans, choose, rules(), false),
                                                        J(R"({"status": [1], "function": {"percent_state": {}}})"));
  ASSERT_TRUE(adjusted);
  EXPECT_EQ(to_json(*adjusted), R"({"status":[1],"function":{}})");
}

}  // namespace
}  // namespace kesvo
