/*
 * Picks the command words for a control role. A Boolean role gets a fixed map. Any other role
 * tries the named maps in order, keeps the first whose "open" and "close" both occur in its spec's
 * range, and otherwise falls back to the first name it was given.
 */
#include "data/word_map.h"

#include <string_view>
#include <vector>

#include "json/value_rules.h"

namespace kesvo {

namespace {

bool array_contains(const Value& array, const Value& v) {
  if (!array.is_array()) return false;
  for (const Value& item : array.as_array()) {
    // Comparison uses strict_equal, not the loose_equal used for initial-status mapping.
    if (strict_equal(item, v)) return true;
  }
  return false;
}

}  // namespace

Value word_map(const Role& role, const Value& names, const Value& rules) {
  if (role.kind == DpKind::Boolean) {
    Object stop;
    stop.append_new("never", Value(true));
    Object words;
    words.append_new("open", Value(true));
    words.append_new("close", Value(false));
    words.append_new("stop", Value(std::move(stop)));
    return Value(std::move(words));
  }
  std::vector<std::string_view> candidates;
  if (names.is_string()) {
    candidates.push_back(names.as_string());
  } else if (names.is_array()) {
    for (const Value& item : names.as_array()) {
      if (item.is_string()) candidates.push_back(item.as_string());
    }
  }
  const Value& maps = rules["maps"];
  const Value& range = role.spec["range"];
  for (std::string_view name : candidates) {
    const Value& m = maps[name];
    // Only "open" and "close" are checked against the range; "stop" is returned as the map holds
    // it.
    if (array_contains(range, m["open"]) && array_contains(range, m["close"])) return m;
  }
  // Non-string array items were dropped above, so an array with no strings also yields null.
  if (candidates.empty()) return Value();
  return maps[candidates.front()];
}

}  // namespace kesvo
