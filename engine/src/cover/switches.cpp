/*
 * Declares one config property per cover and per setting named in the rule pack's
 * "cover_switches", records the matching Setting in Switches and adds the property name to the
 * cover. The declaration's type follows the key: a select for "state_source", a number for
 * "settle", a binary otherwise. Covers are walked by index, and that index becomes the switch's
 * cover number.
 */
#include "cover/switches.h"

#include <algorithm>
#include <string_view>

#include "cover/cover_build.h"
#include "cover/cover_settings.h"
#include "cover/motion_build.h"

namespace kesvo {

namespace {

Value state_source_options(const Cover& c) {
  Array options;
  // "control" is offered only when the cover has an instruction DP, because that mode takes the
  // motion from it.
  if (c.ins) options.emplace_back("control");
  options.emplace_back("inferred");
  options.emplace_back("none");
  return Value(std::move(options));
}

// A settle switch is a number: a boolean switch could never carry the
// delay its setting holds.
Value declaration(const Cover& c, std::string_view key, const Value& label) {
  const bool select = key == "state_source";
  const bool number = key == "settle";
  Object d;
  d.reserve(5);
  d.append_new("type", Value(select ? "select" : number ? "number" : "binary"));
  d.append_new("category", Value("config"));
  d.append_new("label", label);
  if (!c.hazardous) d.append_new("rw", Value(true));
  if (select) d.append_new("options", state_source_options(c));
  if (number) d.append_new("min", Value(0));
  return Value(std::move(d));
}

// A null list means there is no converter, so no property counts as owned by one.
bool has_prop(const std::vector<std::string>* props, const std::string& name) {
  return props && std::find(props->begin(), props->end(), name) != props->end();
}

}  // namespace

void build_cover_switches(std::vector<Cover>& covers, Value& descriptor, Switches& switches,
                          const std::vector<std::string>* converter_props, const Value& rules) {
  Value* props = descriptor.find("props");
  const Value& declared = rules["cover_switches"];
  // Without a props object or a declared object there is nothing to add to, so no switch is made
  // at all.
  if (!props || !props->is_object() || !declared.is_object()) return;
  for (size_t i = 0; i < covers.size(); ++i) {
    Cover& c = covers[i];
    const std::string motion = motion_property(c);
    for (const Member& m : declared.as_object()) {
      const std::string key = m.key.str();
      // A switch for a member the settings lack would control nothing.
      if (!is_cover_setting_name(key) || !setting_applicable(c, key)) continue;
      // The converter owns the motion property, so motion settings mean nothing.
      if ((key == "state_source" || key == "invert_reported_motion") && has_prop(converter_props, motion)) continue;
      std::string name = c.prefix + "cover_" + key;
      // An existing property of the same name wins: the switch is then neither recorded nor added
      // to the cover.
      if (props->as_object().contains(name)) continue;
      props->as_object().append_new(name, declaration(c, key, m.value));
      switches.set(name, Setting::of_cover(i, key));
      c.switches.push_back(std::move(name));
    }
  }
}

}  // namespace kesvo
