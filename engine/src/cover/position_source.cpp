/*
 * Finds covers that take their position from a separate set-position DP and strips their
 * current-position DP from one copy of the device description; after the rebuild, each cover's
 * position_choice is carried over by index.
 */
#include "cover/position_source.h"

#include <string_view>

namespace kesvo {

namespace {

void remove_code(Value& device, std::string_view table, std::string_view code) {
  Value* t = device.find(table);
  if (t && t->is_object()) t->as_object().erase(code);
}

}  // namespace

std::optional<Value> patch_position_source(const std::vector<Cover>& covers, const Value& device) {
  std::optional<Value> adjusted;
  for (const Cover& c : covers) {
    if (!c.settings.position_from_target || !c.cur || !c.setp || c.cur->code == c.setp->code) continue;
    // The device is copied only at the first qualifying cover, so every later cover removes its
    // code from that same copy.
    if (!adjusted) adjusted = device;
    for (std::string_view table : {"function", "status_range", "status"}) remove_code(*adjusted, table, c.cur->code);
  }
  return adjusted;
}

void keep_position_choice(std::vector<Cover>& rebuilt, const std::vector<Cover>& first) {
  for (size_t i = 0; i < rebuilt.size(); ++i) {
    rebuilt[i].position_choice = i < first.size() && first[i].position_choice;
  }
}

}  // namespace kesvo
