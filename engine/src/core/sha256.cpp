/*
 * Computes SHA-256 digests incrementally. update collects input into 64-byte blocks and passes
 * whole blocks to a compression function, which the constructor picks once per object. finish pads
 * the tail and writes the state out as big-endian bytes. The compression function is either the
 * portable round loop or, on x86-64 processors that report SSSE3, SSE4.1 and the SHA flag, one
 * built on the SHA extension instructions; both work on the same eight-word state array, so either
 * can take the other's place. sha256_hex hashes one string with a single object.
 */
#include "core/sha256.h"

#include <algorithm>
#include <cstring>

#include "core/hex.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace kesvo {

namespace {

// The 64 round constants, one added per round. They are aligned to 16 bytes because the
// SHA-extension path reads them four at a time with aligned loads.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Every caller passes a count between 2 and 25, so neither shift reaches 32.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Processes `count` whole 64-byte blocks starting at p; a count of 0 leaves the state unchanged.
void compress_portable(uint32_t state[8], const uint8_t* p, size_t count) {
  for (; count > 0; --count, p += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      // Block bytes are read as big-endian words whatever the host byte order, so both paths see
      // the same message.
      w[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) |
             p[4 * i + 3];
    }
    // Extends the 16 block words to the 64-word schedule, one word per round.
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      const uint32_t ch = (e & f) ^ (~e & g);
      const uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
      const uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const uint32_t t2 = s0 + maj;
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adds the working variables back into the state, which chains this block into the next.
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
  }
}

#if defined(__x86_64__)

// The SHA extensions keep the state as two vectors, ABEF and CDGH, and run
// two rounds per instruction; the message schedule takes two instructions
// per four words.
__attribute__((target("sha,sse4.1"))) void compress_sha_ni(uint32_t state[8], const uint8_t* p, size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  // The state array holds a through h in order; these shuffles regroup it into the ABEF and CDGH
  // vectors the instructions work on, and the last lines undo this after the final block.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; count > 0; --count, p += 64) {
    // Kept so the block's result can be added back to the state, as the portable loop does.
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    // Each pass handles four schedule words and four rounds. w keeps only the last four groups of
    // words, as a ring indexed by g & 3.
    for (int g = 0; g < 16; ++g) {
      __m128i& cur = w[g & 3];
      if (g < 4) {
        // The first four groups load the block itself, reordered with the byte_swap mask.
        cur = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), byte_swap);
      } else {
        // w[t] = s1(w[t-2]) + w[t-7] + s0(w[t-15]) + w[t-16], four at a time.
        const __m128i prev = w[(g + 3) & 3];
        // Joins the two previous groups to form the four words that lie seven places back.
        const __m128i t7 = _mm_alignr_epi8(prev, w[(g + 2) & 3], 4);
        cur = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(cur, w[(g + 1) & 3]), t7), prev);
      }
      // Adds this group's four round constants; the aligned load depends on kRound being 16-byte
      // aligned.
      __m128i msg = _mm_add_epi32(cur, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
      // Two rounds use the low two words of msg; the shuffle moves the high two down for the next
      // two rounds.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
      msg = _mm_shuffle_epi32(msg, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  // Turns ABEF and CDGH back into the a..h order of the state array before storing.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), hgfe);
}

bool detect_sha_ni() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // If the processor reports no leaf 1 or no leaf 7, the extensions count as absent.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}

// Asking the processor is slow under virtualisation: once per process.
bool has_sha_ni() {
  // A function-local static is initialised exactly once, even with concurrent callers.
  static const bool has = detect_sha_ni();
  return has;
}

#else

// Builds for other architectures always use the portable code.
bool has_sha_ni() { return false; }

#endif

// Portable, or Best without the instructions, both give the portable loop.
Sha256::BlockFn choose(Sha256::Impl impl) {
#if defined(__x86_64__)
  if (impl == Sha256::Impl::Best && has_sha_ni()) return compress_sha_ni;
#endif
  return compress_portable;
}

}  // namespace

Sha256::Sha256(Impl impl)
    : compress_(choose(impl)),
      h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// Portable always runs as itself; Best does only when the SHA instructions are present.
bool Sha256::available(Impl impl) { return impl == Impl::Portable || has_sha_ni(); }

void Sha256::update(std::string_view data) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t n = data.size();
  // total_ counts every byte ever passed in, for the length field that finish writes.
  total_ += n;
  // A partial block is topped up first. For example, with buf_len_ 60 and 10 new bytes, 4 complete
  // and compress the buffer, and the remaining 6 become the new buffer.
  if (buf_len_ > 0) {
    const size_t take = std::min(n, 64 - buf_len_);
    std::memcpy(buf_ + buf_len_, p, take);
    buf_len_ += take;
    p += take;
    n -= take;
    // The input did not fill the block, so n is now 0 and nothing else remains to do.
    if (buf_len_ < 64) return;
    compress_(h_, buf_, 1);
    buf_len_ = 0;
  }
  if (n >= 64) {
    // Whole blocks are compressed straight from the caller's bytes, without copying.
    compress_(h_, p, n / 64);
    p += n / 64 * 64;
    n %= 64;
  }
  // Fewer than 64 bytes remain; they wait for the next update or for finish.
  std::memcpy(buf_, p, n);
  buf_len_ = n;
}

std::array<uint8_t, 32> Sha256::finish() {
  const uint64_t bits = total_ * 8;
  // Padding: 0x80, zeros up to 56 bytes into a block, the length in bits.
  uint8_t tail[128] = {};
  std::memcpy(tail, buf_, buf_len_);
  tail[buf_len_] = 0x80;
  // With 55 buffered bytes, 0x80 goes at 55 and the length fills 56 to 63, giving one block. With
  // 56, the 8 length bytes no longer fit, so two blocks are used and the length sits at 120 to
  // 127.
  const size_t len = buf_len_ < 56 ? 64 : 128;
  for (int i = 0; i < 8; ++i) tail[len - 8 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  compress_(h_, tail, len / 64);
  // Only the buffer is cleared; h_ and total_ keep their finished values, so a new digest needs a
  // new object.
  buf_len_ = 0;
  std::array<uint8_t, 32> out;
  // Each state word is written out big-endian.
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = static_cast<uint8_t>(h_[i] >> 24);
    out[4 * i + 1] = static_cast<uint8_t>(h_[i] >> 16);
    out[4 * i + 2] = static_cast<uint8_t>(h_[i] >> 8);
    out[4 * i + 3] = static_cast<uint8_t>(h_[i]);
  }
  return out;
}

std::string sha256_hex(std::string_view data) {
  Sha256 h;
  h.update(data);
  const auto digest = h.finish();
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace kesvo
