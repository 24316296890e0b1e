// Device-data operations: merging, quirks and device information.
#include <utility>

#include "api/ops.h"
#include "api/request.h"
#include "json/value_view.h"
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

Result<SharedValue> op_merge(OpCall& call) {
  // Merging a mapping into an empty object gives the same members in the
  // same order, so a single mapping is the answer as it is: a view of the
  // request, not a copy. A second mapping makes the result a value of its
  // own.
  const Value& mappings = call.request["mappings"];
  if (!mappings.is_array()) return SharedValue(Value::object());
  const Value* first = nullptr;
  Value result;
  for (const Value& mapping : mappings.as_array()) {
    if (!mapping.is_object() || mapping.as_object().empty()) continue;
    if (!first) {
      first = &mapping;
      continue;
    }
    if (result.is_null()) result = *first;
    merge_deep(result, mapping);
  }
  if (!result.is_null()) return SharedValue(std::move(result));
  return first ? call.answer_part(*first) : SharedValue(Value::object());
}

Result<SharedValue> op_status_quirk(OpCall& call) {
  // The status is viewed: the quirk makes it its own if it changes it.
  Value status = Value::view_of(call.request["status"]).make_own(0);
  apply_status_quirk(status, call.request["quirk"]);
  return call.answer(std::move(status));
}

Result<SharedValue> op_quirk_schema(OpCall& call) {
  const Value* source = call.request.find("device");
  if (!source || !source->is_object()) return fail(ErrorKind::Request, "device must be an object");
  const Value& quirk = select_quirk(call.request, call.rules->document(), *source);
  // The device is viewed: the quirk makes its own only the levels it
  // changes.
  Value device = Value::view_of(*source).make_own(0);
  normalize_device(device);
  // The device's own dpmap is edited in place; one that is not an object
  // counts as empty.
  Value dpmap;
  if (Value* own = device.find("dpmap"); own && own->is_object()) dpmap = std::move(*own);
  if (!dpmap.is_object()) dpmap = Value::object();
  KESVO_CHECK(apply_quirk(device, dpmap, quirk));
  device.as_object().set("dpmap", std::move(dpmap));
  return call.answer(std::move(device));
}

Result<Value> op_device_info(OpCall& call) {
  const Value& device = call.request["device"];
  const Value& rules = call.rules->document();
  return device_info(device, select_quirk(call.request, rules, device), rules);
}

}  // namespace kesvo
