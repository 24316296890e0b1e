// SHA-256 (FIPS 180-4). On x86-64 processors with the SHA extensions the
// blocks are compressed with those instructions (chosen at run time); the
// portable code serves everywhere else and gives the same digests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesvo {

class Sha256 {
 public:
  // Best: the SHA instructions when the processor has them, else the
  // portable code. Portable: always the portable code (for tests and
  // benchmarks that compare the two).
  enum class Impl : uint8_t { Best, Portable };

  explicit Sha256(Impl impl = Impl::Best);
  void update(std::string_view data);
  std::array<uint8_t, 32> finish();

  // Whether `impl` runs on this processor as itself: false for Best when it
  // would fall back to the portable code.
  static bool available(Impl impl);

  // Compresses `count` 64-byte blocks into the state.
  using BlockFn = void (*)(uint32_t state[8], const uint8_t* blocks, size_t count);

 private:
  BlockFn compress_;
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t buf_len_ = 0;
  uint64_t total_ = 0;
};

// The digest of `data` as 64 lower-case hex characters.
std::string sha256_hex(std::string_view data);

}  // namespace kesvo
