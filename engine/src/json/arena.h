// Storage for a whole document, given back at once.
//
// Blocks are handed out one after another from large chunks, and nothing is
// given back block by block: the arena releases its chunks together when it
// is destroyed. Reading a request into an arena spares one allocation per
// string, array and object, and, above all, the walk that releases a
// document value by value (a trip to memory per array and object).
//
// While an ArenaScope lives, the thread's pool blocks (json/node_pool.h)
// come from its arena. Values made then must never release their blocks
// one by one: the reader marks them as held (json/json.h).
//
// Chunks of the usual size are kept per thread for the next arena, so a
// small request costs no heap call. Builds with AddressSanitizer give every
// block its own heap allocation, so a value used after its arena is gone is
// still reported.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesvo {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&& other) noexcept : next_(other.next_), end_(other.end_), chunks_(other.chunks_) {
    other.next_ = other.end_ = nullptr;
    other.chunks_ = nullptr;
  }
  Arena& operator=(Arena&&) = delete;
  ~Arena() { release(); }

  // A block of at least `size` bytes aligned to 16 bytes, valid until the
  // arena is released or destroyed.
  void* allocate(size_t size) {
    const size_t rounded = (size + 15) & ~size_t{15};
    if (static_cast<size_t>(end_ - next_) >= rounded) {
      void* p = next_;
      next_ += rounded;
      return p;
    }
    return allocate_slow(rounded);
  }

  // Gives back every block.
  void release() noexcept;

 private:
  struct Chunk;
  void* allocate_slow(size_t size);

  char* next_ = nullptr;
  char* end_ = nullptr;
  Chunk* chunks_ = nullptr;
};

// Whether `p` lies in a chunk of a live arena. Known only to the checked
// builds (core/check.h), where every chunk is recorded; false otherwise.
bool arena_owns(const void* p) noexcept;

// Directs the thread's pool blocks to `arena` until the scope ends.
class ArenaScope {
 public:
  explicit ArenaScope(Arena& arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  Arena* outer_;
};

}  // namespace kesvo
