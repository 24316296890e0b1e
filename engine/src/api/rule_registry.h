// The table of installed rule packs of an engine (api/engine.h), keyed by
// rules_id. One
// lock guards it, held only for a lookup, an insertion, a removal and the
// install-time fingerprint comparison; never while a document is validated.
// Entries are immutable and shared by reference.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "api/rule_pack_ref.h"
#include "core/platform.h"
#include "core/result.h"
#include "json/json.h"
#include "json/shared_value.h"
#include "rules/rule_pack.h"

namespace kesvo {

class RuleRegistry {
 public:
  // Installs `document` under `rules_id`: true, or an error. The document
  // is kept as it comes: a view of a request's document travels with that
  // document's storage, so a large pack is not copied.
  Result<Value> install(const Value& rules_id, SharedValue document);
  // Removes the entry: whether one was removed.
  Result<Value> remove(const Value& rules_id);
  // The entry for `rules_id`, or null when none is installed.
  Shared<const RulePack> lookup(std::string_view rules_id);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  Mutex lock_;
  std::unordered_map<std::string, Shared<const RulePack>, Hash, std::equal_to<>> entries_;
};

// The rule pack of a rule-bound request: the inline "rules" when present and
// not null (loaded for this call; "rules_id" is then not consulted),
// otherwise the entry of `registry` named by "rules_id" (anything but a
// string names the empty id, which is never registered).
Result<RulePackRef> resolve_rule_pack(RuleRegistry& registry, const Value& request);

}  // namespace kesvo
