/*
 * Applies an effective override block to an adapter that is already built, in three steps that run
 * in this order: "dp" members define or recode the entry keyed by a dpid, "remove" drops entries
 * by the code they feed, and "remap" copies remap entries and records bounds. Because of that
 * order, a code set by "dp" can be dropped by "remove" in the same call.
 */
#include "overrides/patch_adapter.h"

#include <string_view>
#include <utility>

#include "adapter/adapter.h"

namespace kesvo {

namespace {

// The entry is three elements: the code, the strategy name "default" and an empty configuration
// object.
Value default_entry(std::string_view code) {
  Array e;
  e.reserve(3);
  e.emplace_back(code);
  e.emplace_back("default");
  e.push_back(Value::object());
  return Value(std::move(e));
}

// Precondition: codes is an array. Members that are not strings are skipped, so ["a", 1] lists
// only "a".
bool listed(const Value& codes, std::string_view code) {
  for (const Value& c : codes.as_array()) {
    if (c.is_string() && c.as_string() == code) return true;
  }
  return false;
}

// Rebuilt rather than erased member by member, which would move the last
// entry into each gap.
void drop_removed(Object& entries, const Value& remove) {
  if (!remove.is_array() || remove.as_array().empty()) return;
  Object kept;
  kept.reserve(entries.size());
  for (Member& m : entries) {
    if (!listed(remove, entry_code(m.value))) kept.append_new(std::move(m.key), std::move(m.value));
  }
  entries = std::move(kept);
}

}  // namespace

void patch_adapter(Adapter& adapter, const Value& block, const Value& device) {
  if (const Value& dp = block["dp"]; dp.is_object()) {
    for (const Member& m : dp.as_object()) {
      const std::string_view code = m.value["code"].string_or_empty();
      Value* entry = adapter.entries.find(m.key);
      // A member with a "type" is a definition. An existing entry that already feeds the same code
      // keeps its strategy and configuration; any other case gets a default entry, set in place or
      // appended.
      if (m.value.find("type")) {
        if (!entry || entry_code(*entry) != code) adapter.entries.set(m.key, default_entry(code));
      } else if (entry && entry->is_array() && !entry->as_array().empty()) {
        entry->as_array()[0] = Value(code);
      }
    }
  }
  drop_removed(adapter.entries, block["remove"]);
  if (const Value& remap = block["remap"]; remap.is_object()) {
    for (const Member& m : remap.as_object()) {
      adapter.remaps.set(m.key, m.value);
      set_remap_bounds(adapter, m.key, device);
    }
  }
}

}  // namespace kesvo
