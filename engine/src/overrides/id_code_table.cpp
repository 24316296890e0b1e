/*
 * Copies dpmap and overlays the code of each local strategy entry, keyed by that entry's member
 * name.
 */
#include "overrides/id_code_table.h"

#include <string>
#include <utility>

#include "adapter/local_strategy.h"

namespace kesvo {

Object id_code_table(const Value& device, const Value& dpmap) {
  Object table = dpmap.is_object() ? dpmap.as_object() : Object();
  const Value& local = device["local_strategy"];
  if (!local.is_object()) return table;
  for (const Member& m : local.as_object()) {
    std::string code = local_strategy_code(m.value);
    // An entry whose code comes back empty leaves any dpmap entry for that dpid untouched.
    if (!code.empty()) table.set(m.key, Value(std::move(code)));
  }
  return table;
}

}  // namespace kesvo
