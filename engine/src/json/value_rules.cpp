/*
 * Gives loosely typed JSON values their shared meanings: truthiness, coercion to a double, strict
 * parsing of decimal integer and float texts, normalising float results back to values, two
 * equalities, saturating integer conversions, ties-to-even rounding, string lists and size
 * counting. to_number leans on parse_float_text for strings, and loose_equal falls back on
 * strict_equal unless both sides are numbers or booleans. The functions keep no state.
 */
#include "json/value_rules.h"

#include <cmath>
#include <limits>

#include <fast_float/fast_float.h>

namespace kesvo {

bool truthy(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return false;
    case Value::Type::Bool: return v.as_bool();
    case Value::Type::UInt: return v.as_uint() != 0;
    case Value::Type::Int: return v.as_int() != 0;
    // A NaN is truthy here, since NaN != 0.0 holds; -0.0 is falsy because it equals 0.0.
    case Value::Type::Double: return v.as_double() != 0.0;
    case Value::Type::String: return !v.as_string().empty();
    case Value::Type::Array: return !v.as_array().empty();
    case Value::Type::Object: return !v.as_object().empty();
  }
  return false;
}

namespace {

// Only ASCII capitals are folded, so lower_word must already be lowercase.
bool equals_ignore_case(std::string_view s, std::string_view lower_word) {
  if (s.size() != lower_word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

// The digits of s from position i on (at least one, nothing else), or
// nothing when there are none, another character, or a value above limit.
std::optional<uint64_t> decimal_digits(std::string_view s, size_t i, uint64_t limit) {
  // An empty digit run, such as the text "+" alone, gives nothing.
  if (i == s.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    const auto d = static_cast<uint64_t>(s[i] - '0');
    // v * 10 + d stays within limit exactly when v <= (limit - d) / 10. With limit 2^63 and v =
    // 922337203685477580, d = 8 passes ((2^63 - 8) / 10 is 922337203685477580), but d = 9 fails
    // ((2^63 - 9) / 10 is 922337203685477579).
    if (v > (limit - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

std::optional<uint64_t> parse_decimal_u64(std::string_view s) {
  // A leading '-' is not skipped, so the digit loop rejects it.
  return decimal_digits(s, !s.empty() && s[0] == '+' ? 1 : 0, UINT64_MAX);
}

std::optional<int64_t> parse_decimal_i64(std::string_view s) {
  const bool negative = !s.empty() && s[0] == '-';
  const size_t start = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // A negative value may reach 2^63 in magnitude, one more than the largest positive.
  const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX};
  const std::optional<uint64_t> magnitude = decimal_digits(s, start, limit);
  if (!magnitude) return std::nullopt;
  // -2^63 has no positive counterpart: negate in unsigned arithmetic.
  return negative ? static_cast<int64_t>(~*magnitude + 1) : static_cast<int64_t>(*magnitude);
}

std::optional<double> parse_float_text(std::string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  std::string_view body = s.substr(i);
  if (equals_ignore_case(body, "inf") || equals_ignore_case(body, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  // Any sign is dropped for nan: "-nan" gives the same quiet NaN.
  if (equals_ignore_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Validate the grammar ourselves, then let fast_float do the correctly
  // rounded conversion of the unsigned part.
  size_t j = 0;
  // The digit counts on each side let "." alone be rejected and tell the retry below whether a
  // leading zero is needed.
  size_t int_digits = 0;
  while (j < body.size() && is_digit(body[j])) ++j, ++int_digits;
  size_t frac_digits = 0;
  if (j < body.size() && body[j] == '.') {
    ++j;
    while (j < body.size() && is_digit(body[j])) ++j, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
    ++j;
    if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
    size_t exp_digits = 0;
    while (j < body.size() && is_digit(body[j])) ++j, ++exp_digits;
    // An exponent mark needs digits: "1e" and "1e+" are rejected.
    if (exp_digits == 0) return std::nullopt;
  }
  // Any leftover character, whitespace included, rejects the whole text.
  if (j != body.size()) return std::nullopt;
  double d = 0;
  const char* first = body.data();
  const char* last = body.data() + body.size();
  auto r = fast_float::from_chars(first, last, d);
  if (r.ptr != last) {
    // fast_float wants a digit before the point ("1." or ".5" forms): retry
    // with an explicit zero so both forms convert identically.
    std::string fixed;
    fixed.reserve(body.size() + 2);
    if (int_digits == 0) fixed += '0';
    for (size_t k = 0; k < body.size(); ++k) {
      fixed += body[k];
      // Inserting the zeros turns "1." into "1.0", ".5" into "0.5" and "1.e3" into "1.0e3".
      if (body[k] == '.' && (k + 1 == body.size() || !is_digit(body[k + 1]))) fixed += '0';
    }
    r = fast_float::from_chars(fixed.data(), fixed.data() + fixed.size(), d);
    if (r.ptr != fixed.data() + fixed.size()) return std::nullopt;
  }
  // The sign is applied after converting the unsigned body, so "-0" gives -0.0.
  return neg ? -d : d;
}

double to_number(const Value& v) {
  switch (v.type()) {
    case Value::Type::UInt:
    case Value::Type::Int:
    case Value::Type::Double: return v.number_as_double();
    // A string that does not parse gives 0, but "nan" parses and gives NaN.
    case Value::Type::String: return parse_float_text(v.as_string()).value_or(0.0);
    case Value::Type::Bool: return v.as_bool() ? 1.0 : 0.0;
    default: return 0.0;
  }
}

Value number_value(double x) {
  if (!std::isfinite(x)) return Value();
  // The bound keeps the cast below 2^63, where it is defined. For example, 3.0 becomes the integer
  // 3, -0.0 becomes 0, and 2.5 stays a double.
  if (x == std::trunc(x) && std::fabs(x) < 9.22e18) return Value::from_i64(static_cast<int64_t>(x));
  return Value(x);
}

bool strict_equal(const Value& a, const Value& b) {
  using T = Value::Type;
  const T ta = a.type();
  const T tb = b.type();
  // Two integers are equal only when they have the same integer type and the same value.
  if (a.is_integer() && b.is_integer()) {
    return ta == tb && (ta == T::UInt ? a.as_uint() == b.as_uint() : a.as_int() == b.as_int());
  }
  // Past the integer case, differing types never match, so the integer 3 and the double 3.0
  // differ.
  if (ta != tb) return false;
  switch (ta) {
    case T::Null: return true;
    case T::Bool: return a.as_bool() == b.as_bool();
    // Plain double comparison: NaN never equals itself, and 0.0 equals -0.0.
    case T::Double: return a.as_double() == b.as_double();
    case T::String: return a.as_string() == b.as_string();
    case T::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!strict_equal(x[i], y[i])) return false;
      }
      return true;
    }
    case T::Object: {
      const Object& x = a.as_object();
      const Object& y = b.as_object();
      // With equal sizes, every key of x must be found in y with a strictly equal value.
      if (x.size() != y.size()) return false;
      for (const Member& m : x) {
        const Value* other = y.find(m.key);
        if (!other || !strict_equal(m.value, *other)) return false;
      }
      return true;
    }
    default: return false;
  }
}

bool loose_equal(const Value& a, const Value& b) {
  const bool na = a.is_number() || a.is_bool();
  const bool nb = b.is_number() || b.is_bool();
  // true and 1 compare as 1.0 == 1.0. Strings are not coerced, so "1" and 1 go to strict_equal and
  // differ.
  if (na && nb) return to_number(a) == to_number(b);
  return strict_equal(a, b);
}

int64_t to_i64(double x) {
  if (std::isnan(x)) return 0;
  // The literal rounds to 2^63 as a double, so anything at or above 2^63 saturates, and every
  // value cast below it fits.
  if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(x);
}

int32_t to_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  // Values inside the range truncate toward zero: -2.7 gives -2.
  return static_cast<int32_t>(x);
}

double round_half_even(double x) {
  if (!std::isfinite(x)) return x;
  const double r = std::round(x);  // ties away from zero
  // Exact ties are halved, rounded and doubled: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
  // round(1.75) = 4, and -2.5 gives -2.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

std::vector<std::string> string_list(const Value& v) {
  std::vector<std::string> out;
  if (v.is_string()) {
    out.emplace_back(v.as_string());
  } else if (v.is_array()) {
    for (const Value& item : v.as_array()) {
      // Non-string items are skipped: ["a", 1, "b"] gives "a" and "b".
      if (item.is_string()) out.emplace_back(item.as_string());
    }
  }
  return out;
}

void count_value(const Value& v, uint64_t limit, uint64_t& nodes, uint64_t& bytes) {
  // Once nodes exceeds limit, each further call still adds one to nodes but returns without
  // descending or adding string bytes.
  if (++nodes > limit) return;
  switch (v.type()) {
    case Value::Type::String: bytes += v.as_string().size(); break;
    case Value::Type::Array:
      for (const Value& e : v.as_array()) count_value(e, limit, nodes, bytes);
      break;
    case Value::Type::Object:
      for (const Member& m : v.as_object()) {
        // Key bytes are added before the member value is visited, even after the limit has been
        // passed.
        bytes += m.key.size();
        count_value(m.value, limit, nodes, bytes);
      }
      break;
    default: break;
  }
}

}  // namespace kesvo
