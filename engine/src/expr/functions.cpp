// Function dispatch and the helpers the function groups share.
#include "expr/functions.h"

#include <cmath>
#include <limits>

#include "expr/builtins.h"
#include "json/value_rules.h"

namespace kesvo {

namespace expr {


// Unsigned numbers pass through and strings are parsed as decimal; signed, floating and other
// values give no index.
std::optional<uint64_t> index_from_segment(const Value& segment) {
  if (segment.is_uint()) return segment.as_uint();
  if (segment.is_string()) return parse_decimal_u64(segment.as_string());
  return std::nullopt;
}

int64_t integer_of_number(const Value& v) {
  switch (v.type()) {
    case Value::Type::UInt:
      // Unsigned values above the int64 maximum clamp to it instead of wrapping negative.
      return v.as_uint() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                 ? std::numeric_limits<int64_t>::max()
                 : static_cast<int64_t>(v.as_uint());
    case Value::Type::Int: return v.as_int();
    case Value::Type::Double: return to_i64(v.as_double());
    default: return 0;
  }
}

int64_t integer_of_value(const Value& v) {
  // Non-numbers are first converted with to_number, then truncated to an integer.
  if (v.is_number()) return integer_of_number(v);
  return to_i64(to_number(v));
}

int64_t feature_mask(const EvalContext& ctx, std::string_view table, std::string_view name) {
  const Value* rules = ctx.lookup("rules");
  if (!rules) return 0;
  // The mask is rules.features[table][name]: numbers, numeric strings and booleans (1 or 0) count,
  // any other type gives 0.
  const Value& entry = (*rules)["features"][table][name];
  if (entry.is_number()) return integer_of_number(entry);
  if (entry.is_string()) return to_i64(to_number(entry));
  if (entry.is_bool()) return entry.as_bool() ? 1 : 0;
  return 0;
}

// Group boundaries are tested from the last group down, so each code reaches the first group whose
// start it is at or past; this relies on Op listing the groups in this order.
ExprResult call_builtin(Op code, EvalContext& ctx, Args& args, const Value& op) {
  if (code >= kFirstDecoder) return call_decoders(code, args);
  if (code >= kFirstCollection) return call_collections(code, args, op);
  if (code >= kFirstString) return call_strings(code, args);
  if (code >= kFirstBits) return call_bits(code, ctx, args);
  if (code >= kFirstArithmetic) return call_arithmetic(code, args);
  return call_comparison(code, args);
}

}  // namespace expr

bool is_function(std::string_view name) {
  const expr::Op code = expr::lookup_op(name);
  // Special forms sit below kFirstFunction and are not callable as functions.
  return code >= expr::kFirstFunction && code != expr::Op::Unknown;
}

ExprResult call_function(EvalContext& ctx, std::string_view name, Args& args, const Value& op) {
  const expr::Op code = expr::lookup_op(name);
  if (code < expr::kFirstFunction || code == expr::Op::Unknown) {
    return fail_msg("unknown expression op " + std::string(name));
  }
  return expr::call_builtin(code, ctx, args, op);
}

}  // namespace kesvo
