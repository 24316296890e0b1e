// What a rule-bound operation runs against: either a document borrowed from
// the request (validated for this call, fingerprinted when first asked: most
// operations never ask, and the fingerprint costs a write and a digest of
// the whole pack) or a shared entry of the registry. Either way the
// operation sees a document and its fingerprint.
#pragma once

#include <string>

#include "core/platform.h"
#include "rules/rule_pack.h"

namespace kesvo {

class RulePackRef {
 public:
  // Borrows `document` (owned by the request) for the duration of the call.
  static RulePackRef borrowed(const Value& document) {
    RulePackRef r;
    r.document_ = &document;
    return r;
  }
  static RulePackRef shared(Shared<const RulePack> entry) {
    RulePackRef r;
    r.document_ = &entry->document.get();
    r.fingerprint_ = entry->fingerprint;
    r.fingerprinted_ = true;
    r.entry_ = std::move(entry);
    return r;
  }

  const Value& document() const { return *document_; }
  const std::string& fingerprint() const {
    if (!fingerprinted_) {
      fingerprint_ = rule_pack_fingerprint(*document_);
      fingerprinted_ = true;
    }
    return fingerprint_;
  }
  bool is_borrowed() const { return entry_ == nullptr; }
  // The shared entry, or null for a borrowed document.
  const Shared<const RulePack>& entry() const { return entry_; }

 private:
  const Value* document_ = nullptr;
  mutable std::string fingerprint_;
  mutable bool fingerprinted_ = false;
  Shared<const RulePack> entry_;
};

}  // namespace kesvo
