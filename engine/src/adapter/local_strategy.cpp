/*
 * Derives the DP code an entry feeds: the last statusFormat member name when statusFormat is a
 * non-empty object or JSON text of one, else the entry's status_code text.
 */
#include "adapter/local_strategy.h"

#include "adapter/strategy_support.h"

namespace kesvo {

std::string local_strategy_code(const Value& local_strategy) {
  const EmbeddedJson format(local_strategy["config_item"]["statusFormat"]);
  if (format->is_object() && !format->as_object().empty()) {
    const Object& o = format->as_object();
    return o.member_at(o.size() - 1).key.str();
  }
  return std::string(local_strategy["status_code"].string_or_empty());
}

}  // namespace kesvo
