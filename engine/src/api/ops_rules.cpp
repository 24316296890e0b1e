// Rule-pack operations: layering, installation and removal.
#include "api/engine.h"
#include "api/ops.h"
#include "rules/layering.h"

namespace kesvo {

Result<Value> op_merge_rules(OpCall& call) { return merge_rules(call.request); }

Result<Value> op_install_rules(OpCall& call) {
  // The pack stays where the request was read, and the registry shares that
  // storage: a large pack is not held twice.
  return call.engine.rules().install(call.request["rules_id"], call.keep(call.request["rules"]));
}

Result<Value> op_remove_rules(OpCall& call) { return call.engine.rules().remove(call.request["rules_id"]); }

}  // namespace kesvo
