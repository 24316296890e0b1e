/*
 * Provides the helpers strategies share. These are the two keep lists and EmbeddedJson, which
 * either refers to a structured value or owns the parse of its JSON text. There are also base64
 * and hex wrappers, and the spaced JSON writer. The writer streams a value through a JsonSink
 * subclass that normalises numbers unless their governing name is kept.
 */
#include "adapter/strategy_support.h"

#include "core/base64.h"
#include "core/hex.h"
#include "data/dp_kind.h"
#include "json/json_writer.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

constexpr std::string_view kColourKeys[] = {"h", "s", "v"};
constexpr std::string_view kElectricityKeys[] = {"voltage",       "electricCurrent", "power",        "reactivePower",
                                                 "apparentPower", "powerFactor",     "electricTotal"};

// A linear scan, comparing names byte for byte.
bool kept(KeepList keep, std::string_view name) {
  for (std::string_view k : keep) {
    if (k == name) return true;
  }
  return false;
}

// The spaced text strategies hand to the host: ", " and ": " separators,
// and numbers as whole integers where they are whole, except under the
// member names that keep their numbers as they are.
struct SpacedSink : JsonSink {
  KeepList keep;
  // key is the governing name of v, the member name or, inside arrays, the array's own name.
  void scalar(const Value& v, std::string_view key) {
    if (v.is_number() && !kept(keep, key)) {
      // For example, 3.0 under "count" is written as 3, while under "voltage" it keeps its double
      // form.
      write_json_scalar(number_value(v.number_as_double()), out);
    } else {
      write_json_scalar(v, out);
    }
  }
};

constexpr JsonSeparators kSpacedSeparators{", ", ": "};

}  // namespace

const KeepList colour_keys{kColourKeys};
const KeepList electricity_keys{kElectricityKeys};

// A non-string is referenced, not copied, so it must outlive this object; a string's parse result
// is owned.
EmbeddedJson::EmbeddedJson(const Value& v) {
  if (v.is_string()) {
    owned_ = parse_embedded_json(v);
  } else {
    ref_ = &v;
  }
}

std::optional<std::string> decode_base64(const Value& raw) {
  if (!raw.is_string()) return std::nullopt;
  // Non-strings give nothing rather than being decoded as empty.
  return base64_decode_filtered(raw.as_string());
}

int64_t round_to_i64(double x) { return to_i64(round_half_even(x)); }

void append_hex(std::string& out, int64_t v, int width) {
  // A zero or negative width means no padding.
  append_hex_padded(out, static_cast<uint64_t>(v), width > 0 ? static_cast<size_t>(width) : 0);
}

void append_hex(std::string& out, double x, int width) { append_hex(out, to_i64(x), width); }

void write_spaced_json(const Value& value, KeepList keep, std::string& out) {
  SpacedSink sink{{out}, keep};
  write_json_to(sink, value, kSpacedSeparators);
}

Value spaced_json_text(const Value& value, KeepList keep) {
  std::string out;
  write_spaced_json(value, keep, out);
  return Value(std::move(out));
}

}  // namespace kesvo
