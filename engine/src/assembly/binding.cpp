#include "assembly/binding.h"

#include "json/record_reader.h"

namespace kesvo {

Value binding_to_json(const Binding& b) {
  Object o;
  o.reserve(4);
  o.append_new("source", source_to_json(b.source));
  o.append_new("writable", Value(b.writable));
  o.append_new("total", Value(b.slot.total));
  o.append_new("last_ts", b.slot.last_ts);
  return Value(std::move(o));
}

Result<Binding, std::string> binding_from_json(const Value& json) {
  RecordReader r(json, "a binding object");
  if (!r.ok()) return fail_msg(r.error());
  Binding b;
  const Value* source = KESVO_TRY(r.required("source"));
  b.source = KESVO_TRY(in_member("source", source_from_json(*source)));
  b.writable = KESVO_TRY(r.boolean("writable"));
  b.slot.total = KESVO_TRY(r.number("total"));
  b.slot.last_ts = *KESVO_TRY(r.required("last_ts"));
  return b;
}

}  // namespace kesvo
