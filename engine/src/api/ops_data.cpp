// Device-data operations: merging, quirks and device information.
#include <utility>

#include "api/ops.h"
#include "api/request.h"
#include "data/device_info.h"
#include "data/merge.h"
#include "data/quirk.h"

namespace kesvo {

namespace {

// The quirk of a rule-bound request: the request's own "quirk" when present
// and not null, otherwise the rule pack's quirk for the device's product id
// (a device without a string product id looks up the empty key); null when
// there is none.
const Value& select_quirk(const Value& request, const Value& rules, const Value& device) {
  if (req_has(request, "quirk")) return request["quirk"];
  return rules["quirks"][device["product_id"].string_or_empty()];
}

}  // namespace

Result<Value> op_merge(OpCall& call) {
  // The mappings are taken over from the request, not copied. While the
  // result is empty, a mapping becomes the result as it is (merging it into
  // an empty object gives the same members in the same order).
  Value result = Value::object();
  Value* mappings = call.request.find("mappings");
  if (mappings && mappings->is_array()) {
    for (Value& mapping : mappings->as_array()) {
      if (!mapping.is_object()) continue;
      if (result.as_object().empty()) {
        result = std::move(mapping);
      } else {
        merge_deep(result, std::move(mapping));
      }
    }
  }
  return result;
}

Result<Value> op_status_quirk(OpCall& call) {
  Value* own = call.request.find("status");
  Value status = own ? std::move(*own) : Value();
  apply_status_quirk(status, call.request["quirk"]);
  return status;
}

Result<Value> op_quirk_schema(OpCall& call) {
  Value* source = call.request.find("device");
  if (!source || !source->is_object()) return fail(ErrorKind::Request, "device must be an object");
  const Value& quirk = select_quirk(call.request, call.rules->document(), *source);
  // Taken over from the request; the quirk is another member or the pack's.
  Value device = std::move(*source);
  normalize_device(device);
  // The device's own dpmap is edited in place; one that is not an object
  // counts as empty.
  Value dpmap;
  if (Value* own = device.find("dpmap"); own && own->is_object()) dpmap = std::move(*own);
  if (!dpmap.is_object()) dpmap = Value::object();
  KESVO_CHECK(apply_quirk(device, dpmap, quirk));
  device.as_object().set("dpmap", std::move(dpmap));
  return device;
}

Result<Value> op_device_info(OpCall& call) {
  const Value& device = call.request["device"];
  const Value& rules = call.rules->document();
  return device_info(device, select_quirk(call.request, rules, device), rules);
}

}  // namespace kesvo
