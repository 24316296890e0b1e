// The dpid-to-code table that DP renames of an override block look dpids up
// in: every dpid the device is known to feed, by its text.
#pragma once

#include "json/json.h"

namespace kesvo {

// A copy of `dpmap` (dpid text -> DP code; nothing when it is not an
// object), to which every entry of device["local_strategy"] that feeds a DP
// code adds or replaces (in place) its dpid -> code. So a DP known only
// through its local strategy can be renamed too.
Object id_code_table(const Value& device, const Value& dpmap);

}  // namespace kesvo
