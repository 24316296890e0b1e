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

#include "json/pool_allocator.h"

namespace kesvo {

inline constexpr size_t kPoolMaxBlock = 512;
inline constexpr size_t kPoolMaxCachedBytes = size_t{4} << 20;

class Arena;

// Sets the arena the thread's blocks come from (null: the pool) and returns
// the one set before.
Arena* pool_redirect(Arena* arena) noexcept;

}  // namespace kesvo
