/*
 * Builds a Driver in one pass. It checks the device and dpmap, resolves quirks and overrides,
 * creates and patches the value adapter, and classifies the device into plans. It then assembles
 * the descriptor and bindings and builds the covers, motions and switches before moving everything
 * into a shared DriverCore. The driver's changing state is filled alongside, and a copy of it is
 * kept in the core as the fresh state. When a cover's position source changes the device,
 * classification and assembly run again on the changed device.
 */
#include "driver/build.h"

#include <optional>
#include <string>
#include <vector>

#include "access/plan_state.h"
#include "access/read_binding.h"
#include "adapter/adapter.h"
#include "assembly/assemble.h"
#include "assembly/source.h"
#include "cover/cover_build.h"
#include "cover/inversions.h"
#include "cover/motion_build.h"
#include "cover/position_source.h"
#include "cover/switches.h"
#include "entity/classify.h"
#include "json/value_rules.h"
#include "overrides/patch_adapter.h"
#include "overrides/resolve_device.h"
#include "patches/converter.h"
#include "patches/property_patches.h"

namespace kesvo {

namespace {

// Each of these tables may be absent or null, but if present it must be an object.
constexpr const char* kDeviceTables[] = {"function", "status_range", "status", "local_strategy"};

Status check_device(const Value& device) {
  if (!device["id"].is_string()) return fail(ErrorKind::Device, "device needs id");
  for (const char* key : kDeviceTables) {
    const Value& table = device[key];
    if (!table.is_null() && !table.is_object()) {
      return fail(ErrorKind::Device, std::string("device ") + key + " must be an object keyed by DP code or ID");
    }
  }
  return {};
}

Status check_dpmap(const Value& dpmap) {
  bool valid = dpmap.is_object();
  // An empty object passes. Any member whose value is not a nonempty string fails the whole map.
  if (valid) {
    for (const Member& m : dpmap.as_object()) valid = valid && m.value.is_string() && !m.value.as_string().empty();
  }
  if (!valid) return fail(ErrorKind::Request, "dpmap must be an object of nonempty codes");
  return {};
}

// Every group the block's "cover" names (a member holding an object: the
// block check lets nothing else be an object there) must be a cover's.
Status check_cover_groups(const Value& block, const std::vector<Cover>& covers) {
  const Value& cover = block["cover"];
  if (!cover.is_object()) return {};
  for (const Member& m : cover.as_object()) {
    if (!m.value.is_object()) continue;
    bool found = false;
    // A cover without a group never matches a named group.
    for (const Cover& c : covers) found = found || (c.group && *c.group == m.key);
    if (!found) {
      return fail(ErrorKind::Override, "cover." + m.key + ": the device has no cover in a group of that name");
    }
  }
  return {};
}

struct Entities {
  std::vector<Plan> plans;
  Assembly assembly;
  std::vector<Cover> covers;
};

Result<Entities> classify_and_assemble(const Value& device, std::vector<Plan> plans, const Value& info,
                                       const Value& block, const DriverOptions& options, const Value& rules) {
  Entities e;
  // The plans move into the result first, so assembly and covers are built from the same vector
  // that is returned with them.
  e.plans = std::move(plans);
  // Assembly failures are re-tagged as Invalid errors.
  e.assembly = KESVO_TRY(with_kind(ErrorKind::Invalid, assemble(device, e.plans, info, options.allow_hazardous, rules)));
  e.covers = build_covers(e.assembly.covers, e.plans, block, rules, options.device_settings);
  return e;
}

// The motion properties: declared as the rule pack's "motion_property"
// (with the cover's group) and bound to their motion.
void bind_motions(Assembly& assembly, const std::vector<Motion>& motions, const Value& rules) {
  Value& props = assembly.descriptor.member("props");
  for (const Motion& m : motions) {
    // Each motion starts from its own copy of the rule pack's declaration, so setting the group on
    // one leaves the others unchanged.
    Value declaration = rules["motion_property"];
    if (m.desc.group) declaration.member("group") = Value(*m.desc.group);
    props.as_object().set(m.desc.prop, std::move(declaration));
    // The property and its binding share the motion's property name, and the binding reads from
    // the motion itself.
    assembly.bindings.set(m.desc.prop, Binding{MotionSource{m.desc}, false, {}});
  }
}

bool has_delta_binding(const Assembly& assembly, const std::vector<Plan>& plans) {
  for (const NamedBinding& b : assembly.bindings) {
    const std::optional<uint64_t> plan = source_plan(b.binding.source);
    // Only bindings whose source is a plan are checked, and a plan index outside the plans is
    // skipped.
    if (plan && *plan < plans.size() && plans[*plan].slot_kind == SlotKind::Delta) return true;
  }
  return false;
}

void add_delta_switch(Assembly& assembly, Switches& switches) {
  constexpr const char* kName = "delta_accept_passive";
  Value& props = assembly.descriptor.member("props");
  // A property already named this is left as it is, and then no switch is added either.
  if (props.find(kName)) return;
  Object declaration;
  declaration.reserve(4);
  declaration.append_new("type", Value("binary"));
  declaration.append_new("rw", Value(true));
  declaration.append_new("category", Value("config"));
  declaration.append_new("label", Value("Count passive reports"));
  props.as_object().set(kName, Value(std::move(declaration)));
  switches.set(kName, Setting::accept_passive());
}

// [the host's block for the product, the host's block for the device].
Value own_blocks(const Value& device, const Value& overrides) {
  auto own = [&](const Value& key) -> Value {
    // A non-string key, or one absent from the overrides, leaves null in its slot, so the array
    // always holds two values.
    if (!key.is_string()) return Value();
    const Value* block = overrides.find(key.as_string());
    return block ? *block : Value();
  };
  Array blocks;
  blocks.reserve(2);
  blocks.push_back(own(device["product_id"]));
  blocks.push_back(own(device["id"]));
  return Value(std::move(blocks));
}

}  // namespace

Result<Driver> build_driver(const Value& host_device, const DriverOptions& options, const Value& rules) {
  // Both checks run before resolve_device, so their errors come before any quirk or override
  // error.
  KESVO_CHECK(check_device(host_device));
  KESVO_CHECK(check_dpmap(options.dpmap));
  ResolvedDevice resolved =
      KESVO_TRY(resolve_device(host_device, options.use_quirks, options.dpmap, options.overrides, rules));
  Value device = std::move(resolved.device);
  const Value& block = resolved.block;

  // The adapter is made from the resolved device and dpmap, and then the override block patches
  // it.
  Adapter adapter = adapter_create(device, resolved.dpmap, rules);
  patch_adapter(adapter, block, device);
  const Value env = driver_env(options, rules);

  const Value& auto_member = block["auto"];
  // Classification runs unless the block's "auto" is exactly false; a missing or non-boolean
  // "auto" keeps it on.
  const bool automatic = !(auto_member.is_bool() && !auto_member.as_bool());
  // The classification and the "unused" plans share one budget.
  std::vector<Plan> plans;
  PlanBudget budget;
  // Without automatic classification the plans stay empty and no unused plans are made.
  if (automatic) plans = KESVO_TRY(classify(rules, device, env, nullptr, &budget));
  const Value* expose = block.find("expose_unused");
  // When the block has "expose_unused", its truthiness decides instead of the option.
  if (automatic && (expose ? truthy(*expose) : options.expose_unused)) {
    KESVO_CHECK(plan_unused(rules, device, adapter.entries, plans, {}, &budget));
  }
  Entities e = KESVO_TRY(classify_and_assemble(device, std::move(plans), resolved.info, block, options, rules));

  // A cover that takes its position from its target loses its position DP:
  // the device is classified and assembled again without it, and the covers
  // keep offering the choice.
  if (std::optional<Value> adjusted = patch_position_source(e.covers, device)) {
    device = std::move(*adjusted);
    // This second pass only classifies, without the budget, and plan_unused is not run on it.
    std::vector<Plan> again = KESVO_TRY(classify(rules, device, env, nullptr));
    Entities rebuilt = KESVO_TRY(classify_and_assemble(device, std::move(again), resolved.info, block, options, rules));
    // The rebuilt covers take over the position choice of the first ones before those are dropped.
    keep_position_choice(rebuilt.covers, e.covers);
    e = std::move(rebuilt);
  }
  // Inversions are applied to the adapter against the final device, after any rebuild.
  for (const Cover& cover : e.covers) apply_cover_inversions(adapter, cover, device, rules);
  KESVO_CHECK(check_cover_groups(block, e.covers));

  Array machines;
  // add_converter may produce an initial machine, and it is the only one placed in machines.
  if (std::optional<Value> initial = KESVO_TRY(add_converter(e.assembly, block))) machines.push_back(std::move(*initial));
  const std::vector<std::string> converter = converter_props(block);
  // converter_names is null unless the block defines a converter; it is passed on to both the
  // motions and the cover switches.
  const std::vector<std::string>* converter_names = converter_definition(block) ? &converter : nullptr;

  std::vector<Motion> motions = build_motions(e.covers, converter_names, rules);
  bind_motions(e.assembly, motions, rules);

  std::optional<bool> accept_passive;
  // accept_passive stays unset when no binding is a delta. With one, it is true only when the
  // block's delta.accept_passive is the boolean true.
  if (has_delta_binding(e.assembly, e.plans)) {
    const Value& initial = block["delta"]["accept_passive"];
    accept_passive = initial.is_bool() && initial.as_bool();
  }

  Switches switches;
  // Without device_settings no switches are built at all, the delta switch included.
  if (options.device_settings) {
    build_cover_switches(e.covers, e.assembly.descriptor, switches, converter_names, rules);
    if (accept_passive) add_delta_switch(e.assembly, switches);
  }
  KESVO_CHECK(apply_property_patches(e.assembly, e.plans, block, device, rules));

  Driver driver;
  // Only delta properties count running totals; the others keep theirs as
  // built, in the core.
  if (accept_passive) driver.state.slots.resize(e.assembly.bindings.size());
  driver.state.settings.reserve(e.covers.size());
  for (const Cover& cover : e.covers) driver.state.settings.push_back(cover.settings);
  std::vector<MotionDesc> descs;
  descs.reserve(motions.size());
  driver.state.motions.reserve(motions.size());
  for (Motion& m : motions) {
    descs.push_back(std::move(m.desc));
    // Each motion is split: its desc was moved out above for the core, and its MotionTrack part
    // moves into the state.
    driver.state.motions.push_back(std::move(static_cast<MotionTrack&>(m)));
  }
  driver.state.accept_passive = accept_passive;
  driver.state.machines = std::move(machines);

  auto core = make_shared<DriverCore>();
  core->device = std::move(device);
  core->block = std::move(resolved.block);
  core->plans = std::move(e.plans);
  // role_descriptions reads core->plans, so the plans must be moved in first.
  core->roles = role_descriptions(core->plans);
  core->adapter = std::move(adapter);
  core->switches = std::move(switches);
  // own_blocks looks up the product_id and id of host_device as the host passed it, not the
  // resolved device, in the raw overrides.
  core->own_blocks = own_blocks(host_device, options.overrides);
  core->assembly = std::move(e.assembly);
  core->covers = std::move(e.covers);
  core->motions = std::move(descs);
  core->readable.reserve(core->assembly.bindings.size());
  // readable holds one entry per binding, in the same order as the bindings.
  for (const NamedBinding& b : core->assembly.bindings) {
    core->readable.push_back(binding_readable(b.binding, core->plans, rules));
  }
  // fresh copies the state last, after every state member above has been set.
  core->fresh = driver.state;
  driver.core = std::move(core);
  return driver;
}

}  // namespace kesvo
