// Rule-pack operations: layering, installation and removal.
#include "api/engine.h"
#include "api/ops.h"
#include "json/document.h"
#include "rules/layering.h"

namespace kesvo {

Result<Value> op_merge_rules(OpCall& call) { return merge_rules(call.request); }

Result<Value> op_install_rules(OpCall& call) {
  // The pack stays where the request was read, and the registry shares that
  // storage: a large pack is not held twice. A request that was not read
  // into a document gives a copy.
  const Value& rules = call.request["rules"];
  RuleRegistry& registry = call.engine.rules();
  if (!call.document || !rules.is_held()) return registry.install(call.request["rules_id"], rules, {});
  return registry.install(call.request["rules_id"], Value::view_of(rules), call.document->share());
}

Result<Value> op_remove_rules(OpCall& call) { return call.engine.rules().remove(call.request["rules_id"]); }

}  // namespace kesvo
