/*
 * Merges JSON objects: merge_deep recurses into members that are objects on both sides and
 * otherwise overwrites or appends, while merge_shallow replaces top-level members of a copy of the
 * base.
 */
#include "data/merge.h"

#include <utility>

namespace kesvo {

void merge_deep(Value& target, const Value& source) {
  // A non-object on either side leaves the target unchanged, so merging into null adds nothing.
  if (!target.is_object() || !source.is_object()) return;
  Object& t = target.as_object();
  for (const Member& m : source.as_object()) {
    Value* existing = t.find(m.key);
    if (existing && existing->is_object() && m.value.is_object()) {
      merge_deep(*existing, m.value);
    } else if (existing) {
      *existing = m.value;
    } else {
      t.append_new(m.key, m.value);
    }
  }
}

void merge_deep(Value& target, Value&& source) {
  if (!target.is_object() || !source.is_object()) return;
  Object& t = target.as_object();
  for (Member& m : source.as_object()) {
    Value* existing = t.find(m.key);
    if (existing && existing->is_object() && m.value.is_object()) {
      merge_deep(*existing, std::move(m.value));
    } else if (existing) {
      *existing = std::move(m.value);
    } else {
      t.append_new(std::move(m.key), std::move(m.value));
    }
  }
}

Value merge_shallow(const Value& base, const Value& extra) {
  // A non-object base is replaced by an empty object, so the extra members still come through.
  Value out = base.is_object() ? base : Value::object();
  if (extra.is_object()) {
    Object& o = out.as_object();
    for (const Member& m : extra.as_object()) o.set(m.key, m.value);
  }
  return out;
}

}  // namespace kesvo
