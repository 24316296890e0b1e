/*
 * Converts assemblies, binding maps and cover slots to and from JSON through field tables. Each
 * table entry pairs a member name with a writer and a reader, so output members follow table
 * order. Writing goes through AssemblyOut, so a driver's running delta slots can stand in for the
 * bindings' own. Reading fills a fresh Assembly field by field.
 */
#include "assembly/assembly.h"

#include "json/json_messages.h"
#include "json/record_fields.h"

namespace kesvo {

namespace {

// What an assembly is written from: the assembly, and the delta slots
// written for its bindings (the bindings' own where `slots` has none).
struct AssemblyOut {
  const Assembly& record;
  std::span<const DeltaSlot> slots;
};

struct BindingsCodec {
  static Value write(const BindingMap& bindings, std::span<const DeltaSlot> slots) {
    Object o;
    o.reserve(bindings.size());
    size_t i = 0;
    for (const NamedBinding& b : bindings) {
      // Slots pair with bindings by position; bindings past the end of slots keep their own delta
      // slot, and with an empty span that is every binding.
      o.append_new(b.name, i < slots.size() ? binding_to_json(b.binding, slots[i]) : binding_to_json(b.binding));
      ++i;
    }
    return Value(std::move(o));
  }
  static Result<BindingMap, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_object()) return fail_msg(expected_message(name, "an object", *v));
    const Object& json = v->as_object();
    BindingMap bindings;
    bindings.reserve(json.size());
    for (const Member& m : json) {
      // The inner in_member adds the quoted property name and the outer one adds the member name,
      // giving messages such as bindings: "power": ...
      Binding b = KESVO_TRY(in_member(name, in_member(json_quoted(m.key), binding_from_json(m.value))));
      // Member names of a JSON object are unique.
      bindings.append_new(m.key.str(), std::move(b));
    }
    return bindings;
  }
};

// The array order of the JSON form; cover_slot_from_json checks an array's length against this
// table's size.
constexpr Field<CoverSlot> kCoverSlotFields[] = {
    field<IndexCodec, &CoverSlot::plan>("plan"),
    field<TextCodec, &CoverSlot::prefix>("prefix"),
    field<OptionalTextCodec, &CoverSlot::group>("group"),
    field<FlagCodec, &CoverSlot::hazardous>("hazardous"),
};

using CoverSlotsCodec = RecordListCodec<CoverSlot, cover_slot_to_json, cover_slot_from_json>;

constexpr Field<AssemblyOut, Assembly> kAssemblyFields[] = {
    field<AnyCodec, &Assembly::descriptor, AssemblyOut>("descriptor"),
    {"bindings", [](const AssemblyOut& a) { return BindingsCodec::write(a.record.bindings, a.slots); },
     [](std::string_view name, const Value* v, Assembly& a) -> Result<void, std::string> {
       a.bindings = KESVO_TRY(BindingsCodec::read(name, v));
       return {};
     }},
    field<TextListCodec, &Assembly::unsupported, AssemblyOut>("unsupported"),
    field<CoverSlotsCodec, &Assembly::covers, AssemblyOut>("covers"),
};

}  // namespace

Value cover_slot_to_json(const CoverSlot& slot) { return write_array_fields(slot, kCoverSlotFields); }

Result<CoverSlot, std::string> cover_slot_from_json(const Value& json) {
  // A wrong-sized array and a non-array get different messages; only an array of exactly four
  // items reaches the field readers.
  if (!json.is_array() || json.as_array().size() != std::size(kCoverSlotFields)) {
    if (json.is_array()) {
      return fail_msg("a cover slot must hold exactly four values [plan, prefix, group, hazardous], found " +
                      std::to_string(json.as_array().size()));
    }
    return fail_msg(std::string("expected a cover slot [plan, prefix, group, hazardous], found ") +
                    std::string(json_type_phrase(json)));
  }
  CoverSlot slot;
  KESVO_CHECK(read_array_fields(json.as_array(), slot, kCoverSlotFields));
  return slot;
}

Value assembly_to_json(const Assembly& assembly) { return write_fields(AssemblyOut{assembly, {}}, kAssemblyFields); }

Value assembly_to_json(const Assembly& assembly, std::span<const DeltaSlot> slots) {
  return write_fields(AssemblyOut{assembly, slots}, kAssemblyFields);
}

Result<Assembly, std::string> assembly_from_json(const Value& json) {
  // Fails with the reader's message when the JSON is not accepted as an assembly object, before
  // any field is read.
  RecordReader r(json, "an assembly object");
  if (!r.ok()) return fail_msg(r.error());
  Assembly a;
  KESVO_CHECK(read_fields(json, a, kAssemblyFields));
  return a;
}

}  // namespace kesvo
