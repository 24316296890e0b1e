// The fewest significant decimal digits that read back as a given double,
// as the writers lay numbers out:
//
//   ShortestDigits s = shortest_digits(123.45);  // "12345", point 3
//   value = 0.DIGITS x 10^point
//
// When two texts of that length read back, the one nearer the double is
// given (as std::to_chars does).
#pragma once

namespace kesvo {

struct ShortestDigits {
  // The digits, then zeros to the end: a writer may copy a fixed 16 bytes
  // from any of the first 17 positions.
  char digits[33];
  int count;  // 1 to 17; no trailing zeros
  int point;
};

// `d` must be finite and not zero; its sign is ignored.
ShortestDigits shortest_digits(double d);

}  // namespace kesvo
