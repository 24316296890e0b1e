// Light and colour strategies: private brightness scales, HSV colours packed
// in hex texts, colour-control records and scenes.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "adapter/strategy_families.h"
#include "adapter/strategy_support.h"
#include "data/colour.h"
#include "json/value_rules.h"

namespace kesvo {

namespace strategies {

namespace {

// The number a brightness strategy reads: a JSON number, or a string that
// holds one in full.
Result<double, std::string> range_input(const Value& raw) {
  if (raw.is_number()) return raw.number_as_double();
  if (raw.is_string()) {
    if (auto d = parse_float_text(raw.as_string())) return *d;
  }
  return fail_msg("invalid range");
}

// Limits x to [lo, hi]; NaN passes through unchanged.
double limit(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// A saturation or value field on the 0-255 scale, rounded to `digits`
// decimals as a fraction of 255 and then to one decimal on the scale.
double scaled_channel(double field, int digits) { return round_to(round_to(field / 255.0, digits) * 255.0, 1); }

ReadResult hsv14_read(const Value& raw, int digits) {
  const std::string_view s = raw_text(raw);
  // Any other text, of any length, is read with the HSV field layout below.
  if (s.size() == 14 && s.substr(6) == "0168ffff") {
    // This marker carries the colour as RGB in the first six digits.
    Value obj = KESVO_TRY(rgb_to_hsv(s.substr(0, 6)));
    return spaced_json_text(obj, colour_keys);
  }
  // Fields: h in hex digits 6 to 9, s in 10 and 11, v from 12 to the end; the first six digits are
  // not read here. For example "00ff000078ffff" gives h 120, s 255.0 and v 255.0.
  const double h = KESVO_TRY(hex_field(s, 6, 10));
  const double sat = KESVO_TRY(hex_field(s, 10, 12));
  const double val = KESVO_TRY(hex_field(s, 12, s.size()));
  Object o;
  o.reserve(3);
  o.append_new("h", Value(h));
  o.append_new("s", Value(scaled_channel(sat, digits)));
  o.append_new("v", Value(scaled_channel(val, digits)));
  return spaced_json_text(Value(std::move(o)), colour_keys);
}

// Appends each named member of obj, converted with to_number and truncated,
// as four hex digits.
void append_hex4_members(std::string& out, const Value& obj, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) append_hex(out, to_number(obj[name]), 4);
}

// Any mode but 0 or 1 reads as an empty name.
std::string_view control_mode_name(double mode) {
  if (mode == 0) return "direct";
  if (mode == 1) return "gradient";
  return "";
}

std::string_view scene_mode_name(double mode) {
  if (mode == 0) return "static";
  if (mode == 1) return "jump";
  if (mode == 2) return "gradient";
  return "";
}

}  // namespace

ReadResult hb_range_v1_read(const Value& raw, const Value&, const Value&) {
  const double x = KESVO_TRY(range_input(raw));
  // Example: raw 140 stays 140, (140 - 25) / 230 * 100 = 50; raw 10 is raised to 25 and reads 0.
  const double c = limit(std::trunc(x), 25, 255);
  const double r = std::floor((c - 25) / 230 * 100);
  return number_value(limit(r, 0, 100));
}

ReadResult hb_range_v2_read(const Value& raw, const Value&, const Value&) {
  const double x = KESVO_TRY(range_input(raw));
  const double c = limit(std::trunc(x), 0, 255);
  // Example: raw 128 gives 128 / 255 * 11000 + 1000 = 6521.57, floored to 6521; the result stays
  // within 1000 to 12000.
  const double r = std::floor(c / 255 * 11000 + 1000);
  return number_value(limit(r, 1000, 12000));
}

constexpr std::string_view kJsqSuffix = "|0|0";

ReadResult hb_jsq_lightv1_read(const Value& raw, const Value&, const Value&) {
  std::string out(raw_text(raw));
  // The suffix added here is the one hb_jsq_lightv1_write strips, so a read value written back
  // returns the raw text.
  out += kJsqSuffix;
  return Value(std::move(out));
}

Result<Value> hb_jsq_lightv1_write(const Value& value, const Value&) {
  if (!value.is_string()) return Value("");
  std::string_view s = value.as_string();
  // Only one trailing suffix is removed; a non-string value writes as an empty text.
  if (s.ends_with(kJsqSuffix)) s.remove_suffix(kJsqSuffix.size());
  return Value(s);
}

// These two differ only in the decimals that scaled_channel rounds the saturation and value
// fractions to.
ReadResult dj_v1_hsv_read(const Value& raw, const Value&, const Value&) { return hsv14_read(raw, 3); }
ReadResult voice_atm_color_read(const Value& raw, const Value&, const Value&) { return hsv14_read(raw, 4); }

Result<Value> hsv14_write(const Value& value, const Value&) {
  const EmbeddedJson obj(value);
  const double h = round_half_even(to_number((*obj)["h"]));
  const double s = round_half_even(to_number((*obj)["s"]));
  const double v = round_half_even(to_number((*obj)["v"]));
  // Components are rounded half to even before scaling, so the packed fields below hold whole
  // numbers.
  const Rgb c = hsv_to_rgb(h / 360, s / 255, v / 255);
  std::string out;
  out.reserve(14);
  // Layout: RGB as three 2-digit fields, then h in 4 digits and s and v in 2, 14 characters that
  // match hsv14_read's field positions. For example h 120, s 255, v 255 gives "00ff000078ffff".
  append_hex(out, round_to_i64(c.r * 255), 2);
  append_hex(out, round_to_i64(c.g * 255), 2);
  append_hex(out, round_to_i64(c.b * 255), 2);
  append_hex(out, h, 4);
  append_hex(out, s, 2);
  append_hex(out, v, 2);
  return Value(std::move(out));
}

ReadResult hb_djv1_color_read(const Value& raw, const Value&, const Value&) {
  const EmbeddedJson obj(raw);
  const double h = to_number((*obj)["h"]);
  const double s = to_number((*obj)["s"]);
  const double v = to_number((*obj)["v"]);
  const Rgb c = hsv_to_rgb(h / 360, s / 255, v / 255);
  // Components are truncated by to_i64, not rounded as in hsv14_write, and joined with '|'.
  std::string out = std::to_string(to_i64(c.r * 255));
  out += '|';
  out += std::to_string(to_i64(c.g * 255));
  out += '|';
  out += std::to_string(to_i64(c.b * 255));
  return Value(std::move(out));
}

ReadResult dj_v2_color_read(const Value& raw, const Value&, const Value&) {
  const std::string_view s = raw_text(raw);
  Object o;
  o.reserve(3);
  // Three 4-digit fields from the start; characters after the twelfth are not read.
  o.append_new("h", Value(KESVO_TRY(hex_field(s, 0, 4))));
  o.append_new("s", Value(KESVO_TRY(hex_field(s, 4, 8))));
  o.append_new("v", Value(KESVO_TRY(hex_field(s, 8, 12))));
  return spaced_json_text(Value(std::move(o)), electricity_keys);
}

Result<Value> dj_v2_color_write(const Value& value, const Value&) {
  const EmbeddedJson obj(value);
  std::string out;
  out.reserve(12);
  // Writes h, s and v as 4 digits each, 12 characters in the order dj_v2_color_read reads them.
  append_hex4_members(out, *obj, {"h", "s", "v"});
  return Value(std::move(out));
}

ReadResult dj_v2_control_read(const Value& raw, const Value&, const Value&) {
  const std::string_view s = raw_text(raw);
  // An empty text reads as an empty string instead of failing on the fields.
  if (s.empty()) return Value("");
  Object o;
  o.reserve(6);
  // Layout: one digit of mode, then 4-digit h, s, v and bright, and temperature from digit 17 to
  // the end.
  o.append_new("change_mode", Value(control_mode_name(KESVO_TRY(hex_field(s, 0, 1)))));
  o.append_new("h", Value(KESVO_TRY(hex_field(s, 1, 5))));
  o.append_new("s", Value(KESVO_TRY(hex_field(s, 5, 9))));
  o.append_new("v", Value(KESVO_TRY(hex_field(s, 9, 13))));
  o.append_new("bright", Value(KESVO_TRY(hex_field(s, 13, 17))));
  o.append_new("temperature", Value(KESVO_TRY(hex_field(s, 17, s.size()))));
  return spaced_json_text(Value(std::move(o)), electricity_keys);
}

Result<Value> dj_v2_control_write(const Value& value, const Value&) {
  const EmbeddedJson obj(value);
  // Only "gradient" gives "1"; any other mode, including a missing one, gives "0", followed by
  // five 4-digit fields.
  std::string out = (*obj)["change_mode"].string_or_empty() == "gradient" ? "1" : "0";
  out.reserve(21);
  append_hex4_members(out, *obj, {"h", "s", "v", "bright", "temperature"});
  return Value(std::move(out));
}

ReadResult dj_v2_scene_read(const Value& raw, const Value&, const Value&) {
  const std::string_view s = raw_text(raw);
  constexpr size_t kUnit = 26;
  // Example: 54 characters give (54 - 2) / 26 = 2 units; 27 characters give none, and a trailing
  // partial unit is ignored.
  const size_t units = s.size() < 2 + kUnit ? 0 : (s.size() - 2) / kUnit;
  const double scene = KESVO_TRY(hex_field(s, 0, 2));
  Array list;
  list.reserve(units);
  for (size_t k = 0; k < units; ++k) {
    const size_t start = 2 + kUnit * k;
    // Each unit must start and end on a character boundary of the text; otherwise the whole read
    // fails with "invalid scene".
    if (!is_char_boundary(s, start) || !is_char_boundary(s, start + kUnit)) return fail_msg("invalid scene");
    const std::string_view u = s.substr(start, kUnit);
    Object o;
    o.reserve(8);
    o.append_new("unit_switch_duration", Value(KESVO_TRY(hex_field(u, 0, 2))));
    o.append_new("unit_gradient_duration", Value(KESVO_TRY(hex_field(u, 2, 4))));
    o.append_new("unit_change_mode", Value(scene_mode_name(KESVO_TRY(hex_field(u, 4, 6)))));
    o.append_new("h", Value(KESVO_TRY(hex_field(u, 6, 10))));
    o.append_new("s", Value(KESVO_TRY(hex_field(u, 10, 14))));
    o.append_new("v", Value(KESVO_TRY(hex_field(u, 14, 18))));
    o.append_new("bright", Value(KESVO_TRY(hex_field(u, 18, 22))));
    o.append_new("temperature", Value(KESVO_TRY(hex_field(u, 22, 26))));
    list.emplace_back(std::move(o));
  }
  Object scene_obj;
  scene_obj.reserve(2);
  // The stored scene is one less than the number shown, so "00" reads as scene_num 1.
  scene_obj.append_new("scene_num", Value(scene + 1));
  scene_obj.append_new("scene_units", Value(std::move(list)));
  return spaced_json_text(Value(std::move(scene_obj)), electricity_keys);
}

Result<Value> dj_v2_scene_write(const Value& value, const Value&) {
  const EmbeddedJson obj(value);
  const int64_t scene = to_i64(to_number((*obj)["scene_num"]));
  std::string out;
  // Scene numbers are stored minus one; the lowest integer has nothing below.
  append_hex(out, scene == INT64_MIN ? scene : scene - 1, 2);
  const Value& units = (*obj)["scene_units"];
  if (units.is_array()) {
    out.reserve(2 + 26 * units.as_array().size());
    for (const Value& u : units.as_array()) {
      append_hex(out, to_number(u["unit_switch_duration"]), 2);
      append_hex(out, to_number(u["unit_gradient_duration"]), 2);
      const std::string_view mode = u["unit_change_mode"].string_or_empty();
      // The mode codes mirror scene_mode_name: gradient 2, jump 1, and anything else, including
      // static, 0.
      append_hex(out, int64_t{mode == "gradient" ? 2 : mode == "jump" ? 1 : 0}, 2);
      append_hex4_members(out, u, {"h", "s", "v", "bright", "temperature"});
    }
  }
  return Value(std::move(out));
}

ReadResult dj_v1_scene_read(const Value& raw, const Value&, const Value&) {
  const std::string_view s = raw_text(raw);
  if (s.empty()) return Value("");
  Object o;
  o.reserve(4);
  // Frequency comes from digits 4 and 5 but is listed first; bright sits in digits 0 and 1,
  // temperature in 2 and 3.
  o.append_new("frequency", Value(KESVO_TRY(hex_field(s, 4, 6))));
  o.append_new("bright", Value(KESVO_TRY(hex_field(s, 0, 2))));
  o.append_new("temperature", Value(KESVO_TRY(hex_field(s, 2, 4))));
  Array groups;
  if (s.size() >= 9) {
    // Groups start at digit 8, so digits 6 and 7 are not read. Example: 20 characters give count
    // 2, groups at 8 and 14; 15 characters also give count 2, but the second group would end at
    // 20, so the read fails with "invalid scene".
    const size_t count = (s.size() - 3) / 6;
    groups.reserve(count);
    for (size_t k = 0; k < count; ++k) {
      const size_t start = 8 + 6 * k;
      if (start + 6 > s.size() || !is_char_boundary(s, start) || !is_char_boundary(s, start + 6)) {
        return fail_msg("invalid scene");
      }
      groups.push_back(KESVO_TRY(rgb_to_hsv(s.substr(start, 6))));
    }
  }
  o.append_new("hsv", Value(std::move(groups)));
  return spaced_json_text(Value(std::move(o)), colour_keys);
}

}  // namespace strategies

}  // namespace kesvo
