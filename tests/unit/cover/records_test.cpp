// The carried records of covers: Cover, Motion, Setting and the switches,
// written in their member order and read back with clear messages.
#include <gtest/gtest.h>

#include <string>

#include "cover/cover.h"
#include "cover/motion.h"
#include "cover/setting.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

constexpr const char* kSettings =
    R"({"invert_position":true,"invert_set_position":false,"invert_control":false,"settle":2.5,)"
    R"("invert_tilt":false,"position_from_target":false,"state_source":"inferred","invert_reported_motion":false})";
// What an empty "defaults" object reads as. The lean cover below writes these values back for
// "defaults":{}, which shows that absent settings become false, 0 or null.
constexpr const char* kDefaults =
    R"({"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":0,)"
    R"("invert_tilt":false,"position_from_target":false,"state_source":null,"invert_reported_motion":false})";

// A complete cover written in the writer's member order, so reading and writing it must reproduce
// this text byte for byte.
std::string cover_text() {
  // Two roles are given as objects with code, kind, spec and report_type; setp and tilt are null.
  return std::string(R"({"plan":3,"prefix":"left_","group":"left","hazardous":true,"defaults":)") + kDefaults +
         R"(,"settings":)" + kSettings +
         R"(,"cur":{"code":"percent_state","kind":"Integer","spec":{"min":0,"max":100,"scale":0,"step":1},"report_type":null},)"
         R"("setp":null,"ins":{"code":"control","kind":"Enum","spec":{"range":["open","close","stop"]},"report_type":"r"},)"
         R"("tilt":null,"position_choice":false,"switches":["left_cover_settle"],"words":["openclose"]})";
}

constexpr const char* kMotion =
    R"({"prop":"left_cover_state","group":"left","command":"control","target_code":null,"position":"percent_state",)"
    R"("words":{"open":"open","close":"close","stop":"stop"},"settle":5,"mode":"inferred","invert_report":false,)"
    R"("state":"closing","target":0,"by_word":true,"last":40.5})";

// Reading and then writing must reproduce the input text exactly.
TEST(CoverRecords, CoverRoundTrip) {
  auto c = cover_from_json(J(cover_text()));
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(to_json(cover_to_json(*c)), cover_text());
  EXPECT_EQ(c->settings.settle, 2.5);
  // The kind name "Enum" in the text is read as DpKind::Enum.
  EXPECT_EQ(c->ins->kind, DpKind::Enum);
  // Unknown members are ignored; nullable members and "words" may be absent;
  // roles may be given as arrays and kinds by their other names.
  auto lean = cover_from_json(J(std::string(R"({"extra":1,"plan":0,"prefix":"","hazardous":false,"defaults":{},)") +
                                R"("settings":{"settle":3},"tilt":["angle","value",null,null],"position_choice":true,"switches":[]})"));
  // The lean cover must read despite the unknown "extra" member and the absent group, cur, setp,
  // ins and words.
  ASSERT_TRUE(lean.ok()) << lean.error();
  // The written form fills absent members with null, and fills settings with defaults around the
  // given settle 3. The four-value tilt array is written as an object, with the kind "value" read
  // as Integer.
  EXPECT_EQ(to_json(cover_to_json(*lean)),
            std::string(R"({"plan":0,"prefix":"","group":null,"hazardous":false,"defaults":)") + kDefaults +
                R"(,"settings":{"invert_position":false,"invert_set_position":false,"invert_control":false,"settle":3,)"
                R"("invert_tilt":false,"position_from_target":false,"state_source":null,"invert_reported_motion":false},)"
                R"("cur":null,"setp":null,"ins":null,"tilt":{"code":"angle","kind":"Integer","spec":null,"report_type":null},)"
                R"("position_choice":true,"switches":[],"words":null})");
}

