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
  // The shortest round-trip digits, from the scientific form
  // "[-]D[.DDD]e[+-]X", laid out without the exponent: padded with zeros,
  // never the exact binary expansion of a large number (1.2345678901234568e20
  // is 123456789012345680000, not 123456789012345683968).
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const char* p = buf;
  const char* const end = r.ptr;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  std::string digits;
  while (p < end && *p != 'e') {
    if (*p != '.') digits += *p;
    ++p;
  }
  int exp10 = 0;
  if (p < end) {
    ++p;  // 'e'
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    while (p < end) exp10 = exp10 * 10 + (*p++ - '0');
    if (negative) exp10 = -exp10;
  }
  // value = 0.digits x 10^point
  const int point = exp10 + 1;
  const size_t n = digits.size();
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (static_cast<size_t>(point) >= n) {
    out += digits;
    out.append(static_cast<size_t>(point) - n, '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(point));
    out += '.';
    out.append(digits, static_cast<size_t>(point), std::string::npos);
  }
}

std::string plain_decimal(double d) {
  std::string out;
  append_plain_decimal(d, out);
  return out;
}

}  // namespace kesvo
