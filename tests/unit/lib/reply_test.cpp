// Reply buffers: a failed allocation still yields a reply, and giving that
// reply back is harmless.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kesvo_engine.h"
#include "lib/reply.h"

namespace kesvo {
namespace {

void* no_memory(size_t) { return nullptr; }

TEST(Reply, FailedAllocationGivesTheStaticErrorReply) {
  char* reply = copy_reply("{\"ok\":true,\"value\":1}", no_memory);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, "{\"ok\":false,\"error\":\"out of memory\"}");
  // Released through the public function, twice: nothing happens to it.
  kesvo_engine_free(reply);
  kesvo_engine_free(reply);
  EXPECT_STREQ(kOutOfMemoryReply, "{\"ok\":false,\"error\":\"out of memory\"}");
}

TEST(Reply, CopiesTheTextWithItsTerminator) {
  char* reply = copy_reply("{\"ok\":true,\"value\":\"x\"}");
  ASSERT_NE(reply, kOutOfMemoryReply);
  EXPECT_EQ(std::string(reply), "{\"ok\":true,\"value\":\"x\"}");
  kesvo_engine_free(reply);
}

}  // namespace
}  // namespace kesvo
