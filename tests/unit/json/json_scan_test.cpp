#include <gtest/gtest.h>

#include <string>

#include "json/json_scan.h"

namespace kesvo {
namespace {

// Every scanner agrees with the byte loop for a special byte at every
// position of texts of every length up to a few 16-byte blocks, and for
// texts without one (bytes from 0x80 up included).
TEST(JsonScan, WideScannersAgreeWithTheByteLoop) {
  const char specials[] = {'"', '\\', '\0', '\x01', '\x1f'};
  const char plain[] = {'a', ' ', '\x20', '\x7f', '\x80', '\xe9', '\xff', '!', '#', '[', ']'};
  for (size_t len = 0; len <= 50; ++len) {
    for (size_t at = 0; at <= len; ++at) {
      for (char special : specials) {
        std::string text;
        for (size_t i = 0; i < len; ++i) text += plain[i % sizeof plain];
        if (at < len) text[at] = special;
        const char* b = text.data();
        const char* e = b + text.size();
        const char* want = json_plain_run_end_bytes(b, e);
        ASSERT_EQ(want - b, static_cast<std::ptrdiff_t>(at)) << len << " " << at;
#if defined(KESVO_JSON_SCAN_SWAR)
        ASSERT_EQ(json_plain_run_end_swar(b, e), want) << len << " " << at;
#endif
#if defined(__SSE2__)
        ASSERT_EQ(json_plain_run_end_sse2(b, e), want) << len << " " << at;
#endif
        ASSERT_EQ(json_plain_run_end(b, e), want) << len << " " << at;
      }
    }
  }
}

// A special byte right after bytes whose arithmetic borrows (0x00 and 0x20
// next to each other) is found at its own position, not earlier.
TEST(JsonScan, BorrowsDoNotMoveTheHit) {
  const std::string text = std::string("abc ") + "\x20\x21\x22" + "zzzzzzzzzzzzzzzzzzzz";
  const char* b = text.data();
  const char* e = b + text.size();
#if defined(KESVO_JSON_SCAN_SWAR)
  EXPECT_EQ(json_plain_run_end_swar(b, e) - b, 6);
#endif
  EXPECT_EQ(json_plain_run_end(b, e) - b, 6);
}

}  // namespace
}  // namespace kesvo
