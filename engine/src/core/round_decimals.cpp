#include "core/round_decimals.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include <fast_float/fast_float.h>

namespace kesvo {

double round_to(double x, int digits) {
  if (!std::isfinite(x)) return x;
  if (digits < 0) digits = 0;
  // Every double is exact with 1074 decimals; more change nothing.
  if (digits > 1074) return x;
  // Up to 309 integer digits, the point, the decimals and a sign.
  char small[128];
  std::string large;
  char* buf = small;
  size_t cap = sizeof small;
  if (digits > 100) {
    large.resize(static_cast<size_t>(digits) + 320);
    buf = large.data();
    cap = large.size();
  }
  auto r = std::to_chars(buf, buf + cap, x, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) {
    large.resize(static_cast<size_t>(digits) + 320);
    buf = large.data();
    r = std::to_chars(buf, buf + large.size(), x, std::chars_format::fixed, digits);
    if (r.ec != std::errc()) return x;
  }
  double out = x;
  fast_float::from_chars(buf, r.ptr, out);
  return out;
}

}  // namespace kesvo
