// The DP code that a device's local strategy entry feeds. Shared by the
// adapter, whose entries are keyed by the same dpids, and by the override
// layer, which looks dpids up to rename the DPs behind them.
#pragma once

#include <string>

#include "json/json.h"

namespace kesvo {

// The name of the last member of the entry's config_item "statusFormat" (an
// object, or a string holding the JSON text of one) when it has members;
// otherwise the entry's "status_code" when that is a string; otherwise the
// empty string, which means the entry feeds no DP.
std::string local_strategy_code(const Value& local_strategy);

}  // namespace kesvo
