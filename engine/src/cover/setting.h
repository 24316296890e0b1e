// Settings switches: the properties through which the host changes a
// device's settings. A switch controls either whether delta properties count
// passive reports ("accept_passive") or one member of a cover's settings.
//
// The driver keeps its switches in property-name order of creation
// (`Switches`) and carries them as the JSON object "switches":
//   {"delta_accept_passive": "accept_passive",
//    "cover_settle": {"cover": {"cover": 0, "key": "settle"}}}
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// Member `key` (a cover setting name) of the settings of covers[cover].
struct CoverSettingRef {
  uint64_t cover = 0;
  std::string key;

  bool operator==(const CoverSettingRef&) const = default;
};

struct Setting {
  std::optional<CoverSettingRef> cover;  // nothing: the "accept_passive" switch

  static Setting accept_passive() { return Setting{}; }
  static Setting of_cover(uint64_t cover, std::string key) {
    return Setting{CoverSettingRef{cover, std::move(key)}};
  }
  bool is_accept_passive() const { return !cover; }

  bool operator==(const Setting&) const = default;
};

// "accept_passive", or {"cover": {"cover": index, "key": name}}.
Value setting_to_json(const Setting& setting);
// Reads either form back; other members of the objects are ignored.
// Failures:
//   "expected \"accept_passive\" or a cover setting object, found {type}"
//   "cover: ..." (the RecordReader messages of the inner object)
//   "cover: key: expected a cover setting name, found \"{name}\""
Result<Setting, std::string> setting_from_json(const Value& json);

// The switches of a driver: property name -> Setting, in the order the
// switches were made. Names are unique.
class Switches {
 public:
  using Entry = std::pair<std::string, Setting>;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  // The setting of the switch `name`, or nullptr.
  const Setting* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  // Adds a switch at the end, or replaces the setting of an existing one in
  // place.
  void set(std::string name, Setting setting);

 private:
  std::vector<Entry> entries_;
};

// An object of name -> setting, in order.
Value switches_to_json(const Switches& switches);
// Reads the object back; a failing member is reported as "\"{name}\": ...".
Result<Switches, std::string> switches_from_json(const Value& json);

}  // namespace kesvo
