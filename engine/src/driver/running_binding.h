// A binding as property access reads it: with the running total of its
// delta slot, which lives in the driver's state, not in the shared core.
#pragma once

#include <cstring>
#include <optional>

#include "assembly/binding.h"
#include "plan/plan.h"

namespace kesvo {

class RunningBinding {
 public:
  // Only a delta binding that has counted something differs from the
  // binding as built; the others are read in place.
  RunningBinding(const Binding& built, const DeltaSlot& slot) : binding_(&built) {
    if (std::memcmp(&slot.total, &built.slot.total, sizeof(double)) != 0) {
      copy_.emplace(Binding{built.source, built.writable, slot});
      binding_ = &*copy_;
    }
  }
  RunningBinding(const RunningBinding&) = delete;
  RunningBinding& operator=(const RunningBinding&) = delete;

  const Binding& get() const { return *binding_; }

 private:
  std::optional<Binding> copy_;
  const Binding* binding_;
};

}  // namespace kesvo
