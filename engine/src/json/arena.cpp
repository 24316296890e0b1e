#include "json/arena.h"

#include <new>

#include "core/check.h"
#include "core/platform.h"
#include "json/node_pool.h"

#if KESVO_DCHECKS_ON
#include <cstdint>
#include <map>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KESVO_ARENA_PER_BLOCK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESVO_ARENA_PER_BLOCK 1
#endif
#endif

namespace kesvo {

// A chunk's header; its blocks follow it.
struct Arena::Chunk {
  Chunk* next;
  size_t size;  // bytes, header included
};


namespace {

// The chunk header, rounded up so blocks stay 16-byte aligned.
constexpr size_t kHeader = 16;
// The usual chunk. A block of more than a quarter of it gets a chunk of
// its own, so the current chunk's free end is not wasted.
constexpr size_t kChunkBytes = size_t{64} << 10;
#ifndef KESVO_ARENA_PER_BLOCK
constexpr size_t kOwnChunkAbove = kChunkBytes / 4;
#endif
// Usual chunks kept per thread for the next arena.
constexpr size_t kKeptChunks = 16;

struct Spare {
  void* head[kKeptChunks];
  size_t count;
  bool closed;  // the thread is exiting: chunks go to the heap
};

KESVO_THREAD_LOCAL Spare spare;

struct SpareCloser {
  bool armed = false;
  ~SpareCloser() {
    while (spare.count > 0) ::operator delete(spare.head[--spare.count]);
    spare.closed = true;
  }
};

KESVO_THREAD_LOCAL SpareCloser spare_closer;

#ifndef KESVO_ARENA_PER_BLOCK
void* take_usual_chunk() {
  Spare& s = spare;
  if (s.count > 0) return s.head[--s.count];
  spare_closer.armed = true;
  return ::operator new(kChunkBytes);
}
#endif

void give_back_chunk(void* p, size_t size) noexcept {
  Spare& s = spare;
  if (size == kChunkBytes && !s.closed && s.count < kKeptChunks) {
    // A thread may keep chunks it never took (an arena released on another
    // thread): its closer must run all the same.
    spare_closer.armed = true;
    s.head[s.count++] = p;
    return;
  }
  ::operator delete(p);
}

#if KESVO_DCHECKS_ON
// The checked builds know every chunk of every live arena, so that a block
// of one given to the pool (a held value changed in place) is caught where
// it happens (pool_release) instead of as a block handed out twice.
struct ChunkRegistry {
  Mutex lock;
  std::map<uintptr_t, uintptr_t> ends;  // first byte -> one past the last
};

ChunkRegistry& chunk_registry() {
  // Never destroyed: arenas may be released while the process exits.
  static ChunkRegistry* registry = new ChunkRegistry;
  return *registry;
}

void register_chunk(const void* c, size_t size) {
  ChunkRegistry& r = chunk_registry();
  const uintptr_t at = reinterpret_cast<uintptr_t>(c);
  LockGuard guard(r.lock);
  r.ends[at] = at + size;
}

void unregister_chunk(const void* c) {
  ChunkRegistry& r = chunk_registry();
  LockGuard guard(r.lock);
  r.ends.erase(reinterpret_cast<uintptr_t>(c));
}
#else
void register_chunk(const void*, size_t) {}
void unregister_chunk(const void*) {}
#endif

}  // namespace

bool arena_owns(const void* p) noexcept {
#if KESVO_DCHECKS_ON
  ChunkRegistry& r = chunk_registry();
  const uintptr_t at = reinterpret_cast<uintptr_t>(p);
  LockGuard guard(r.lock);
  auto it = r.ends.upper_bound(at);
  if (it == r.ends.begin()) return false;
  --it;
  return at < it->second;
#else
  static_cast<void>(p);
  return false;
#endif
}

void* Arena::allocate_slow(size_t size) {
  if (size == 0) size = 16;
#ifndef KESVO_ARENA_PER_BLOCK
  if (size <= kOwnChunkAbove) {
    Chunk* c = static_cast<Chunk*>(take_usual_chunk());
    c->next = chunks_;
    c->size = kChunkBytes;
    chunks_ = c;
    register_chunk(c, kChunkBytes);
    char* start = reinterpret_cast<char*>(c) + kHeader;
    next_ = start + size;
    end_ = reinterpret_cast<char*>(c) + kChunkBytes;
    return start;
  }
#endif
  // A chunk of its own, linked behind the current one.
  Chunk* c = static_cast<Chunk*>(::operator new(kHeader + size));
  c->size = kHeader + size;
  register_chunk(c, c->size);
  if (chunks_ == nullptr) {
    c->next = nullptr;
    chunks_ = c;
  } else {
    c->next = chunks_->next;
    chunks_->next = c;
  }
  return reinterpret_cast<char*>(c) + kHeader;
}

void Arena::release() noexcept {
  Chunk* c = chunks_;
  while (c != nullptr) {
    Chunk* next = c->next;
    unregister_chunk(c);
    give_back_chunk(c, c->size);
    c = next;
  }
  chunks_ = nullptr;
  next_ = end_ = nullptr;
}

ArenaScope::ArenaScope(Arena& arena) : outer_(pool_redirect(&arena)) {}

ArenaScope::~ArenaScope() { pool_redirect(outer_); }

}  // namespace kesvo
