/*
 * Stores validated rule packs under their rules_id behind one lock, and picks the pack a request
 * runs against: its inline rules or a registry entry. install looks for the id under the lock,
 * validates and fingerprints the document with the lock released, then looks again before
 * inserting. Concurrent installs of one id therefore settle on the first entry inserted. A later
 * install with equal content reports true; one with different content reports a conflict.
 */
#include "api/rule_registry.h"

namespace kesvo {

namespace {

constexpr const char* kConflict = "rule id already registered with different content";

// Rejects non-strings and the empty string, so no entry is ever stored under the empty id; lookup
// relies on that when a request's rules_id is not a string.
Result<std::string_view> check_rules_id(const Value& rules_id) {
  if (!rules_id.is_string() || rules_id.as_string().empty())
    return fail(ErrorKind::Request, "rules_id must be a nonempty string");
  return std::string_view(rules_id.as_string());
}

}  // namespace

Result<Value> RuleRegistry::install(const Value& rules_id, SharedValue document) {
  const std::string_view id = KESVO_TRY(check_rules_id(rules_id));
  {
    LockGuard guard(lock_);
    auto it = entries_.find(id);
    if (it != entries_.end()) {
      // Same content under the same id is a no-op; the document is not
      // validated again.
      if (rule_pack_fingerprint(document) == it->second->fingerprint) return Value(true);
      return fail(ErrorKind::Rules, kConflict);
    }
  }
  // Validation runs with the lock released, so another thread may insert the same id in the
  // meantime; the second lookup below catches that.
  std::string fingerprint = KESVO_TRY(load_rule_pack(document));
  Shared<const RulePack> entry = make_rule_pack(std::move(document), std::move(fingerprint));
  LockGuard guard(lock_);
  auto it = entries_.find(id);
  if (it != entries_.end()) {
    // Another thread installed this id while we validated.
    if (it->second->fingerprint == entry->fingerprint) return Value(true);
    return fail(ErrorKind::Rules, kConflict);
  }
  entries_.emplace(std::string(id), std::move(entry));
  return Value(true);
}

Result<Value> RuleRegistry::remove(const Value& rules_id) {
  const std::string_view id = KESVO_TRY(check_rules_id(rules_id));
  // Declared before the guard so it is destroyed after the guard unlocks: the last reference to a
  // large pack is then dropped outside the lock.
  Shared<const RulePack> removed;  // released after the lock
  LockGuard guard(lock_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return Value(false);
  removed = std::move(it->second);
  entries_.erase(it);
  return Value(true);
}

Shared<const RulePack> RuleRegistry::lookup(std::string_view rules_id) {
  LockGuard guard(lock_);
  if (entries_.empty()) return Shared<const RulePack>();
  auto it = entries_.find(rules_id);
  if (it == entries_.end()) return Shared<const RulePack>();
  return it->second;
}

Result<RulePackRef> resolve_rule_pack(RuleRegistry& registry, const Value& request) {
  // A "rules" member that is null falls through to the registry, just as an absent one does.
  const Value* inline_rules = request.find("rules");
  if (inline_rules && !inline_rules->is_null()) {
    // Its fingerprint is taken only by the operations that use it.
    KESVO_CHECK(check_rule_pack(*inline_rules));
    return RulePackRef::borrowed(*inline_rules);
  }
  Shared<const RulePack> entry = registry.lookup(request["rules_id"].string_or_empty());
  if (!entry) return fail(ErrorKind::Rules, "rules are required or rules_id is not registered");
  return RulePackRef::shared(std::move(entry));
}

}  // namespace kesvo
