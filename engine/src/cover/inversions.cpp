/*
 * Reverses a cover's directions by editing the value adapter's per-DP remap entries. toggle flips
 * a code's "invert" flag and records its bounds. swap_words rewrites the "alias" object of a
 * word-valued instruction DP so that its open and close words trade places. apply_cover_inversions
 * chooses which DP each inverting setting acts on.
 */
#include "cover/inversions.h"

#include <string>
#include <string_view>
#include <utility>

#include "data/word_map.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

Value& remap_of(Adapter& adapter, std::string_view code) {
  Value& remap = adapter.remaps[code];
  // If the entry is not an object, it is replaced by an empty object so the set calls that follow
  // have an object to write into.
  if (!remap.is_object()) remap = Value::object();
  return remap;
}

void toggle(Adapter& adapter, std::string_view code, const Value& device) {
  Value& remap = remap_of(adapter, code);
  const bool inverted = truthy(remap["invert"]);
  remap.as_object().set("invert", Value(!inverted));
  set_remap_bounds(adapter, code, device);
}

bool range_contains(const Value& range, const Value& word) {
  if (!range.is_array()) return false;
  for (const Value& item : range.as_array()) {
    if (strict_equal(item, word)) return true;
  }
  return false;
}

// Swaps the open and close words in the alias of an Enum instruction DP.
// The old alias keeps its members first, each now pointing at the swapped
// word; members that would map a word to itself are left out.
void swap_words(Adapter& adapter, const Role& ins, const Value& words) {
  const Value& open = words["open"];
  const Value& close = words["close"];
  const Value& range = ins.spec["range"];
  // Both words must be in the DP's range; otherwise the alias is left as it was.
  if (!range_contains(range, open) || !range_contains(range, close)) return;
  Object swap;
  swap.set(std::string(open.string_or_empty()), close);
  swap.set(std::string(close.string_or_empty()), open);

  const Value* old_remap = adapter.remaps.find(ins.code);
  const Value* old_alias = old_remap ? old_remap->find("alias") : nullptr;
  const Object empty;
  const Object& old = old_alias && old_alias->is_object() ? old_alias->as_object() : empty;

  Object alias;
  auto add = [&](std::string_view name, const Value& value) {
    const Value* swapped = value.is_string() ? swap.find(value.as_string()) : nullptr;
    const Value& result = swapped ? *swapped : value;
    if (result.is_string() && result.as_string() == name) return;
    alias.append_new(name, result);
  };
  // Example with open "up" and close "down": an empty old alias gives {"up": "down", "down":
  // "up"}. A second swap maps each name back to itself, so both members are dropped and the first
  // swap is undone.
  for (const Member& m : old) add(m.key, m.value);
  for (const Member& m : swap) {
    if (!old.contains(m.key)) add(m.key, Value(m.key));
  }
  remap_of(adapter, ins.code).as_object().set("alias", Value(std::move(alias)));
}

}  // namespace

void apply_cover_inversions(Adapter& adapter, const Cover& cover, const Value& device, const Value& rules) {
  const CoverSettings& s = cover.settings;
  if (s.invert_position && cover.cur) toggle(adapter, cover.cur->code, device);
  // When "setp" and "cur" are the same DP, "invert_position" has already toggled it, and a second
  // toggle would cancel that inversion.
  if (s.invert_set_position && cover.setp && (!cover.cur || cover.cur->code != cover.setp->code)) {
    toggle(adapter, cover.setp->code, device);
  }
  if (s.invert_tilt && cover.tilt) toggle(adapter, cover.tilt->code, device);
  // A Boolean instruction is inverted like a position. Any other kind has its words swapped, using
  // the word map built from the cover's words and the rules.
  if (s.invert_control && cover.ins && !cover.setp) {
    if (cover.ins->kind == DpKind::Boolean) {
      toggle(adapter, cover.ins->code, device);
    } else {
      swap_words(adapter, *cover.ins, word_map(*cover.ins, cover.words, rules));
    }
  }
}

}  // namespace kesvo
