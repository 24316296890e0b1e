/*
 * Converts between HSV and RGB with the hexcone model: hsv_to_rgb works on fractions from 0 to 1,
 * and rgb_to_hsv reads a hex string and returns rounded degrees and 0 to 255 values.
 */
#include "data/colour.h"

#include <algorithm>
#include <cmath>

#include "core/hex.h"
#include "core/round_decimals.h"
#include "json/value_rules.h"

namespace kesvo {

Rgb hsv_to_rgb(double h, double s, double v) {
  if (s == 0.0) return {v, v, v};
  const double x = 6.0 * h;
  const int64_t i = to_i64(std::floor(x));
  const double f = x - static_cast<double>(i);
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - s * f);
  const double t = v * (1.0 - s * (1.0 - f));
  // C++ modulo keeps the sign, so a negative hue is wrapped by adding 6: h = -0.1 gives x = -0.6,
  // i = -1, sector 5.
  int64_t sector = i % 6;
  if (sector < 0) sector += 6;
  switch (sector) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
  }
}

Result<Value, std::string> rgb_to_hsv(std::string_view rrggbb) {
  const double r = KESVO_TRY(hex_field(rrggbb, 0, 2)) / 255.0;
  const double g = KESVO_TRY(hex_field(rrggbb, 2, 4)) / 255.0;
  const double b = KESVO_TRY(hex_field(rrggbb, 4, 6)) / 255.0;
  const double mx = std::max(r, std::max(g, b));
  const double mn = std::min(r, std::min(g, b));
  double hue = 0.0;
  double sat = 0.0;
  if (mx != mn) {
    const double span = mx - mn;
    sat = span / mx;
    const double rc = (mx - r) / span;
    const double gc = (mx - g) / span;
    const double bc = (mx - b) / span;
    double raw;
    if (r == mx) {
      raw = bc - gc;
    } else if (g == mx) {
      raw = 2.0 + rc - bc;
    } else {
      raw = 4.0 + gc - rc;
    }
    // Magenta FF00FF takes the red branch with raw = 0 - 1 = -1; fmod keeps -1/6 negative and the
    // wrap gives 5/6, shown as 300 degrees.
    hue = std::fmod(raw / 6.0, 1.0);
    if (hue < 0) hue += 1.0;
  }
  Object o;
  o.reserve(3);
  o.append_new("h", Value(round_to(hue * 360.0, 1)));
  o.append_new("s", Value(round_to(sat * 255.0, 1)));
  o.append_new("v", Value(round_to(mx * 255.0, 1)));
  return Value(std::move(o));
}

}  // namespace kesvo
