/*
 * Reads the declarative converter under block["converters"]["declarative"] and adds each declared
 * property to an assembly, bound to machine 0. converter_props only lists the declared names.
 * add_converter writes descriptor entries and bindings, then returns the machine's starting state.
 */
#include "patches/converter.h"

#include <utility>

#include "assembly/binding.h"
#include "assembly/source.h"

namespace kesvo {

const Value* converter_definition(const Value& block) { return block["converters"].find("declarative"); }

std::vector<std::string> converter_props(const Value& block) {
  std::vector<std::string> names;
  const Value* definition = converter_definition(block);
  if (!definition) return names;
  if (const Value& props = (*definition)["props"]; props.is_object()) {
    names.reserve(props.as_object().size());
    for (const Member& m : props.as_object()) names.push_back(m.key.str());
  }
  return names;
}

Result<std::optional<Value>> add_converter(Assembly& assembly, const Value& block) {
  const Value* definition = converter_definition(block);
  // An empty optional means the block has no converter. This differs from an engaged empty object,
  // which is a converter without "initial_state".
  if (!definition) return std::optional<Value>();
  const Value& writes = (*definition)["write"];
  if (const Value& props = (*definition)["props"]; props.is_object()) {
    for (const Member& m : props.as_object()) {
      // "available" belongs to the driver: it tracks the device link.
      if (m.key == "available") return fail(ErrorKind::Override, "converter property taken");
      const Value& type = m.value["type"];
      const Value& rw = m.value["rw"];
      // Only a bool true counts for rw, so a truthy non-bool such as 1 does not make the property
      // writable here.
      const bool writable = (rw.is_bool() && rw.as_bool()) || (type.is_string() && type.as_string() == "trigger");
      if (writable && !writes.find(m.key)) {
        return fail(ErrorKind::Override, "writable declarative property needs write program");
      }
      // Properties are added one at a time, so a failure on a later property leaves the earlier
      // ones already written.
      assembly.descriptor.member("props").member(m.key) = m.value;
      assembly.bindings.set(m.key, Binding{MachineSource{0}, writable, DeltaSlot{}});
    }
  }
  const Value* initial = definition->find("initial_state");
  return std::optional<Value>(initial ? *initial : Value::object());
}

}  // namespace kesvo
