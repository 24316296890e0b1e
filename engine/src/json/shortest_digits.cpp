#include "json/shortest_digits.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kesvo {

namespace {

// 10^0 to 10^22: each is exact as a double.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double from_bits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// "00" to "99", for writing two digits at a time.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The digits of m (>= 1), none dropped; returns their count. (Faster here
// than std::to_chars, which measures the length first.)
int write_integer(uint64_t m, char* out) {
  char tmp[20];
  char* p = tmp + sizeof tmp;
  while (m >= 100) {
    const uint64_t two = m % 100;
    m /= 100;
    p -= 2;
    std::memcpy(p, kTwoDigits + 2 * two, 2);
  }
  if (m >= 10) {
    p -= 2;
    std::memcpy(p, kTwoDigits + 2 * m, 2);
  } else {
    *--p = static_cast<char>('0' + m);
  }
  const int n = static_cast<int>(tmp + sizeof tmp - p);
  std::memcpy(out, p, static_cast<size_t>(n));
  return n;
}

// Sets `out` to the digits of m (>= 1), k of them after the point, and
// gives true.
bool set_digits(uint64_t m, int k, ShortestDigits& out) {
  int n = write_integer(m, out.digits);
  out.point = n - k;
  while (n > 1 && out.digits[n - 1] == '0') --n;
  out.count = n;
  return true;
}

// Numbers with few decimals (most data: 21.5, 0.25, -12.125) without the
// general algorithm. With k decimals a text reads back as d exactly when
// its digits m give m / 10^k == d: one division, correctly rounded, as a
// reader computes it for m < 2^53 and k <= 22. The fewest k is looked for
// from 0 up, while d x 10^k < 2^49. There the texts that read back as d
// span at most 2h after scaling by 10^k, h being half of d's spacing
// scaled (h < 1/16, as a double's spacing is at most 2^-52 of it), so they
// hold at most one integer m; the computed d x 10^k is off from the exact
// product by at most 2h and from m by at most 3h, so it rounds to m. A k
// whose scaled value lies further than 4h from an integer cannot fit and
// needs no division. Beyond 2^49 the general algorithm answers.
// Gives false with `stop` set to the first k not looked at when no k fits.
bool few_decimals(double d, ShortestDigits& out, int& stop) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  stop = 0;
  // Subnormal numbers, and those whose 4h would be one, go the general way.
  if (biased <= 51) return false;
  // 4h at k = 0: twice the spacing, 2^(biased - 1074).
  const double spacing_twice = from_bits(static_cast<uint64_t>(biased - 51) << 52);
  for (int k = 0; k <= 17; ++k) {
    stop = k;
    const double scaled = d * kPow10[k];
    if (!(scaled < 0x1p49)) return false;
    // Rounds to the nearest integer (ties to even) for 0 <= scaled < 2^52.
    const double m = (scaled + 0x1p52) - 0x1p52;
    if (std::fabs(scaled - m) > spacing_twice * kPow10[k] || m / kPow10[k] != d) continue;
    if (m < 1) return false;
    return set_digits(static_cast<uint64_t>(m), k, out);
  }
  stop = 18;
  return false;
}

// The same found exactly, with 128-bit integers, from k = `start` up to 22,
// for normal numbers 1e-5 <= d < 2^53 with more digits (0.1 + 0.2, most
// measurements). d = f x 2^e (f of 53 bits, e < 0); the texts that read
// back as d lie between (2f - 1) and (2f + 1) x 2^(e-1), both ends
// included when f is even (ties round to even). Scaled by 10^k, the first
// k whose range holds an integer gives the fewest digits; of its integers
// the one nearest d x 10^k is taken. An exact tie between two, and powers
// of two (whose range is lopsided), go the general way.
bool many_decimals(double d, int start, ShortestDigits& out) {
  using u128 = unsigned __int128;
  if (!(d >= 1e-5 && d < 0x1p53)) return false;
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (fraction == 0) return false;
  const uint64_t f = fraction | (uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52) + 1;  // 2^-(e-1)
  const u128 below = (u128{1} << shift) - 1;
  const bool ends_included = (f & 1) == 0;
  u128 power = 1;
  for (int k = 0; k < start; ++k) power *= 10;
  for (int k = start; k <= 22; ++k, power *= 10) {
    const u128 low = static_cast<u128>(2 * f - 1) * power;
    const u128 high = static_cast<u128>(2 * f + 1) * power;
    u128 first = (low >> shift) + 1;
    if ((low & below) == 0 && ends_included) --first;
    u128 last = high >> shift;
    if ((high & below) == 0 && !ends_included) --last;
    if (first > last) continue;
    const u128 middle = static_cast<u128>(2 * f) * power;
    const u128 rest = middle & below;
    const u128 half = u128{1} << (shift - 1);
    if (rest == half) return false;
    const u128 m = (middle >> shift) + (rest > half ? 1 : 0);
    if (m < first || m > last || m >> 64 != 0) return false;
    return set_digits(static_cast<uint64_t>(m), k, out);
  }
  return false;
}

}  // namespace

ShortestDigits shortest_digits(double d) {
  ShortestDigits out{};
  d = std::fabs(d);
  int stop = 0;
  if (few_decimals(d, out, stop) || many_decimals(d, stop, out)) return out;
  // The general case, from the scientific form "D[.DDD]e[+-]XX".
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const char* q = buf;
  const char* const end = r.ptr;
  int n = 0;
  while (q < end && *q != 'e') {
    if (*q != '.') out.digits[n++] = *q;
    ++q;
  }
  int exp10 = 0;
  if (q < end) {
    ++q;  // 'e'
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') ++q;
    while (q < end) exp10 = exp10 * 10 + (*q++ - '0');
    if (negative) exp10 = -exp10;
  }
  out.count = n;
  out.point = exp10 + 1;
  return out;
}

}  // namespace kesvo