// Each malformed cover must fail with this exact message. The cases add members in reading order,
// so each one fails at the next member checked.
TEST(CoverRecords, CoverReadErrors) {
  // "plan":1.0 is rejected even though it is whole, because plan must be a non-negative integer.
  // Nested errors are prefixed with the member name, for example "defaults: settle: …".
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "expected a cover object, found an array"},
      {R"({"prefix":""})", "missing field `plan`"},
      {R"({"plan":-1})", "plan: expected a non-negative integer, found a number"},
      {R"({"plan":1.0})", "plan: expected a non-negative integer, found a number"},
      {R"({"plan":0,"prefix":null})", "prefix: expected a string, found null"},
      {R"({"plan":0,"prefix":"","group":5})", "group: expected a string or null, found a number"},
      {R"({"plan":0,"prefix":"","hazardous":"no"})", "hazardous: expected a boolean, found a string"},
      {R"({"plan":0,"prefix":"","hazardous":false})", "missing field `defaults`"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{"settle":"5"}})", "defaults: settle: expected a number"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{"speed":1}})",
       "settings: unknown cover setting speed"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"cur":5})",
       "cur: a role must be an object or an array of four values"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"ins":["c","Bool",null,null]})",
       "ins: invalid dp kind"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"position_choice":null})",
       "position_choice: expected a boolean, found null"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"position_choice":false})",
       "missing field `switches`"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"position_choice":false,"switches":{}})",
       "switches: expected an array, found an object"},
      {R"({"plan":0,"prefix":"","hazardous":false,"defaults":{},"settings":{},"position_choice":false,"switches":["a",1]})",
       "switches: expected an array of strings, found a number"},
  };
  // Structured bindings over the case pairs.
  for (const auto& [text, message] : cases) {
    auto r = cover_from_json(J(text));
    // ASSERT stops this test at the first case that reads successfully. error() is only inspected
    // after a failed read.
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

// A motion round trip, the description read on its own, and the reading of each cover state name.
TEST(CoverRecords, MotionRoundTrip) {
  auto m = motion_from_json(J(kMotion));
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(to_json(motion_to_json(*m)), kMotion);
  // The description alone, as a binding of source kind "motion" holds it.
  auto d = read_motion_desc(J(kMotion));
  ASSERT_TRUE(d.ok());
  Object o;
  // Appends the description members in writer order to an existing object, without state, target,
  // by_word or last.
  append_motion_desc(o, *d);
  EXPECT_EQ(to_json(Value(std::move(o))),
            R"({"prop":"left_cover_state","group":"left","command":"control","target_code":null,"position":"percent_state",)"
            R"("words":{"open":"open","close":"close","stop":"stop"},"settle":5,"mode":"inferred","invert_report":false})");
  // Nullable members may be absent, unknown ones are ignored; a whole
  // target is written as an integer, "last" as it was read.
  auto lean = motion_from_json(J(R"({"kind":"motion","prop":"p","settle":1.5,"mode":"none","invert_report":true,)"
                                 R"("target":30.0,"by_word":false,"last":7})"));
  ASSERT_TRUE(lean.ok()) << lean.error();
  // target 30.0 comes back as 30, while last 7 stays an integer because it is kept as read.
  EXPECT_EQ(to_json(motion_to_json(*lean)),
            R"({"prop":"p","group":null,"command":null,"target_code":null,"position":null,"words":null,"settle":1.5,)"
            R"("mode":"none","invert_report":true,"state":null,"target":30,"by_word":false,"last":7})");
  // Each of the five state names must read and be named back unchanged by cover_state_name.
  for (const char* state : {"open", "closed", "opening", "closing", "stopped"}) {
    // Only the members the reader requires are given, plus the state under test.
    auto r = motion_from_json(J(std::string(R"({"prop":"p","mode":"control","invert_report":false,"by_word":false,"state":")") +
                                state + "\"}"));
    ASSERT_TRUE(r.ok()) << state;
    EXPECT_EQ(cover_state_name(*r->state), state);
  }
}

// Messages for malformed motions. A type error in an early member, such as command or settle, is
// reported before a missing later member such as mode.
TEST(CoverRecords, MotionReadErrors) {
  // A mode that is null or an unknown string gets the same message, listing the three accepted
  // modes.
  const std::pair<const char*, const char*> cases[] = {
      {"null", "expected a motion object, found null"},
      {R"({"mode":"none"})", "missing field `prop`"},
      {R"({"prop":"p","command":1})", "command: expected a string or null, found a number"},
      {R"({"prop":"p","settle":"5","mode":"none"})", "settle: expected a number, found a string"},
      {R"({"prop":"p"})", "missing field `mode`"},
      {R"({"prop":"p","mode":"auto"})", R"(mode: expected "control", "inferred" or "none", found a string)"},
      {R"({"prop":"p","mode":null})", R"(mode: expected "control", "inferred" or "none", found null)"},
      {R"({"prop":"p","mode":"none"})", "missing field `invert_report`"},
      {R"({"prop":"p","mode":"none","invert_report":false,"state":"moving"})",
       "state: expected a cover state or null, found a string"},
      {R"({"prop":"p","mode":"none","invert_report":false,"target":"50"})",
       "target: expected a number or null, found a string"},
      {R"({"prop":"p","mode":"none","invert_report":false})", "missing field `by_word`"},
      {R"({"prop":"p","mode":"none","invert_report":false,"by_word":false,"last":"40"})",
       "last: expected a number or null, found a string"},
  };
  // Same checking loop as the cover errors: each case must fail with exactly its message.
  for (const auto& [text, message] : cases) {
    auto r = motion_from_json(J(text));
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), message) << text;
  }
}

