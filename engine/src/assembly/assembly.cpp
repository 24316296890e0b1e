#include "assembly/assembly.h"

#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

namespace {

Result<BindingMap, std::string> read_bindings(const Object& json) {
  BindingMap bindings;
  bindings.reserve(json.size());
  for (const Member& m : json) {
    Binding b = KESVO_TRY(in_member(json_quoted(m.key), binding_from_json(m.value)));
    // Member names of a JSON object are unique.
    bindings.append_new(m.key.str(), std::move(b));
  }
  return bindings;
}

Result<std::vector<std::string>, std::string> read_unsupported(const Array& json) {
  std::vector<std::string> out;
  out.reserve(json.size());
  for (const Value& item : json) {
    if (!item.is_string()) {
      return fail_msg("unsupported: expected an array of strings, found an item that is " +
                      std::string(json_type_phrase(item)));
    }
    out.emplace_back(item.as_string());
  }
  return out;
}

Result<std::vector<CoverSlot>, std::string> read_covers(const Array& json) {
  std::vector<CoverSlot> out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size(); ++i) {
    CoverSlot slot = KESVO_TRY(in_member(std::to_string(i), cover_slot_from_json(json[i])));
    out.push_back(std::move(slot));
  }
  return out;
}

}  // namespace

Value cover_slot_to_json(const CoverSlot& slot) {
  Array a;
  a.reserve(4);
  a.emplace_back(slot.plan);
  a.emplace_back(slot.prefix);
  a.push_back(slot.group ? Value(*slot.group) : Value());
  a.emplace_back(slot.hazardous);
  return Value(std::move(a));
}

Result<CoverSlot, std::string> cover_slot_from_json(const Value& json) {
  if (!json.is_array() || json.as_array().size() != 4) {
    if (json.is_array()) {
      return fail_msg("a cover slot must hold exactly four values [plan, prefix, group, hazardous], found " +
                      std::to_string(json.as_array().size()));
    }
    return fail_msg(std::string("expected a cover slot [plan, prefix, group, hazardous], found ") +
                    std::string(json_type_phrase(json)));
  }
  const Array& a = json.as_array();
  CoverSlot slot;
  if (!a[0].is_uint()) return fail_msg(expected_message("plan", "a non-negative integer", a[0]));
  slot.plan = a[0].as_uint();
  if (!a[1].is_string()) return fail_msg(expected_message("prefix", "a string", a[1]));
  slot.prefix = a[1].as_string();
  if (!a[2].is_null() && !a[2].is_string()) return fail_msg(expected_message("group", "a string or null", a[2]));
  if (a[2].is_string()) slot.group = a[2].as_string();
  if (!a[3].is_bool()) return fail_msg(expected_message("hazardous", "a boolean", a[3]));
  slot.hazardous = a[3].as_bool();
  return slot;
}

Value assembly_to_json(const Assembly& assembly) {
  Object bindings;
  bindings.reserve(assembly.bindings.size());
  for (const NamedBinding& b : assembly.bindings) bindings.append_new(b.name, binding_to_json(b.binding));
  Array unsupported;
  unsupported.reserve(assembly.unsupported.size());
  for (const std::string& s : assembly.unsupported) unsupported.emplace_back(s);
  Array covers;
  covers.reserve(assembly.covers.size());
  for (const CoverSlot& slot : assembly.covers) covers.push_back(cover_slot_to_json(slot));

  Object o;
  o.reserve(4);
  o.append_new("descriptor", assembly.descriptor);
  o.append_new("bindings", Value(std::move(bindings)));
  o.append_new("unsupported", Value(std::move(unsupported)));
  o.append_new("covers", Value(std::move(covers)));
  return Value(std::move(o));
}

Result<Assembly, std::string> assembly_from_json(const Value& json) {
  RecordReader r(json, "an assembly object");
  if (!r.ok()) return fail_msg(r.error());
  Assembly a;
  a.descriptor = *KESVO_TRY(r.required("descriptor"));
  const Object* bindings = KESVO_TRY(r.object("bindings"));
  a.bindings = KESVO_TRY(in_member("bindings", read_bindings(*bindings)));
  const Array* unsupported = KESVO_TRY(r.array("unsupported"));
  a.unsupported = KESVO_TRY(read_unsupported(*unsupported));
  const Array* covers = KESVO_TRY(r.array("covers"));
  a.covers = KESVO_TRY(in_member("covers", read_covers(*covers)));
  return a;
}

}  // namespace kesvo
