#include "core/plain_decimal.h"

#include <charconv>
#include <cmath>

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
  // Fixed notation without a precision is the shortest text that reads back
  // to the same double. The longest is the smallest subnormal: "0." and 324
  // digits, so 400 bytes hold every double.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

std::string plain_decimal(double d) {
  std::string out;
  append_plain_decimal(d, out);
  return out;
}

}  // namespace kesvo
