// Finding the end of a plain run of JSON string text: the first byte that
// is a double quote, a backslash or a control byte (below 0x20). The reader
// stops there to decode an escape or end the string, the writer to escape
// the byte. json_plain_run_end scans 16 bytes at a time with SSE2 on
// x86-64, then 8 at a time with 64-bit arithmetic (the only wide step on
// other little-endian targets such as WebAssembly), then byte by byte; the
// variants are separate so tests can hold each against the byte loop.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesvo {

inline bool json_special_byte(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The first special byte in [p, end), or end when there is none.
inline const char* json_plain_run_end_bytes(const char* p, const char* end) {
  while (p < end && !json_special_byte(static_cast<unsigned char>(*p))) ++p;
  return p;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define KESVO_JSON_SCAN_SWAR 1
inline const char* json_plain_run_end_swar(const char* p, const char* end) {
  // Per byte, (v - 1) & ~v has its high bit set where v is zero. Borrows can
  // flag bytes above a real hit, never below it, so the lowest flag is
  // exact. Bytes from 0x80 up have their high bit set and never flag.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (end - p >= 8) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    const uint64_t q = x ^ (kOnes * '"');
    const uint64_t b = x ^ (kOnes * '\\');
    const uint64_t hits = (((q - kOnes) & ~q) | ((b - kOnes) & ~b) | ((x - kOnes * 0x20) & ~x)) & kHigh;
    if (hits != 0) return p + (__builtin_ctzll(hits) >> 3);
    p += 8;
  }
  return json_plain_run_end_bytes(p, end);
}
#endif

#if defined(__SSE2__)
inline const char* json_plain_run_end_sse2(const char* p, const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x <= 0x1F (unsigned) exactly when min(x, 0x1F) == x.
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                      _mm_cmpeq_epi8(_mm_min_epu8(x, control_max), x));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
#if defined(KESVO_JSON_SCAN_SWAR)
  return json_plain_run_end_swar(p, end);
#else
  return json_plain_run_end_bytes(p, end);
#endif
}
#endif

inline const char* json_plain_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
  return json_plain_run_end_sse2(p, end);
#elif defined(KESVO_JSON_SCAN_SWAR)
  return json_plain_run_end_swar(p, end);
#else
  return json_plain_run_end_bytes(p, end);
#endif
}

}  // namespace kesvo