// A switch table maps names to a Setting. A setting is either the string "accept_passive" or a
// cover form naming a cover index and a setting key.
TEST(CoverRecords, SettingsAndSwitches) {
  const char* text =
      R"({"cover_settle":{"cover":{"cover":1,"key":"settle"}},"delta_accept_passive":"accept_passive"})";
  auto s = switches_from_json(J(text));
  ASSERT_TRUE(s.ok()) << s.error();
  // Writing keeps the members in the order they were read.
  EXPECT_EQ(to_json(switches_to_json(*s)), text);
  ASSERT_EQ(s->size(), 2u);
  // Equality with Setting::of_cover compares both the cover index and the key.
  EXPECT_EQ(*s->find("cover_settle"), Setting::of_cover(1, "settle"));
  EXPECT_TRUE(s->find("delta_accept_passive")->is_accept_passive());
  // find returns nullptr for a name not in the table.
  EXPECT_EQ(s->find("cover_invert_tilt"), nullptr);
  // Setting an existing name replaces it in place.
  s->set("cover_settle", Setting::of_cover(0, "invert_tilt"));
  // A new name is appended after the existing ones, as the expected text shows.
  s->set("new", Setting::accept_passive());
  EXPECT_EQ(to_json(switches_to_json(*s)),
            R"({"cover_settle":{"cover":{"cover":0,"key":"invert_tilt"}},"delta_accept_passive":"accept_passive","new":"accept_passive"})");
  // Unknown members of the cover form are ignored.
  auto extra = setting_from_json(J(R"({"x":1,"cover":{"key":"settle","cover":2,"y":0}})"));
  ASSERT_TRUE(extra.ok());
  // The writer puts cover before key whatever the input order, and drops the unknown members x and
  // y.
  EXPECT_EQ(to_json(setting_to_json(*extra)), R"({"cover":{"cover":2,"key":"settle"}})");

  // The cover form reports errors with nested prefixes, for example "cover: cover: …" for a bad
  // index. A bare object without a cover member is rejected as a whole.
  const std::pair<const char*, const char*> cases[] = {
      {R"("accept")", R"(expected "accept_passive" or a cover setting object, found "accept")"},
      {"5", R"(expected "accept_passive" or a cover setting object, found a number)"},
      {R"({"key":"settle"})", R"(expected "accept_passive" or a cover setting object, found an object)"},
      {R"({"cover":[]})", "cover: expected an object with the members cover and key, found an array"},
      {R"({"cover":{"key":"settle"}})", "cover: missing field `cover`"},
      {R"({"cover":{"cover":-1,"key":"settle"}})", "cover: cover: expected a non-negative integer, found a number"},
      {R"({"cover":{"cover":0}})", "cover: missing field `key`"},
      {R"({"cover":{"cover":0,"key":"speed"}})", R"(cover: key: expected a cover setting name, found "speed")"},
  };
  for (const auto& [json, message] : cases) {
    auto r = setting_from_json(J(json));
    ASSERT_FALSE(r.ok()) << json;
    EXPECT_EQ(r.error(), message) << json;
  }
  // An error inside a table entry is prefixed with that entry's quoted name. Here "a" reads, so
  // the message comes from "b".
  auto bad = switches_from_json(J(R"({"a":"accept_passive","b":{"cover":{"cover":0}}})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), R"("b": cover: missing field `key`)");
  // The table itself must be a JSON object; an array is refused before any entry is read.
  auto not_object = switches_from_json(J("[]"));
  ASSERT_FALSE(not_object.ok());
  EXPECT_EQ(not_object.error(), "expected an object of switches, found an array");
}

}  // namespace
}  // namespace kesvo
