/*
 * Checks that plain_decimal writes a double without an exponent, using the fewest digits that read
 * back to it. Signed zero loses its sign, infinities and NaN get short words, and even the largest
 * and smallest doubles fit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "json/plain_decimal.h"

namespace kesvo {
namespace {

TEST(PlainDecimal, NoExponentFewestDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {2.0, "2"},
      {0.0, "0"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {0.0001, "0.0001"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e16, "10000000000000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_decimal(c.value), c.text) << c.text;
  // The extremes fit: 309 digits, and "0." with 324 digits.
  EXPECT_EQ(plain_decimal(std::numeric_limits<double>::max()).size(), 309u);
  // The smallest subnormal, near 4.94e-324, is written as "0." followed by 324 digits, 326
  // characters in all, and its shortest form ends in the single digit 5.
  const std::string tiny = plain_decimal(std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(tiny.size(), 326u);
  EXPECT_EQ(tiny.substr(tiny.size() - 3), "005");
}

}  // namespace
}  // namespace kesvo
