// Cover inversions applied to the value adapter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "cover/cover_build.h"
#include "cover/inversions.h"
#include "json/json_writer.h"
#include "unit/cover/cover_fixture.h"

namespace kesvo {
namespace {

using namespace cover_test;

// A Boolean instruction DP. device() lists "light" with empty values, so toggling it adds no
// bounds.
constexpr const char* kBoolIns = R"({"code":"light","kind":"Boolean","spec":{},"report_type":null})";

// The remaps after applying the inversions of one cover built from `roles`
// with the block's top-level settings `settings`, on remaps `remaps`.
std::string remaps_after(const std::vector<std::pair<std::string, const char*>>& roles, const char* settings,
                         const char* remaps = "{}", const Value& r = rules()) {
  // The settings sit at the block's top level, so they reach slot(0), which has no group.
  const std::vector<Plan> plans = {plan_with("cover", roles)};
  Value block = Value::object();
  block.as_object().set("cover", J(settings));
  const std::vector<Cover> covers = build_covers({slot(0)}, plans, block, r, false);
  Adapter adapter;
  // The remaps start as given, and apply_cover_inversions edits them in place. device() supplies
  // the bounds and r supplies the word maps.
  adapter.remaps = J(remaps).as_object();
  apply_cover_inversions(adapter, covers[0], device(), r);
  return to_json(Value(adapter.remaps));
}

// A toggle flips what the remap already says: a missing or false invert becomes true, and a true
// or truthy one becomes false, as the second and third cases show. Numeric DPs also get bounds;
// percent_control takes 10–90 from status_range ahead of the function table's 0–100.
TEST(CoverInversions, Toggles) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, const char*>> roles;
    const char* settings;
    const char* remaps;
    const char* expected;
  } cases[] = {
      {"invert_position toggles cur with the bounds reported for it",
       {{"pos", kPos}, {"setp", kSetp}},
       R"({"invert_position": true})",
       "{}",
       R"({"percent_state":{"invert":true,"bounds":[0,100]}})"},
      {"a block remap's inversion is undone",
       {{"pos", kPos}},
       R"({"invert_position": true})",
       R"({"percent_state": {"invert": true}})",
       R"({"percent_state":{"invert":false,"bounds":[0,100]}})"},
      {"a truthy non-boolean invert counts as inverted; other members stay",
       {{"pos", kPos}},
       R"({"invert_position": true})",
       R"({"percent_state": {"alias": {"a": "b"}, "invert": 1}})",
       R"({"percent_state":{"alias":{"a":"b"},"invert":false,"bounds":[0,100]}})"},
      {"invert_set_position toggles a distinct setp, bounds from status_range first",
       {{"pos", kPos}, {"setp", kSetp}},
       R"({"invert_set_position": true})",
       "{}",
       R"({"percent_control":{"invert":true,"bounds":[10,90]}})"},
      {"invert_set_position leaves a setp that is also cur",
       {{"setp", kSetp}},
       R"({"invert_set_position": true})",
       "{}",
       "{}"},
      {"invert_tilt toggles tilt, bounds from function",
       {{"tilt", kTilt}},
       R"({"invert_tilt": true})",
       "{}",
       R"({"angle":{"invert":true,"bounds":[0,180]}})"},
      {"invert_control does nothing with a set-position DP",
       {{"setp", kSetp}, {"ins", kBoolIns}},
       R"({"invert_control": true})",
       "{}",
       "{}"},
      {"invert_control toggles a Boolean instruction DP (no bounds)",
       {{"pos", kPos}, {"ins", kBoolIns}},
       R"({"invert_control": true})",
       "{}",
       R"({"light":{"invert":true}})"},
      {"invert_control twice on a Boolean instruction DP undoes a block inversion",
       {{"ins", kBoolIns}},
       R"({"invert_control": true})",
       R"({"light": {"invert": true}})",
       R"({"light":{"invert":false}})"},
      {"everything at once, in order",
       {{"ins", kBoolIns}, {"pos", kPos}, {"tilt", kTilt}},
       R"({"invert_tilt": true, "invert_control": true, "invert_position": true, "invert_set_position": true})",
       "{}",
       R"({"percent_state":{"invert":true,"bounds":[0,100]},"angle":{"invert":true,"bounds":[0,180]},"light":{"invert":true}})"},
  };
  Value r = rules();
  // The defaults' "invert_tilt" would otherwise be on for every cover.
  r.as_object().erase("cover_defaults");
  for (const Case& c : cases) EXPECT_EQ(remaps_after(c.roles, c.settings, c.remaps, r), c.expected) << c.name;
}

// With invert_control on an Enum instruction DP, the open and close words of the chosen map are
// swapped in the alias. As the expected strings show, old members come first with their values
// swapped, so up:open becomes up:close. Swap pairs are then added for keys the old alias lacks,
// and members left mapping a word to itself are dropped. For example, old {close:stop, open:close}
// becomes close:stop and open:open, so only close:stop remains.
TEST(CoverInversions, WordSwapInTheAlias) {
  struct Case {
    const char* name;
    const char* ins;
    const char* remaps;
    const char* expected;
  } cases[] = {
      {"no alias yet", kIns, "{}", R"({"control":{"alias":{"open":"close","close":"open"}}})"},
      {"the old alias keeps its members first", kIns, R"({"control": {"alias": {"up": "open"}}})",
       R"({"control":{"alias":{"up":"close","open":"close","close":"open"}}})"},
      {"members that would map a word to itself are left out", kIns,
       R"({"control": {"alias": {"close": "stop", "open": "close"}}})",
       R"({"control":{"alias":{"close":"stop"}}})"},
      {"non-string alias values are kept", kIns, R"({"control": {"invert": true, "alias": {"x": 1}}})",
       R"({"control":{"invert":true,"alias":{"x":1,"open":"close","close":"open"}}})"},
      {"the word map picks the map whose words are in the range",
       R"({"code":"control","kind":"Enum","spec":{"range":["stop","down","up"]},"report_type":null})", "{}",
       R"({"control":{"alias":{"up":"down","down":"up"}}})"},
      {"no swap when a word is missing from the range",
       R"({"code":"control","kind":"Enum","spec":{"range":["open","shut"]},"report_type":null})",
       R"({"control": {"alias": {"up": "open"}}})", R"({"control":{"alias":{"up":"open"}}})"},
      {"no swap without a range",
       R"({"code":"control","kind":"String","spec":null,"report_type":null})", "{}", "{}"},
  };
  // Each plan has pos but no setp, because a set-position DP would stop invert_control from
  // acting. invert_tilt false overrides the rule pack's default.
  for (const Case& c : cases) {
    EXPECT_EQ(remaps_after({{"pos", kPos}, {"ins", c.ins}}, R"({"invert_control": true, "invert_tilt": false})",
                           c.remaps),
              c.expected)
        << c.name;
  }
}

TEST(CoverInversions, WordsThatAreNotStrings) {
  // A word that is not a string is named by the empty text in the swap.
  Value r = rules();
  // updown now maps open to the number 1. The range [1,"down"] holds both of its words, so this
  // map is chosen; the alias key for 1 becomes "" while its value stays 1.
  r.as_object().set("maps", J(R"({"updown": {"open": 1, "close": "down"}})"));
  r.as_object().erase("cover_defaults");
  EXPECT_EQ(remaps_after({{"ins", R"({"code":"control","kind":"Enum","spec":{"range":[1,"down"]},"report_type":null})"}},
                         R"({"invert_control": true})", "{}", r),
            R"({"control":{"alias":{"":"down","down":1}}})");
}

}  // namespace
}  // namespace kesvo
