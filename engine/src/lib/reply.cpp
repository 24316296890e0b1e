/*
 * Copies reply texts into NUL-terminated buffers for the host and frees them, with one static
 * reply used whenever allocation fails.
 */
#include "lib/reply.h"

#include <cstdlib>
#include <cstring>

namespace kesvo {

char kOutOfMemoryReply[] = "{\"ok\":false,\"error\":\"out of memory\"}";

char* copy_reply(std::string_view text, void* (*allocate)(size_t)) {
  char* reply = static_cast<char*>(allocate ? allocate(text.size() + 1) : std::malloc(text.size() + 1));
  // The static text keeps the result non-null; release_reply compares against it so free never
  // receives it.
  if (!reply) return kOutOfMemoryReply;
  std::memcpy(reply, text.data(), text.size());
  reply[text.size()] = '\0';
  return reply;
}

void release_reply(char* reply) {
  if (reply == nullptr || reply == kOutOfMemoryReply) return;
  reply[0] = '\0';
  std::free(reply);
}

}  // namespace kesvo
