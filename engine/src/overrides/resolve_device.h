// Resolution of a device for a driver build: the device description after
// normalisation, the product's quirk and the device's override block, with
// the block itself and the dpid-to-code map the adapter is built from.
//
//   ResolvedDevice r = KESVO_TRY(resolve_device(device, options.use_quirks,
//                                               options.dpmap, options.overrides, rules));
//   Adapter a = adapter_create(r.device, r.dpmap, rules);
//   patch_adapter(a, r.block, r.device);
//
// The effective block of a device is the block under its product id and
// then the block under its device id (`merge_deep`, so the device block
// wins), each taken from the rule pack's override map refined member by
// member by the host's. The block is applied in this order: "category",
// "dp" (definitions and renames), "remap" aliases, "remove".
#pragma once

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

struct ResolvedDevice {
  Value device;  // the adjusted device description
  Value block;   // the effective override block (an object)
  Value dpmap;   // dpid text -> DP code: the quirk's, the host's, then the block's
  Value info;    // {"manufacturer", "model", "model_id"}
};

// `device` is the host's device description (copied, never changed);
// `use_quirks` applies rules["quirks"][product id]; `dpmap` is the host's
// extra dpid-to-code map (an object; anything else adds nothing);
// `overrides` is the host's override map (null reads as the empty map);
// `rules` is the rule-pack document.
//
// Failures: every problem of the host map or the blocks is an Override
// error with the plain message of the checks ("abc: override block must be
// object", "dp: must be object", ...) or "dp.{dpid}: no dp {dpid} to
// rename" for a rename of a dpid the device is not known to feed. A quirk
// that cannot be applied fails as the quirk step does.
Result<ResolvedDevice> resolve_device(const Value& device, bool use_quirks, const Value& dpmap,
                                      const Value& overrides, const Value& rules);

}  // namespace kesvo
