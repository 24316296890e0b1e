#include "assembly/binding.h"

#include "json/record_fields.h"

namespace kesvo {

namespace {

// What a binding is written from: the binding, and the delta slot written
// as its "total" and "last_ts" (the binding's own, or the running one a
// driver keeps apart).
struct BindingOut {
  const Binding& record;
  const DeltaSlot& slot;
};

using SourceCodec = RecordCodec<Source, source_to_json, source_from_json>;

constexpr Field<BindingOut, Binding> kBindingFields[] = {
    field<SourceCodec, &Binding::source, BindingOut>("source"),
    field<FlagCodec, &Binding::writable, BindingOut>("writable"),
    // Always a float (0.0 for a new binding); read back from any number.
    {"total", [](const BindingOut& b) { return Value(b.slot.total); },
     [](std::string_view name, const Value* v, Binding& b) -> Result<void, std::string> {
       if (!v) return fail_msg(missing_field_message(name));
       if (!v->is_number()) return fail_msg(expected_message(name, "a number", *v));
       b.slot.total = v->number_as_double();
       return {};
     }},
    {"last_ts", [](const BindingOut& b) { return b.slot.last_ts; },
     [](std::string_view name, const Value* v, Binding& b) -> Result<void, std::string> {
       b.slot.last_ts = KESVO_TRY(AnyCodec::read(name, v));
       return {};
     }},
};

}  // namespace

Value binding_to_json(const Binding& b) { return write_fields(BindingOut{b, b.slot}, kBindingFields); }

Value binding_to_json(const Binding& b, const DeltaSlot& slot) {
  return write_fields(BindingOut{b, slot}, kBindingFields);
}

Result<Binding, std::string> binding_from_json(const Value& json) {
  RecordReader r(json, "a binding object");
  if (!r.ok()) return fail_msg(r.error());
  Binding b;
  KESVO_CHECK(read_fields(json, b, kBindingFields));
  return b;
}

}  // namespace kesvo
