#include "api/driver_table.h"

#include <cstring>

#include "core/sha256.h"
#include "json/json_writer.h"

namespace kesvo {

CoreKey core_key(std::string_view rules, const Value& options, const Value& device) {
  // Each part is preceded by its length, so no two different inputs make
  // the same text.
  Sha256 digest;
  auto part = [&](std::string_view text) {
    digest.update(std::to_string(text.size()));
    digest.update(":");
    digest.update(text);
  };
  part(rules);
  part(to_json(options));
  part(to_json(device));
  return digest.finish();
}

size_t DriverTable::KeyHash::operator()(const CoreKey& key) const {
  // The key is a digest: any of its bytes are as good as a hash.
  size_t h;
  std::memcpy(&h, key.data(), sizeof h);
  return h;
}

uint64_t DriverTable::insert(Shared<LiveDriver> driver) {
  LockGuard guard(lock_);
  const uint64_t handle = ++counter_;
  drivers_.emplace(handle, std::move(driver));
  return handle;
}

Shared<LiveDriver> DriverTable::find(uint64_t handle) {
  LockGuard guard(lock_);
  auto it = drivers_.find(handle);
  return it == drivers_.end() ? Shared<LiveDriver>() : it->second;
}

bool DriverTable::remove(uint64_t handle) {
  Shared<LiveDriver> removed;  // the driver is released after the lock
  LockGuard guard(lock_);
  auto it = drivers_.find(handle);
  if (it == drivers_.end()) return false;
  removed = std::move(it->second);
  drivers_.erase(it);
  return true;
}

Shared<const DriverCore> DriverTable::find_core(const CoreKey& key) {
  LockGuard guard(lock_);
  auto it = cores_.find(key);
  return it == cores_.end() ? Shared<const DriverCore>() : it->second.lock();
}

Shared<const DriverCore> DriverTable::share_core(const CoreKey& key, Shared<const DriverCore> core) {
  LockGuard guard(lock_);
  std::weak_ptr<const DriverCore>& slot = cores_[key];
  if (Shared<const DriverCore> existing = slot.lock()) return existing;
  slot = core;
  if (cores_.size() >= sweep_at_) {
    for (auto it = cores_.begin(); it != cores_.end();) {
      it = it->second.expired() ? cores_.erase(it) : std::next(it);
    }
    sweep_at_ = 2 * cores_.size() + 64;
  }
  return core;
}

}  // namespace kesvo
