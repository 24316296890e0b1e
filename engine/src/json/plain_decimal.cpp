#include "json/plain_decimal.h"

#include <cmath>
#include <string_view>

#include "json/shortest_digits.h"

namespace kesvo {

void append_plain_decimal(double d, std::string& out) {
  if (std::isnan(d)) {
    out += "nan";
    return;
  }
  if (std::isinf(d)) {
    out += d < 0 ? "-inf" : "inf";
    return;
  }
  if (d == 0) {
    out += '0';
    return;
  }
  // The shortest round-trip digits laid out without an exponent: padded
  // with zeros, never the exact binary expansion of a large number
  // (1.2345678901234568e20 is 123456789012345680000, not
  // 123456789012345683968).
  if (d < 0) out += '-';
  const ShortestDigits s = shortest_digits(d);
  const std::string_view digits(s.digits, static_cast<size_t>(s.count));
  const int point = s.point;  // value = 0.digits x 10^point
  const size_t n = digits.size();
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= n) {
    out += digits;
    out.append(static_cast<size_t>(point) - n, '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
}

std::string plain_decimal(double d) {
  std::string out;
  append_plain_decimal(d, out);
  return out;
}

}  // namespace kesvo
