// Placeholders that keep the floor building until the override patches and
// the declarative converter are in: a block that uses them is refused.
#include "patches/converter.h"
#include "patches/emissions.h"
#include "patches/property_patches.h"

namespace kesvo {

const Value* converter_definition(const Value& block) { return block["converters"].find("declarative"); }

std::vector<std::string> converter_props(const Value& block) { return {}; }

Result<std::optional<Value>> add_converter(Assembly& assembly, const Value& block) {
  if (!converter_definition(block)) return std::optional<Value>();
  return fail(ErrorKind::Override, "converters are not available in this build");
}

Status apply_property_patches(Assembly& assembly, std::vector<Plan>& plans, const Value& block, const Value& device,
                              const Value& rules) {
  if (block.find("props") || block.find("device")) {
    return fail(ErrorKind::Override, "property patches are not available in this build");
  }
  return {};
}

bool fits_property(const Value& value, const Value& declaration) { return false; }

Status check_emissions(const Value& definition, MachineEffects& effects) {
  if (effects.events.empty()) return {};
  return fail(ErrorKind::Invalid, "converters are not available in this build");
}

}  // namespace kesvo
