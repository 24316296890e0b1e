// How JSON values take their storage: strings, arrays and objects and their
// item and member storage are blocks of the value pool (json/node_pool.h,
// private to the json floor), each released with the size it was taken
// with. Arrays and objects name PoolAllocator in their types, so this part
// is seen wherever values are; the pool's workings are not.
#pragma once

#include <cstddef>
#include <new>

namespace kesvo {

// A block of at least `size` bytes (size > 0), aligned for any value type;
// released with the same size. While the thread has an arena (see
// ArenaScope in json/arena.h) blocks come from it and must not be released:
// the checked builds (core/check.h) refuse a block of a live arena.
void* pool_allocate(size_t size);
void pool_release(void* p, size_t size) noexcept;

// A standard allocator over the pool, for the storage of arrays and objects.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { pool_release(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

// Construction and destruction of a single object in a pool block.
template <class T, class... Args>
T* pool_new(Args&&... args) {
  return new (pool_allocate(sizeof(T))) T(static_cast<Args&&>(args)...);
}
template <class T>
void pool_delete(T* p) noexcept {
  p->~T();
  pool_release(p, sizeof(T));
}

}  // namespace kesvo
