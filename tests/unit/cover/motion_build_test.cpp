// Which covers get motion trackers, and what the trackers are told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cover/cover_build.h"
#include "cover/motion_build.h"
#include "json/json_writer.h"
#include "unit/cover/cover_fixture.h"

namespace kesvo {
namespace {

using namespace cover_test;

TEST(BuildMotions, WhichCoversGetOne) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}}),  // 0: everything
      plan_with("cover", {{"ins", kIns}}),                                  // 1: instruction only
      plan_with("cover", {{"pos", kPos}}),                                  // 2: position only
      plan_with("cover", {{"setp", kSetp}}),                                // 3: cur is setp
      plan_with("cover", {{"pos", kPos}, {"setp", kSetp}}),                 // 4: distinct position DPs
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}}),                   // 5: no setp
      plan_with("cover", {}),                                               // 6: nothing
  };
  std::vector<CoverSlot> slots;
  for (uint64_t i = 0; i < plans.size(); ++i) slots.push_back(slot(i, "c" + std::to_string(i) + "_"));
  // Columns: the covers above in order.
  struct Case {
    const char* state_source;
    const char* motions;
  } cases[] = {
      {"null", "-------"},
      {R"("control")", "01---5-"},
      {R"("inferred")", "0---45-"},
      {R"("none")", "0-2345-"},
  };
  for (const Case& c : cases) {
    Value block = J(std::string(R"({"cover": {"state_source": )") + c.state_source + "}}");
    const std::vector<Cover> covers = build_covers(slots, plans, block, rules(), false);
    const std::vector<Motion> motions = build_motions(covers, nullptr, rules());
    std::string got(covers.size(), '-');
    for (const Motion& m : motions) got[m.desc.prop[1] - '0'] = m.desc.prop[1];
    EXPECT_EQ(got, c.motions) << c.state_source;
  }
}

TEST(BuildMotions, Members) {
  const std::vector<Plan> plans = {
      plan_with("cover", {{"ins", kIns}, {"pos", kPos}, {"setp", kSetp}}),
      plan_with("cover", {{"setp", kSetp}}),
      plan_with("cover", {{"pos", kPos}, {"setp", kSetp}}),
  };
  Value block = J(R"({"cover": {"state_source": "inferred", "settle": 2.5,
                                "g": {"state_source": "none", "invert_reported_motion": true}}})");
  std::vector<Cover> covers = build_covers({slot(0), slot(1, "g_", "g"), slot(2, "p_")}, plans, block, rules(), false);
  // A switch changes the current settings; the motion takes them.
  ASSERT_TRUE(apply_setting(covers[0].settings, "settle", Value(5)));
  const std::vector<Motion> motions = build_motions(covers, nullptr, rules());
  ASSERT_EQ(motions.size(), 3u);
  EXPECT_EQ(to_json(motion_to_json(motions[0])),
            R"({"prop":"cover_state","group":null,"command":"control","target_code":"percent_control",)"
            R"("position":"percent_state","words":{"open":"open","close":"close","stop":"stop"},"settle":5,)"
            R"("mode":"inferred","invert_report":false,"state":null,"target":null,"by_word":false,"last":null})");
  // The set-position DP is also the position DP: no target code. Without an
  // instruction DP the words are the first named map.
  EXPECT_EQ(to_json(motion_to_json(motions[1])),
            R"({"prop":"g_cover_state","group":"g","command":null,"target_code":null,)"
            R"("position":"percent_control","words":{"open":"up","close":"down","stop":"halt"},"settle":2,)"
            R"("mode":"none","invert_report":true,"state":null,"target":null,"by_word":false,"last":null})");
  EXPECT_EQ(*motions[2].desc.target_code, "percent_control");
  EXPECT_EQ(motions[2].desc.settle, 2.5);
  EXPECT_EQ(motion_property(covers[2]), "p_cover_state");
}

TEST(BuildMotions, WordsAndConverterProps) {
  const std::vector<Plan> plans = {plan_with("cover", {{"pos", kPos}}),
                                   plan_with("cover", {{"pos", kPos}, {"ins", kIns}})};
  const Value block = J(R"({"cover": {"state_source": "none"}})");
  std::vector<Cover> covers = build_covers({slot(0), slot(0, "b_"), slot(1, "c_")}, plans, block, rules(), false);
  covers[0].words = Value();
  covers[1].words = J(R"("openclose")");
  // With an instruction DP the words are its word map; a map name the
  // rule pack lacks gives none.
  covers[2].words = J(R"(["nomap"])");
  std::vector<Motion> motions = build_motions(covers, nullptr, rules());
  ASSERT_EQ(motions.size(), 3u);
  EXPECT_TRUE(motions[0].desc.words.is_null());
  EXPECT_EQ(to_json(motions[1].desc.words), R"({"open":"open","close":"close","stop":"stop"})");
  EXPECT_TRUE(motions[2].desc.words.is_null());

  // A property the declarative converter declares gets no motion.
  const std::vector<std::string> converter = {"x", "b_cover_state"};
  motions = build_motions(covers, &converter, rules());
  ASSERT_EQ(motions.size(), 2u);
  EXPECT_EQ(motions[0].desc.prop, "cover_state");
  EXPECT_EQ(motions[1].desc.prop, "c_cover_state");
}

}  // namespace
}  // namespace kesvo
