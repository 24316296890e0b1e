#include "json/node_pool.h"

#include <cstdint>
#include <cstdlib>

#include "core/check.h"
#include "core/platform.h"
#include "json/arena.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESVO_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESVO_POOL_PASS_THROUGH 1
#endif
#endif

namespace kesvo {

namespace {

// The arena the thread's blocks come from, if any.
KESVO_THREAD_LOCAL Arena* redirect = nullptr;

#ifndef KESVO_POOL_PASS_THROUGH

constexpr size_t kStep = 16;
constexpr size_t kClasses = kPoolMaxBlock / kStep;

inline size_t class_of(size_t size) { return (size - 1) / kStep; }

struct FreeBlock {
  FreeBlock* next;
};

// Plain data, so it needs no construction and stays readable while the
// thread's other objects are destroyed.
struct Cache {
  FreeBlock* head[kClasses];
  size_t bytes;
  bool closed;  // the thread is exiting: release to the heap
};

KESVO_THREAD_LOCAL Cache cache;

void drain(Cache& c) noexcept {
  for (FreeBlock*& head : c.head) {
    while (head) {
      FreeBlock* next = head->next;
      ::operator delete(head);
      head = next;
    }
  }
  c.bytes = 0;
}

// Gives the cached blocks back to the heap when the thread exits; blocks
// released after that go straight to the heap.
struct Closer {
  bool armed = false;
  ~Closer() {
    drain(cache);
    cache.closed = true;
  }
};

KESVO_THREAD_LOCAL Closer closer;

#endif

}  // namespace

Arena* pool_redirect(Arena* arena) noexcept {
  Arena* before = redirect;
  redirect = arena;
  return before;
}

void* pool_allocate(size_t size) {
  if (Arena* a = redirect) return a->allocate(size);
#ifndef KESVO_POOL_PASS_THROUGH
  if (size <= kPoolMaxBlock) {
    const size_t k = class_of(size);
    Cache& c = cache;
    if (FreeBlock* b = c.head[k]) {
      c.head[k] = b->next;
      c.bytes -= (k + 1) * kStep;
      return b;
    }
    // The first block a thread takes arms the closer.
    closer.armed = true;
    return ::operator new((k + 1) * kStep);
  }
#endif
  return ::operator new(size);
}

void pool_release(void* p, size_t size) noexcept {
  // An arena gives back its blocks all at once: one released here would be
  // handed out again while its arena still uses it.
  KESVO_DCHECK(!arena_owns(p), "pool_release: the block belongs to an arena (a held value changed in place?)");
#ifndef KESVO_POOL_PASS_THROUGH
  if (size <= kPoolMaxBlock) {
    const size_t k = class_of(size);
    const size_t block = (k + 1) * kStep;
    Cache& c = cache;
    if (!c.closed && c.bytes + block <= kPoolMaxCachedBytes) {
      // A thread that only releases blocks (taken by another thread) keeps
      // them too: its closer must run when it exits.
      if (c.bytes == 0) closer.armed = true;
      FreeBlock* b = static_cast<FreeBlock*>(p);
      b->next = c.head[k];
      c.head[k] = b;
      c.bytes += block;
      return;
    }
  }
#endif
  ::operator delete(p);
}

}  // namespace kesvo
