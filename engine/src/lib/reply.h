// Reply buffers: NUL-terminated texts handed to the host and given back
// through kesvo_engine_free.
#pragma once

#include <cstddef>
#include <string_view>

namespace kesvo {

// The reply handed out when no buffer can be allocated for a reply: a
// fixed text in static storage, so kesvo_engine_eval never returns NULL.
// kesvo_engine_free recognises it and leaves it alone.
extern char kOutOfMemoryReply[];

// A newly allocated NUL-terminated copy of `text` from `allocate` (malloc
// unless a test passes another), or kOutOfMemoryReply when allocation fails.
char* copy_reply(std::string_view text, void* (*allocate)(size_t) = nullptr);

// Releases a reply from copy_reply; NULL and kOutOfMemoryReply are ignored.
void release_reply(char* reply);

}  // namespace kesvo
