/*
 * Applies an override block's "props" and "device" patches to an assembled descriptor and its
 * bindings. Each props member either adds a DP-bound property through add_dp_property, which also
 * appends to the plans, or patches an existing declaration through patch_property. Device members
 * are merged after that. Groups that no property names any more are pruned last, so groups set by
 * a device patch are pruned too. Patches take effect in place as they go, so a failure leaves the
 * earlier ones applied.
 */
#include "patches/property_patches.h"

#include <string>
#include <string_view>
#include <utility>

#include "json/value_rules.h"
#include "patches/dp_property.h"

namespace kesvo {

namespace {

bool is_true(const Value* v) { return v && v->is_bool() && v->as_bool(); }
bool is_false(const Value* v) { return v && v->is_bool() && !v->as_bool(); }

bool listed(const Value& value, const Value& list) {
  if (!list.is_array()) return false;
  for (const Value& item : list.as_array()) {
    if (strict_equal(value, item)) return true;
  }
  return false;
}

void erase_member(Value& object, std::string_view key) {
  if (object.is_object()) object.as_object().erase(key);
}

// A patch of a property the descriptor already has (the form without
// "src").
Status patch_property(Assembly& assembly, const std::string& name, const Value& patch, const Value& rules) {
  Value* props = assembly.descriptor.find("props");
  Value* decl = props ? props->find(name) : nullptr;
  if (!decl) return fail(ErrorKind::Override, "props." + name + ": no such property");

  // Hiding removes both the declaration and its binding, and the patch's other members are then
  // ignored.
  if (is_true(patch.find("hide"))) {
    props->as_object().erase(name);
    assembly.bindings.erase(name);
    return {};
  }
  for (const char* member : {"label", "class", "category", "unit", "series", "role"}) {
    const Value* v = patch.find(member);
    if (!v) continue;
    if (v->is_null()) {
      erase_member(*decl, member);
      continue;
    }
    const std::string_view m(member);
    // The check reads the declaration's type, which none of these members can change. A member
    // written earlier in this loop stays written when the check fails.
    if ((m == "unit" || m == "series") && (*decl)["type"].string_or_empty() != "number") {
      return fail(ErrorKind::Override, std::string(m) + " only applies to number");
    }
    decl->member(member) = *v;
  }
  if (is_false(patch.find("rw"))) {
    const std::string_view type = (*decl)["type"].string_or_empty();
    if (type == "trigger" || type == "event") {
      return fail(ErrorKind::Override, "trigger/event cannot be made read only");
    }
    // The declaration loses its "rw" member, and the binding, if there is one, stops accepting
    // writes a few lines below.
    erase_member(*decl, "rw");
    // A role that only describes how the property is set means nothing once
    // it cannot be set.
    if (listed((*decl)["role"], rules["rw_roles"])) erase_member(*decl, "role");
    if (Binding* binding = assembly.bindings.find(name)) binding->writable = false;
  }
  return {};
}

void patch_device(Value& descriptor, const Value& patch) {
  if (!patch.is_object()) return;
  for (const Member& m : patch.as_object()) {
    // A null member removes the descriptor member; any other value replaces it whole, with no deep
    // merge.
    if (m.value.is_null()) {
      erase_member(descriptor, m.key);
    } else {
      descriptor.member(m.key) = m.value;
    }
  }
}

bool group_in_use(std::string_view group, const Value& props) {
  if (!props.is_object()) return false;
  for (const Member& p : props.as_object()) {
    const Value& g = p.value["group"];
    if (g.is_string() && g.as_string() == group) return true;
  }
  return false;
}

// Drops the groups no property names any more, each as a JSON object member
// is removed (the last member takes its place), and "groups" itself when
// none is left.
void prune_groups(Value& descriptor) {
  Value* groups = descriptor.find("groups");
  if (!groups || !groups->is_object()) return;
  const Value& props = descriptor["props"];
  std::vector<std::string> unused;
  for (const Member& g : groups->as_object()) {
    // Names are copied out first, so erasing does not disturb the loop over the same object.
    if (!group_in_use(g.key, props)) unused.push_back(g.key.str());
  }
  for (const std::string& g : unused) groups->as_object().erase(g);
  if (groups->as_object().empty()) descriptor.as_object().erase("groups");
}

}  // namespace

Status apply_property_patches(Assembly& assembly, std::vector<Plan>& plans, const Value& block, const Value& device,
                              const Value& rules) {
  if (const Value& props = block["props"]; props.is_object()) {
    for (const Member& m : props.as_object()) {
      // "available" is the driver's own: it follows the device link.
      if (m.key == "available") return fail(ErrorKind::Override, "props.available cannot be overridden");
      if (m.value.find("src")) {
        KESVO_CHECK(add_dp_property(assembly, plans, m.key.str(), m.value, device));
      } else {
        KESVO_CHECK(patch_property(assembly, m.key.str(), m.value, rules));
      }
    }
  }
  // The device patch runs only after every props patch has succeeded.
  patch_device(assembly.descriptor, block["device"]);
  prune_groups(assembly.descriptor);
  return {};
}

}  // namespace kesvo
