/*
 * Builds what a driver hands on: the settings block the host stores, and the delta state a rebuilt
 * driver inherits. settings_block compares each cover's current settings and the accept_passive
 * flag against a baseline built from the product block, keeping what differs or what the device
 * block names. carried_state and take_over walk the bindings by index alongside state.slots, and
 * use delta_plan to keep only the bindings whose plan is a delta plan.
 */
#include "driver/settings.h"

#include <algorithm>

#include "assembly/source.h"
#include "cover/cover_build.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// The delta plan of a binding, or nullptr.
const Plan* delta_plan(const Binding& binding, const std::vector<Plan>& plans) {
  const std::optional<uint64_t> index = source_plan(binding.source);
  // A binding without a plan index, or with one past the plan list, counts as not delta.
  if (!index || *index >= plans.size()) return nullptr;
  const Plan& plan = plans[*index];
  return plan.slot_kind == SlotKind::Delta ? &plan : nullptr;
}

// The members of a cover's current settings that the host must store.
Object cover_entry(const Cover& cover, const CoverSettings& current, const Value& own_product, const Value& own_device) {
  // The baseline is the cover's defaults with the product block applied, written in the same form
  // as the current settings so that their members compare one to one.
  const Value base = write_cover_settings(settings_with_block(cover.defaults, own_product, cover.group));
  const Value& named = cover_block_settings(own_device, cover.group);
  Value written = write_cover_settings(current);
  Object entry;
  for (Member& m : written.as_object()) {
    // A member is kept when it strictly differs from the baseline, or when the device block names
    // it even though it is equal, so an entry the device block holds is written again.
    if (!strict_equal(m.value, base[m.key]) || named.find(m.key)) entry.append_new(std::move(m.key), std::move(m.value));
  }
  return entry;
}

}  // namespace

Value settings_block(const DriverCore& core, const DriverState& state) {
  // own_blocks holds the product block at 0 and the device block at 1.
  const Value& own_product = core.own_blocks.at(0);
  const Value& own_device = core.own_blocks.at(1);
  Object result;
  // Stops at the shorter of the covers and the settings.
  for (size_t i = 0; i < core.covers.size() && i < state.settings.size(); ++i) {
    const Cover& cover = core.covers[i];
    Object entry = cover_entry(cover, state.settings[i], own_product, own_device);
    if (entry.empty()) continue;
    Value& block = result["cover"];
    // "cover" is created only once a cover has a non-empty entry.
    if (!block.is_object()) block = Value::object();
    if (cover.group) {
      block.as_object().set(*cover.group, Value(std::move(entry)));
    } else {
      // Members of covers without a group go straight into "cover"; a later cover's member with
      // the same key replaces the earlier one.
      for (Member& m : entry) block.as_object().set(m.key, std::move(m.value));
    }
  }
  if (state.accept_passive) {
    const Value& product = own_product["delta"]["accept_passive"];
    // A missing or non-boolean product flag counts as false.
    const bool base = product.is_bool() && product.as_bool();
    if (*state.accept_passive != base || own_device["delta"].find("accept_passive")) {
      Object delta;
      delta.append_new("accept_passive", Value(*state.accept_passive));
      result.set("delta", Value(std::move(delta)));
    }
  }
  return Value(std::move(result));
}

CarriedState carried_state(const Driver& driver) {
  CarriedState carried;
  carried.seq = driver.state.seq;
  const BindingMap& bindings = driver.core->assembly.bindings;
  for (size_t i = 0; i < bindings.size() && i < driver.state.slots.size(); ++i) {
    const Plan* plan = delta_plan(bindings.at(i).binding, driver.core->plans);
    if (!plan) continue;
    carried.slots.push_back(CarriedSlot{bindings.at(i).name, plan->depends_on, driver.state.slots[i]});
  }
  return carried;
}

void take_over(Driver& driver, const CarriedState& old) {
  // Taking the larger counter keeps message numbers from going backwards.
  driver.state.seq = std::max(driver.state.seq, old.seq);
  const BindingMap& bindings = driver.core->assembly.bindings;
  for (size_t i = 0; i < bindings.size() && i < driver.state.slots.size(); ++i) {
    const Plan* plan = delta_plan(bindings.at(i).binding, driver.core->plans);
    if (!plan) continue;
    for (const CarriedSlot& c : old.slots) {
      // A match needs the same property name and an equal depends_on list in the same order; the
      // first match wins.
      if (c.prop == bindings.at(i).name && c.codes == plan->depends_on) {
        driver.state.slots[i] = c.slot;
        break;
      }
    }
  }
}

}  // namespace kesvo
