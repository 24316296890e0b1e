// Small blocks for JSON values: strings, arrays and objects and their item
// and member storage are many small allocations made and freed in bulk
// (a request is read, answered and dropped). Freed blocks of up to
// kPoolMaxBlock bytes are kept per thread, by size in steps of 16 bytes, and
// handed out again before the heap is asked, so reading a document shortly
// after another one costs almost no heap calls.
//
// Every block is an ordinary heap block, so any thread may release a block
// that another thread took: it joins the releasing thread's cache. Each
// thread keeps at most kPoolMaxCachedBytes; beyond that, and after the
// thread has begun to exit, blocks go straight back to the heap. Builds
// with AddressSanitizer use the heap directly, so it still sees every use
// after release.
#pragma once

#include <cstddef>
#include <new>

namespace kesvo {

inline constexpr size_t kPoolMaxBlock = 512;
inline constexpr size_t kPoolMaxCachedBytes = size_t{4} << 20;

class Arena;

// A block of at least `size` bytes (size > 0), aligned for any value type;
// released with the same size. While the thread has an arena (see
// ArenaScope in json/arena.h) blocks come from it and must not be released.
void* pool_allocate(size_t size);
void pool_release(void* p, size_t size) noexcept;

// Sets the arena the thread's blocks come from (null: the pool) and returns
// the one set before.
Arena* pool_redirect(Arena* arena) noexcept;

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
