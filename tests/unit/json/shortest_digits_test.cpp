#include "json/shortest_digits.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace kesvo {
namespace {

// The digits and point std::to_chars gives (its shortest scientific form),
// as "DIGITS@POINT".
std::string reference(double d) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  const std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  return digits + "@" + std::to_string(std::stoi(text.substr(e + 1)) + 1);
}

std::string ours(double d) {
  const ShortestDigits s = shortest_digits(d);
  return std::string(s.digits, static_cast<size_t>(s.count)) + "@" + std::to_string(s.point);
}

struct Rng {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

TEST(ShortestDigits, Examples) {
  EXPECT_EQ(ours(123.45), "12345@3");
  EXPECT_EQ(ours(-0.001), "1@-2");
  EXPECT_EQ(ours(1500), "15@4");
  EXPECT_EQ(ours(0.1 + 0.2), "30000000000000004@0");
  EXPECT_EQ(ours(5e-324), "5@-323");
  EXPECT_EQ(ours(1.7976931348623157e308), "17976931348623157@309");
  EXPECT_EQ(ours(9007199254740993.0), "9007199254740992@16");
}

// Every way a double can look, against std::to_chars: decimals of every
// length at every scale (the few-decimals path and its edges), integers,
// powers of two and ten and their neighbours (binade edges, where the
// texts that read back are not centred on the double), and random bits.
TEST(ShortestDigits, AgreesWithToChars) {
  Rng rng{0x9e3779b97f4a7c15};
  auto check = [](double d) {
    if (!std::isfinite(d) || d == 0) return;
    ASSERT_EQ(ours(d), reference(d)) << std::hexfloat << d;
  };
  for (int i = 0; i < 400000; ++i) {
    const double unit = static_cast<double>(rng.next() >> 11) * 0x1.0p-53;
    const int decimals = static_cast<int>(rng.next() % 19);
    const int magnitude = static_cast<int>(rng.next() % 24) - 8;
    const double scale = std::pow(10.0, decimals);
    check(std::round(unit * std::pow(10.0, magnitude) * scale) / scale);
    check(std::nextafter(std::round(unit * 1000 * scale) / scale, 0.0));
    uint64_t bits = rng.next();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    check(any);
  }
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, 1e308));
  }
  for (int e = -30; e <= 30; ++e) {
    const double p = std::pow(10.0, e);
    check(p);
    check(std::nextafter(p, 0.0));
    check(std::nextafter(p, 1e308));
    check(p * 3);
  }
  for (uint64_t n = 1; n < 100000; n += 7) check(static_cast<double>(n) / 8);
  const double edges[] = {0x1p49, 0x1p49 - 1, 0x1p49 + 1, 0x1p53, 0x1p53 - 1, 562949953421311.5, 0.25, 0.5, 0.75};
  for (double d : edges) {
    check(d);
    check(std::nextafter(d, 0.0));
    check(std::nextafter(d, 1e308));
  }
}

}  // namespace
}  // namespace kesvo
