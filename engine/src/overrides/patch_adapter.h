// The DP-level part of an override block applied to a device's value
// adapter, right after the adapter is built from the resolved device.
#pragma once

#include "json/json.h"

namespace kesvo {

struct Adapter;

// Applies a checked effective block (see resolve_device) to `adapter`:
//   "dp"      a definition gives its dpid the entry [code, "default", {}]
//             (in place; kept as it is when it already feeds that code); a
//             rename changes the code of the dpid's entry, keeping its
//             strategy and configuration;
//   "remove"  drops the entries feeding a removed code, the others keeping
//             their order;
//   "remap"   copies each remap entry into the adapter's remaps and records
//             the raw bounds of Integer DPs from `device` (the resolved
//             device description).
void patch_adapter(Adapter& adapter, const Value& block, const Value& device);

}  // namespace kesvo
