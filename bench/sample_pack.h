// A rule pack of about 200 KB shaped like a shipped one, built in code so
// every benchmark that needs one measures the same document.
#pragma once

#include <initializer_list>
#include <string>

#include "json/json.h"

namespace kesvo_bench {

using kesvo::Array;
using kesvo::Object;
using kesvo::Value;

inline std::string n(const char* prefix, int i) { return prefix + std::to_string(i); }

inline Value arr(std::initializer_list<Value> items) { return Value(Array(items)); }

// A rule pack shaped like a shipped one: platform tables, entity definitions
// with variants, state and actions in the expression language, templates,
// functions, per-product quirks, value maps, units, strategies and a few
// override blocks.
inline Value make_pack() {
  // The top-level keys are appended in the order written below, and each section is moved into
  // `pack` once it is built.
  Object pack;
  pack.append_new("version", Value(1));

  Object platforms;
  // There are twelve platform names, and entity e later takes `platform_names[e % 12]` as its
  // kind, so the 60 entities cycle through every platform five times.
  const char* platform_names[] = {"switch", "light", "cover", "sensor", "binary_sensor", "climate",
                                  "fan",    "select", "number", "vacuum", "lock",         "siren"};
  for (const char* p : platform_names) {
    Object categories;
    // Each platform gets 24 categories, cat0 to cat23, and each lists two entity names, ent_(c %
    // 60) and ent_((c * 7) % 60). For c = 3 that gives ent_3 and ent_21, while for c = 0 and c =
    // 10 both names are the same.
    for (int c = 0; c < 24; ++c) categories.append_new(n("cat", c), arr({Value(n("ent_", c % 60)), Value(n("ent_", (c * 7) % 60))}));
    platforms.append_new(p, Value(Object{{"table", Value(std::string(p) + "_table")}, {"categories", Value(std::move(categories))}}));
  }
  pack.append_new("platforms", Value(std::move(platforms)));

  Object entities;
  // The loop builds 60 entities, ent_0 to ent_59, each with four variants. Variant v requires
  // switch_v and countdown and maps the roles on and level to switch_v and bright_value_v.
  for (int e = 0; e < 60; ++e) {
    Object variants;
    Array list;
    for (int v = 0; v < 4; ++v) {
      list.emplace_back(Object{
          {"when", Value(Object{{"has", arr({Value(n("switch_", v)), Value("countdown")})}})},
          {"roles", Value(Object{{"on", Value(Object{{"code", Value(n("switch_", v))}, {"kind", Value("Boolean")}})},
                                 {"level", Value(Object{{"code", Value(n("bright_value_", v))}, {"scale", Value(0)},
                                                        {"min", Value(10)}, {"max", Value(1000)}})}})},
          {"name", Value(n("Channel ", v))}});
    }
    // Apart from the kind and params.index, every entity carries the same params, role order,
    // state expressions and turn_on/turn_off actions.
    Object entity{
        {"kind", Value(platform_names[e % 12])},
        {"params", Value(Object{{"icon", Value("mdi:power")}, {"index", Value(e)}})},
        {"expose", Value(true)},
        {"role_order", arr({Value("on"), Value("level"), Value("mode"), Value("countdown")})},
        {"variants", Value(std::move(list))},
        {"state", Value(Object{{"bind", Value(Object{{"raw", Value(Object{{"dp", Value("on")}})}})},
                               {"fields", Value(Object{{"on", Value(Object{{"truthy", Value(Object{{"var", Value("raw")}})}})},
                                                       {"level", Value(Object{{"round", arr({Value(Object{{"*", arr({Value(Object{{"dp", Value("level")}}), Value(0.1)})}}), Value(1)})}})}})}})},
        {"actions", Value(Object{{"turn_on", arr({Value(Object{{"send", Value(Object{{"code", Value("on")}, {"value", Value(true)}})}})})},
                                 {"turn_off", arr({Value(Object{{"send", Value(Object{{"code", Value("on")}, {"value", Value(false)}})}})})}})},
    };
    // Index 2 of `platform_names` is "cover", so this holds exactly for the cover entities ent_2,
    // ent_14, ent_26, ent_38 and ent_50. Their "words" names the map cover_words added further
    // down.
    if (e % 12 == 2) {
      entity.append_new("cover", Value(Object{{"position", arr({Value("percent_state"), Value("position")})},
                                              {"target", Value("percent_control")},
                                              {"instruction", Value("control")},
                                              {"tilt", Value("angle")},
                                              {"words", arr({Value("cover_words")})}}));
    }
    entities.append_new(n("ent_", e), Value(std::move(entity)));
  }
  pack.append_new("entities", Value(std::move(entities)));

  // This is a single block with two variants. The first is conditioned on a Boolean kind and the
  // second on a literal true with an empty steps array.
  pack.append_new("unused", Value(Object{{"role", Value("unused")},
                                         {"variants", arr({Value(Object{{"when", Value(Object{{"kind", Value("Boolean")}})},
                                                                        {"platform", Value("binary_sensor")},
                                                                        {"steps", arr({Value("expose")})}}),
                                                           Value(Object{{"when", Value(true)}, {"platform", Value("sensor")}, {"steps", Value(Array{})}})})}}));

  Object templates;
  // The loop builds 120 templates, tpl_0 to tpl_119. Template t compares var mode with mode_t,
  // yields the scaled dp temp_t on a match, and yields null otherwise.
  for (int t = 0; t < 120; ++t) {
    templates.append_new(n("tpl_", t), Value(Object{{"if", arr({Value(Object{{"==", arr({Value(Object{{"var", Value("mode")}}), Value(n("mode_", t))})}}),
                                                                 Value(Object{{"scale", arr({Value(Object{{"dp", Value(n("temp_", t))}}), Value(1)})}}),
                                                                 Value(nullptr)})}}));
  }
  pack.append_new("templates", Value(std::move(templates)));

  Object functions;
  // The loop builds 30 functions, fn_0 to fn_29, each taking x and y and returning x + y + f.
  for (int f = 0; f < 30; ++f) {
    functions.append_new(n("fn_", f), Value(Object{{"params", arr({Value("x"), Value("y")})},
                                                   {"body", Value(Object{{"+", arr({Value(Object{{"var", Value("x")}}), Value(Object{{"var", Value("y")}}), Value(f)})}})}}));
  }
  pack.append_new("functions", Value(std::move(functions)));

  Object quirks;
  // The loop builds 470 quirks keyed prod(100000 + 37q): q = 0 gives prod100000, q = 1 gives
  // prod100037 with category cat1 (the device used in rules_bench.cpp), and q = 469 gives
  // prod117353.
  for (int q = 0; q < 470; ++q) {
    // The "values" of the DefineDp op is a JSON text held as a string, not as a nested object.
    quirks.append_new(n("prod", 100000 + q * 37),
                      Value(Object{{"category", Value(n("cat", q % 24))},
                                   {"dpmap", Value(Object{{"101", Value("battery")}, {"102", Value(n("temp_", q % 9))}})},
                                   {"ops", arr({Value(Object{{"op", Value("DefineDp")}, {"dpid", Value("103")}, {"code", Value("humidity")},
                                                             {"type", Value("Integer")}, {"values", Value("{\"min\":0,\"max\":100,\"unit\":\"%\"}")}})})}}));
  }
  pack.append_new("quirks", Value(std::move(quirks)));

  Object units;
  const char* unit_names[] = {"°C", "°F", "%", "W", "kWh", "V", "mA", "lx", "ppm", "s", "min", "h"};
  for (const char* u : unit_names) units.append_new(u, Value(Object{{"host", Value(u)}, {"class", Value("measurement")}}));
  // `Object(units)` copies the twelve units before the next line moves `units` into host_units, so
  // both keys hold the same table. Swapping these two lines would leave "units" built from a
  // moved-from object.
  pack.append_new("units", Value(Object(units)));
  pack.append_new("host_units", Value(std::move(units)));

  Object maps;
  for (int m = 0; m < 60; ++m) {
    maps.append_new(n("map_", m), Value(Object{{"open", Value("open")}, {"close", Value("close")}, {"stop", Value("stop")},
                                               {"0", Value("low")}, {"1", Value("middle")}, {"2", Value("high")}}));
  }
  // This is appended after the 60 generated maps, giving 61 maps in all, and it is the target of
  // the cover entities' "words".
  maps.append_new("cover_words", Value(Object{{"open", Value("open")}, {"close", Value("close")}, {"stop", Value("stop")}}));
  pack.append_new("maps", Value(std::move(maps)));

  Object features;
  // There are 80 features, each paired as [cat(f % 24), f is even]. For example, feature_25 is
  // [cat1, false].
  for (int f = 0; f < 80; ++f) features.append_new(n("feature_", f), arr({Value(n("cat", f % 24)), Value(f % 2 == 0)}));
  pack.append_new("features", Value(std::move(features)));
  pack.append_new("constants", Value(Object{{"manufacturer", Value("Kesvo")}, {"vacuum_return_mode", Value("dock")},
                                            {"alarm_non_triggering_messages", arr({Value("normal"), Value("tamper_clear")})},
                                            {"temperature_unit_dp", Value("temp_unit_convert")}}));
  pack.append_new("cover_defaults", Value(Object{{"invert_position", Value(false)}, {"settle", Value(5)}, {"state_source", Value(nullptr)}}));
  pack.append_new("cover_switches", Value(Object{{"invert_position", Value("Reverse position")}, {"state_source", Value("Motion source")}}));
  pack.append_new("motion_property", Value(Object{{"type", Value("select")}, {"options", arr({Value("open"), Value("closed"), Value("opening"), Value("closing"), Value("stopped")})}}));
  Array strategies;
  for (int s = 0; s < 40; ++s) strategies.emplace_back(n("strategy_", s));
  pack.append_new("strategies", Value(std::move(strategies)));

  Object overrides;
  // The 40 overrides use keys prod200000 to prod200039, which lie outside the quirk key range of
  // prod100000 to prod117353.
  for (int o = 0; o < 40; ++o) {
    overrides.append_new(n("prod", 200000 + o), Value(Object{
        {"dp", Value(Object{{"101", Value(Object{{"code", Value("battery")}})},
                            {"102", Value(Object{{"code", Value("temp")}, {"type", Value("Integer")}, {"mode", Value("R")}})}})},
        {"remap", Value(Object{{"mode", Value(Object{{"alias", Value(Object{{"cold", Value("cool")}, {"hot", Value("heat")}})}})}})},
        {"props", Value(Object{{"power", Value(Object{{"label", Value("Power")}, {"category", Value("config")}})}})},
        {"cover", Value(Object{{"invert_position", Value(true)}, {"living", Value(Object{{"settle", Value(3)}})}})},
    }));
  }
  pack.append_new("overrides", Value(std::move(overrides)));
  return Value(std::move(pack));
}

// The function-local static builds the pack once, on the first call, with thread-safe
// initialization. Every later call returns a reference to that same document.
inline const Value& pack() {
  static const Value p = make_pack();
  return p;
}

}  // namespace kesvo_bench
