// Arithmetic functions. Results pass through number_value: non-finite
// results become null and whole results integers.
#include <cmath>

#include "expr/builtins.h"
#include "json/value_rules.h"

namespace kesvo::expr {

namespace {

// Builds [0, 1, …, n-1] from to_number(n); a fractional count truncates (3.7 gives [0,1,2]), NaN
// or a negative gives an empty array, and infinity or 100000 and above fails with the value size
// limit.
ExprResult range_of(const Value& n) {
  double m = to_number(n);
  if (std::isnan(m) || m < 0) m = 0;
  if (std::isinf(m) || m >= 100000.0) return fail_limit(kValueSizeLimit);
  const auto t = static_cast<uint64_t>(m);
  Array out;
  out.reserve(t);
  for (uint64_t i = 0; i < t; ++i) out.emplace_back(Value::from_u64(i));
  return Value(std::move(out));
}

}  // namespace

ExprResult call_arithmetic(Op code, Args& args) {
  const Value& a = args[0];
  const Value& b = args[1];
  switch (code) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
    case Op::Div:
    case Op::Min:
    case Op::Max: {
      // Strings and other non-numbers are not coerced here: any non-number operand makes the
      // result null.
      if (!a.is_number() || !b.is_number()) return Value();
      const double x = a.number_as_double();
      const double y = b.number_as_double();
      switch (code) {
        case Op::Add: return number_value(x + y);
        case Op::Sub: return number_value(x - y);
        case Op::Mul: return number_value(x * y);
        // A zero divisor gives an infinite or NaN quotient, which number_value turns into null.
        case Op::Div: return number_value(x / y);
        case Op::Min: return number_value(y < x ? y : x);
        default: return number_value(y > x ? y : x);
      }
    }
    // Num is the one function here that converts any value through to_number instead of requiring
    // a number.
    case Op::Num: return number_value(to_number(a));
    case Op::Floor:
      if (!a.is_number()) return Value();
      return number_value(std::floor(a.number_as_double()));
    case Op::RoundHalfEven:
      if (!a.is_number()) return Value();
      return number_value(round_half_even(a.number_as_double()));
    case Op::Remap: {
      // Needs exactly five numbers x, in_lo, in_hi, out_lo, out_hi and maps linearly: x 5 from
      // [0,10] to [0,100] gives 0 + 100 * (5 / 10) = 50; equal in_lo and in_hi divide by zero and
      // give null.
      if (args.size() != 5) return Value();
      for (const Value& v : args) {
        if (!v.is_number()) return Value();
      }
      const double x = args[0].number_as_double();
      const double in_lo = args[1].number_as_double();
      const double in_hi = args[2].number_as_double();
      const double out_lo = args[3].number_as_double();
      const double out_hi = args[4].number_as_double();
      return number_value(out_lo + (out_hi - out_lo) * ((x - in_lo) / (in_hi - in_lo)));
    }
    case Op::Range: return range_of(a);
    default: return Value();
  }
}

}  // namespace kesvo::expr
