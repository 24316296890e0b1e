/*
 * Turns a driver's covers into motion trackers. build_motions skips a cover when a declarative
 * converter already owns its motion property, or when has_motion finds its state source unusable
 * with its DPs. Otherwise it copies DP codes, command words and settings into a new Motion, whose
 * tracked state keeps its defaults.
 */
#include "cover/motion_build.h"

#include <algorithm>
#include <optional>

#include "data/word_map.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

bool has_motion(const Cover& c) {
  if (!c.settings.state_source) return false;
  switch (*c.settings.state_source) {
    case StateSource::Control: return c.ins.has_value();
    case StateSource::Inferred:
      return c.cur && (c.ins || (c.setp && c.setp->code != c.cur->code));
    case StateSource::None: return c.cur.has_value();
  }
  return false;
}

std::optional<std::string> code_of(const std::optional<Role>& role) {
  return role ? std::optional<std::string>(role->code) : std::nullopt;
}

Value command_words(const Cover& c, const Value& rules) {
  if (c.ins) return word_map(*c.ins, c.words, rules);
  // Without an instruction DP the words are only informative; the names
  // are read as the word map reads them.
  std::vector<std::string> names = string_list(c.words);
  // Only the first name in the cover's words is used; with no names the words are null.
  return names.empty() ? Value() : rules["maps"][names.front()];
}

}  // namespace

// For a cover with prefix "left_" this gives "left_cover_state".
std::string motion_property(const Cover& cover) { return cover.prefix + "cover_state"; }

std::vector<Motion> build_motions(const std::vector<Cover>& covers, const std::vector<std::string>* converter_props,
                                  const Value& rules) {
  std::vector<Motion> motions;
  for (const Cover& c : covers) {
    std::string prop = motion_property(c);
    if (converter_props && std::find(converter_props->begin(), converter_props->end(), prop) != converter_props->end()) {
      // This check runs before has_motion, so a converter property suppresses the tracker whatever
      // the settings are.
      continue;
    }
    if (!has_motion(c)) continue;
    Motion m;
    MotionDesc& d = m.desc;
    d.prop = std::move(prop);
    d.group = c.group;
    d.command = code_of(c.ins);
    // A set-position DP that is also the position DP gets no target_code; it is then tracked only
    // as the position.
    if (c.setp && (!c.cur || c.cur->code != c.setp->code)) d.target_code = c.setp->code;
    d.position = code_of(c.cur);
    d.words = command_words(c, rules);
    d.settle = c.settings.settle;
    // has_motion has already returned false for an empty state_source, so a value is present here.
    d.mode = *c.settings.state_source;
    d.invert_report = c.settings.invert_reported_motion;
    motions.push_back(std::move(m));
  }
  return motions;
}

}  // namespace kesvo
