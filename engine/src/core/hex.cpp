/*
 * Converts between bytes and hex digit text, and reads an unsigned hex integer from a byte range
 * of a string.
 */
#include "core/hex.h"

#include "core/utf8.h"

namespace kesvo {

std::optional<std::string> hex_decode(std::string_view text) {
  // Odd lengths are rejected before the loop, so text[i + 1] is always in range.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit_value(text[i]);
    const int lo = hex_digit_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string hex_encode(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void append_hex_padded(std::string& out, uint64_t v, size_t width) {
  static const char kHex[] = "0123456789abcdef";
  char digits[16];
  size_t len = 0;
  do {
    digits[len++] = kHex[v & 15];
    v >>= 4;
  } while (v != 0);
  // Zeros are added only when width exceeds the digit count, and a longer value is never cut; for
  // example, v = 0x1ab with width 2 gives "1ab".
  if (width > len) out.append(width - len, '0');
  while (len > 0) out += digits[--len];
}

Result<double, std::string> hex_field(std::string_view s, size_t a, size_t b) {
  const size_t n = s.size();
  // Clipping both ends to the text makes a field that starts past the end empty, which reads as 0.
  const size_t lo = a < n ? a : n;
  const size_t hi = b < n ? b : n;
  if (!is_char_boundary(s, lo) || !is_char_boundary(s, hi)) return fail_msg("invalid hex");
  if (hi <= lo) return 0.0;
  size_t i = lo;
  if (s[i] == '+') ++i;
  // A lone "+" with no digits after it fails.
  if (i == hi) return fail_msg("invalid hex");
  uint64_t v = 0;
  for (; i < hi; ++i) {
    const int d = hex_digit_value(s[i]);
    if (d < 0) return fail_msg("invalid hex");
    // Once v reaches 2^60, another shift would push bits out of 64, so the value is too large and
    // is rejected.
    if (v > (UINT64_MAX >> 4)) return fail_msg("invalid hex");
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return static_cast<double>(v);
}

}  // namespace kesvo
