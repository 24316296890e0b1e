// The table of live drivers of an engine (api/engine.h): handle -> shared,
// individually locked driver. One lock guards the map and the handle
// counter and is held only for a lookup, an insertion or a removal. Handles
// are issued from 1 upwards and never reused within the engine.
//
// The table also indexes the immutable cores of the open drivers by what
// they were built from (see core_key), so that drivers opened from the same
// device, options and rule pack share one core instead of each building
// and keeping its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/platform.h"
#include "json/json.h"

namespace kesvo {

// A live driver; defined by the driver core. The table only stores shared
// references to it.
struct LiveDriver;
struct DriverCore;

// The SHA-256 digest of the inputs of a driver build.
using CoreKey = std::array<uint8_t, 32>;

// The key of a build from `device` and `options` (the request members, as
// they are) with the rule pack of fingerprint `rules`.
CoreKey core_key(std::string_view rules, const Value& options, const Value& device);

class DriverTable {
 public:
  // Stores the driver under a new handle and returns the handle.
  uint64_t insert(Shared<LiveDriver> driver);
  // The driver under `handle`, or null when none is open.
  Shared<LiveDriver> find(uint64_t handle);
  // Removes the handle: whether an entry was removed.
  bool remove(uint64_t handle);

  // The core built from `key` that some driver still holds, or null.
  Shared<const DriverCore> find_core(const CoreKey& key);
  // Offers a core just built from `key`: the one to use, which is an equal
  // core built meanwhile by another thread when there is one.
  Shared<const DriverCore> share_core(const CoreKey& key, Shared<const DriverCore> core);

 private:
  struct KeyHash {
    size_t operator()(const CoreKey& key) const;
  };

  Mutex lock_;
  std::unordered_map<uint64_t, Shared<LiveDriver>> drivers_;
  uint64_t counter_ = 0;
  // Weak: a core goes with the last driver holding it; expired entries are
  // swept whenever the index has doubled since the last sweep.
  std::unordered_map<CoreKey, std::weak_ptr<const DriverCore>, KeyHash> cores_;
  size_t sweep_at_ = 64;
};

}  // namespace kesvo
