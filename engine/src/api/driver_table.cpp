#include "api/driver_table.h"

namespace kesvo {

DriverTable& DriverTable::instance() {
  static DriverTable table;
  return table;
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

}  // namespace kesvo
