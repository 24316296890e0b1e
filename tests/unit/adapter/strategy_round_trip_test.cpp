// Every strategy with a write direction: engine values written and read
// back give themselves, and device texts read and written back give
// themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/strategy.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/value_rules.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Empty rules object passed to every strategy_read call. Because it is a function-local static, it
// is built once and the returned reference stays valid for the whole run.
const Value& no_rules() {
  static const Value rules = Value::object();
  return rules;
}

// One strategy under test and the inputs fed to it. Which direction the texts take depends on the
// test that holds the table.
struct Table {
  std::string_view strategy;
  std::vector<std::string_view> values;  // JSON texts of engine values
};

// For most strategies the engine value is itself a JSON string whose content is a JSON object or
// array, so J yields a string Value, not the object. The default strategy is the exception: it
// carries plain numbers, strings, objects and booleans.
TEST(StrategyRoundTrip, EngineValuesSurviveWriteThenRead) {
  // The cz_timer1_alg cases include an end time of 1092:15, a start of 25:00 and week day 7, so
  // values outside clock ranges must come back unchanged too.
  const Table tables[] = {
      {"default", {"5", R"("x")", R"({"a": [1, 2.5]})", "true", "-3"}},
      {"hb_jsq_lightv1", {R"("12|0|0")", R"("|0|0")", R"("a b|0|0")", R"("é|0|0")"}},
      {"dj_v1_hsv_alg",
       {R"("{\"h\": 0.0, \"s\": 255.0, \"v\": 255.0}")", R"("{\"h\": 120.0, \"s\": 255.0, \"v\": 255.0}")",
        R"("{\"h\": 240.0, \"s\": 0.0, \"v\": 128.0}")", R"("{\"h\": 359.0, \"s\": 128.0, \"v\": 64.0}")",
        R"("{\"h\": 10.0, \"s\": 3.1, \"v\": 255.0}")"}},
      {"voice_atm_color",
       {R"("{\"h\": 0.0, \"s\": 255.0, \"v\": 255.0}")", R"("{\"h\": 300.0, \"s\": 200.0, \"v\": 100.0}")",
        R"("{\"h\": 10.0, \"s\": 3.0, \"v\": 255.0}")"}},
      {"dj_v2_color_alg",
       {R"("{\"h\": 120, \"s\": 1000, \"v\": 1000}")", R"("{\"h\": 0, \"s\": 0, \"v\": 0}")",
        R"("{\"h\": 65535, \"s\": 1, \"v\": 4096}")"}},
      {"dj_v2_contr_alg",
       {R"("{\"change_mode\": \"gradient\", \"h\": 120, \"s\": 1000, \"v\": 1000, \"bright\": 0, \"temperature\": 1000}")",
        R"("{\"change_mode\": \"direct\", \"h\": 0, \"s\": 1, \"v\": 2, \"bright\": 3, \"temperature\": 65535}")"}},
      {"dj_v2_music_alg",
       {R"("{\"change_mode\": \"direct\", \"h\": 359, \"s\": 500, \"v\": 10, \"bright\": 1000, \"temperature\": 0}")"}},
      {"dj_v2_scene_alg",
       {R"("{\"scene_num\": 1, \"scene_units\": []}")", R"("{\"scene_num\": 256, \"scene_units\": []}")",
        R"("{\"scene_num\": 3, \"scene_units\": [{\"unit_switch_duration\": 10, \"unit_gradient_duration\": 20, \"unit_change_mode\": \"gradient\", \"h\": 120, \"s\": 1000, \"v\": 1000, \"bright\": 500, \"temperature\": 0}, {\"unit_switch_duration\": 0, \"unit_gradient_duration\": 255, \"unit_change_mode\": \"jump\", \"h\": 0, \"s\": 0, \"v\": 0, \"bright\": 0, \"temperature\": 10}, {\"unit_switch_duration\": 1, \"unit_gradient_duration\": 1, \"unit_change_mode\": \"static\", \"h\": 1, \"s\": 1, \"v\": 1, \"bright\": 1, \"temperature\": 1}]}")"}},
      {"cz_timer1_alg",
       {R"("[]")",
        R"("[{\"timer_switch\": true, \"week_day\": [0, 1, 2, 3, 4, 5, 6], \"start_time\": \"08:00\", \"end_time\": \"10:00\"}]")",
        R"("[{\"timer_switch\": false, \"week_day\": [], \"start_time\": \"00:00\", \"end_time\": \"1092:15\"}, {\"timer_switch\": true, \"week_day\": [7], \"start_time\": \"25:00\", \"end_time\": \"23:59\"}]")"}},
      {"cz_timer2_alg",
       {R"("[]")",
        R"("[{\"timer_switch\": true, \"week_day\": [1, 3, 5], \"start_time\": \"01:00\", \"end_time\": \"01:30\", \"open_time\": \"24:00\", \"close_time\": \"00:01\"}]")"}},
  };
  for (const Table& t : tables) {
    for (std::string_view text : t.values) {
      const Value value = J(text);
      // The write error carries a message member, while the read error below is streamed directly.
      auto raw = strategy_write(t.strategy, value, Value());
      // ASSERT rather than EXPECT, because a failed write leaves no raw value to read back.
      ASSERT_TRUE(raw.ok()) << t.strategy << " " << text << ": " << raw.error().message;
      auto back = strategy_read(t.strategy, raw.value(), Value(), no_rules());
      ASSERT_TRUE(back.ok()) << t.strategy << " " << text << ": " << back.error();
      // On a mismatch the message shows the device form in between, which tells whether the write
      // or the read side changed the value.
      EXPECT_TRUE(strict_equal(back.value(), value))
          << t.strategy << ": " << text << " -> " << to_json(raw.value()) << " -> " << to_json(back.value());
    }
  }
}

// The reverse direction starts from device texts: hex digit strings for the dj and voice
// strategies, base64 for the cz timers, and plain text for hb_jsq_lightv1 and default. Empty texts
// must also come back empty.
TEST(StrategyRoundTrip, DeviceTextsSurviveReadThenWrite) {
  const Table tables[] = {
      {"hb_jsq_lightv1", {R"("12")", R"("")"}},
      {"dj_v1_hsv_alg", {R"("ff00000000ffff")", R"("00ff000078ffff")", R"("808080001e0080")"}},
      {"voice_atm_color", {R"("0000ff00f0ffff")"}},
      {"dj_v2_color_alg", {R"("007803e803e8")", R"("ffff00000001")"}},
      {"dj_v2_contr_alg", {R"("1007803e803e8000003e8")", R"("0000000000000000000ff")"}},
      {"dj_v2_scene_alg", {R"("00")", R"("010a1402007803e803e801f40000")"}},
      {"cz_timer1_alg", {R"("AX8B4AJY")", R"("")"}},
      {"cz_timer2_alg", {R"("AQIAPABaBaAAAQ==")"}},
      {"default", {"7", R"("on")"}},
  };
  for (const Table& t : tables) {
    for (std::string_view text : t.values) {
      const Value raw = J(text);
      auto value = strategy_read(t.strategy, raw, Value(), no_rules());
      ASSERT_TRUE(value.ok()) << t.strategy << " " << text << ": " << value.error();
      auto back = strategy_write(t.strategy, value.value(), Value());
      ASSERT_TRUE(back.ok()) << t.strategy << " " << text << ": " << back.error().message;
      // The writer must reproduce the exact device text it was given, not merely an equivalent
      // one.
      EXPECT_TRUE(strict_equal(back.value(), raw))
          << t.strategy << ": " << text << " -> " << to_json(value.value()) << " -> " << to_json(back.value());
    }
  }
}

// Every name in both must resolve to an entry with that exact name and a write function. Every
// read_only name resolves but has no write function.
TEST(StrategyRegistry, ListsEveryStrategyWithItsDirections) {
  const std::string_view both[] = {"default",         "enum",            "hb_jsq_lightv1",  "dj_v2_color_alg",
                                   "dj_v2_contr_alg", "dj_v2_music_alg", "dj_v2_scene_alg", "dj_v1_hsv_alg",
                                   "voice_atm_color", "cz_timer1_alg",   "cz_timer2_alg"};
  const std::string_view read_only[] = {"hb_range_v1",   "hb_range_v2",    "dj_v1_scene_alg", "hb_djv1_color",
                                        "ms_dp_syn_alg", "sd_clean_record", "db_v1_params",   "db_v1_daily",
                                        "db_v1_month",   "db_v1_frozen",    "db_v1_alarm"};
  for (std::string_view name : both) {
    const StrategyDef* def = find_strategy(name);
    ASSERT_NE(def, nullptr) << name;
    EXPECT_EQ(def->name, name);
    EXPECT_NE(def->write, nullptr) << name;
  }
  for (std::string_view name : read_only) {
    const StrategyDef* def = find_strategy(name);
    ASSERT_NE(def, nullptr) << name;
    EXPECT_EQ(def->write, nullptr) << name;
    // Writing through a read-only strategy is refused with ErrorKind::Unsupported; the value 1 is
    // arbitrary.
    auto w = strategy_write(name, Value(1), Value());
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().kind, ErrorKind::Unsupported);
  }
  // Lookup is by exact name: the empty name, another case, a trailing space, a prefix of a real
  // name and unknown names all give nullptr.
  for (std::string_view name : {"", "Default", "enum ", "db_v1", "zz", "a"}) EXPECT_EQ(find_strategy(name), nullptr) << name;
}

// Times such as "8" and "0:0" in a cz_timer1_alg entry make the whole write fail with kind Invalid
// and the message "invalid time".
TEST(StrategyWrite, InvalidTimeIsAnInvalidError) {
  auto r = strategy_write("cz_timer1_alg", J(R"([{"start_time": "8", "end_time": "0:0"}])"), Value());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, ErrorKind::Invalid);
  EXPECT_EQ(r.error().message, "invalid time");
}

}  // namespace
}  // namespace kesvo
