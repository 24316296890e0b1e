// A loaded rule pack: the validated document, its fingerprint (the SHA-256
// of its compact JSON text) and the plans of its expressions. Immutable
// once built and shared by reference between the registry, running
// operations and live drivers.
#pragma once

#include <string>

#include "core/platform.h"
#include "core/result.h"
#include "expr/expr_plan.h"
#include "json/json.h"
#include "json/shared_value.h"

namespace kesvo {

struct RulePack {
  // Owned, or a view of the request it was installed from together with
  // that request's storage (installed without a copy).
  SharedValue document;
  std::string fingerprint;
  // Every operation of `document` decoded once (null: none); evaluations
  // take it through an ExprPlanScope while the pack is held.
  Shared<const ExprPlans> plans;
};

// A pack of `document` and its fingerprint, with the plans of its
// expressions made from the document where the pack holds it.
Shared<const RulePack> make_rule_pack(SharedValue document, std::string fingerprint);

// The fingerprint of a document: SHA-256 of its compact JSON text, as 64
// lower-case hex characters.
std::string rule_pack_fingerprint(const Value& document);

// Loads a document as a rule pack: version check, validation, fingerprint.
// Every failure is a Rules error.
Result<std::string> load_rule_pack(const Value& document);
// The same checks without the fingerprint.
Status check_rule_pack(const Value& document);

}  // namespace kesvo
