// String functions. Texts are UTF-8; "len", "lower", "capitalize" and the
// trims work on Unicode characters, the prefix, suffix and search tests on
// bytes.
#include <charconv>
#include <cmath>

#include "core/unicode_case.h"
#include "core/utf8.h"
#include "expr/builtins.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/value_rules.h"

namespace kesvo::expr {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; ASCII and lead bytes never do, so these bytes
// never start a character.
inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character at a time and advances i only past characters already known to be
// whitespace, so the view starts on a lead byte; for "  ab", i stops at 2 and the result is "ab".
std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t next = i;
    if (!is_unicode_whitespace(utf8_next(s, next))) break;
    i = next;
  }
  return s.substr(i);
}

// Each round backs up over continuation bytes to the lead byte of the last character, decodes it
// there and drops it when it is whitespace, so end always stays on a character boundary.
std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && is_continuation(static_cast<unsigned char>(s[start]))) --start;
    size_t probe = start;
    if (!is_unicode_whitespace(utf8_next(s, probe))) break;
    end = start;
  }
  return s.substr(0, end);
}

// Only the first character is uppercased; its mapping can yield up to three code points, which are
// re-encoded in front of the unchanged remaining bytes. Empty text comes back as it is.
Value capitalize(std::string_view s) {
  if (s.empty()) return Value(s);
  size_t i = 0;
  uint32_t mapped[3];
  const size_t n = unicode_upper(utf8_next(s, i), mapped);
  if (i > s.size()) i = s.size();  // a truncated sequence at the end of malformed text
  std::string out;
  // The extra 8 bytes leave room for the first character growing when uppercased.
  out.reserve(s.size() + 8);
  for (size_t k = 0; k < n; ++k) utf8_append(mapped[k], out);
  out.append(s.substr(i));
  return Value(std::move(out));
}

// Strings test for a byte substring and need a string needle; arrays compare each element with
// loose_equal; objects test for a key, a non-string needle reading as the empty key; any other
// container gives false.
bool contains(const Value& c, const Value& x) {
  switch (c.type()) {
    case Value::Type::String:
      return x.is_string() && c.as_string().find(x.as_string()) != std::string::npos;
    case Value::Type::Array:
      for (const Value& e : c.as_array()) {
        if (loose_equal(e, x)) return true;
      }
      return false;
    case Value::Type::Object: return c.as_object().contains(x.string_or_empty());
    default: return false;
  }
}

// A non-string subject gives null, while non-string pattern or replacement arguments read as empty
// strings.
ExprResult replace(const Value& subject, const Value& from_arg, const Value& to_arg) {
  if (!subject.is_string()) return Value();
  const std::string_view s = subject.as_string();
  const std::string_view from = from_arg.string_or_empty();
  const std::string_view to = to_arg.string_or_empty();
  // Count the occurrences and check the result length before building it.
  uint64_t k = 0;
  if (from.empty()) {
    // With an empty pattern, `to` goes before each character and once at the end, so k is the
    // character count plus one: "ab" gives k = 3.
    k = utf8_length(s) + 1;
  } else {
    for (size_t pos = s.find(from); pos != std::string_view::npos; pos = s.find(from, pos + from.size())) ++k;
  }
  uint64_t grown = 0;
  // Each match removes from.size() bytes and adds to.size(); for s = "aXbX", from = "X", to =
  // "yy": k = 2, length = 4 - 2 = 2, grown = 4, result 6 bytes. An empty pattern removes nothing.
  uint64_t length = s.size() - k * from.size();
  if (__builtin_mul_overflow(k, static_cast<uint64_t>(to.size()), &grown) ||
      __builtin_add_overflow(length, grown, &length) || length > kMaxValueBytes) {
    // A result whose size overflows 64 bits or exceeds kMaxValueBytes fails before any memory is
    // reserved.
    return fail_limit(kTextSizeLimit);
  }
  std::string out;
  out.reserve(length);
  if (from.empty()) {
    // `to` goes before every character and at the end.
    for (size_t i = 0; i < s.size(); ++i) {
      // Inserting only before non-continuation bytes keeps multi-byte characters whole.
      if (!is_continuation(static_cast<unsigned char>(s[i]))) out.append(to);
      out += s[i];
    }
    out.append(to);
  } else {
    size_t last = 0;
    // The search resumes after the previous match, as the counting loop does, so matches never
    // overlap and the output size matches the reservation.
    for (size_t pos = s.find(from); pos != std::string_view::npos; pos = s.find(from, last)) {
      out.append(s.substr(last, pos - last));
      out.append(to);
      last = pos + from.size();
    }
    out.append(s.substr(last));
  }
  return Value(std::move(out));
}

// The limit is checked after every argument, so the call stops at the first one that takes the
// total past kMaxValueBytes.
ExprResult str_concat(const Args& args) {
  std::string out;
  for (const Value& a : args) {
    append_text_of(a, out);
    if (out.size() > kMaxValueBytes) return fail_limit(kTextSizeLimit);
  }
  return Value(std::move(out));
}

}  // namespace

void append_text_of(const Value& v, std::string& out) {
  // 24 bytes hold any 64-bit integer in decimal, sign included.
  char buf[24];
  switch (v.type()) {
    case Value::Type::Null: return;
    case Value::Type::UInt: {
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_uint());
      out.append(buf, r.ptr);
      return;
    }
    case Value::Type::Int: {
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, r.ptr);
      return;
    }
    case Value::Type::Double: {
      const double d = v.as_double();
      // Whole doubles below 1e15 in magnitude print as integers (3.0 gives "3"); fractions, larger
      // values, NaN and infinities go to format_double.
      if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));  // -0.0 gives "0"
        out.append(buf, r.ptr);
      } else {
        format_double(d, out);
      }
      return;
    }
    case Value::Type::String: out += v.as_string(); return;
    // Booleans, arrays and objects are written as JSON text.
    default: write_json(v, out); return;
  }
}

ExprResult call_strings(Op code, Args& args) {
  // A call with no arguments reads args[0] as null.
  const Value& a = args[0];
  switch (code) {
    case Op::Len:
      switch (a.type()) {
        // Strings count Unicode characters, arrays their elements, objects their members; other
        // types give null.
        case Value::Type::String: return Value::from_u64(utf8_length(a.as_string()));
        case Value::Type::Array: return Value::from_u64(a.as_array().size());
        case Value::Type::Object: return Value::from_u64(a.as_object().size());
        default: return Value();
      }
    case Op::Lower: {
      if (!a.is_string()) return Value();
      std::string out;
      append_lower_utf8(a.as_string(), out);
      return Value(std::move(out));
    }
    case Op::Capitalize:
      if (!a.is_string()) return Value();
      return capitalize(a.as_string());
    case Op::TrimStart:
      if (!a.is_string()) return Value();
      return Value(trim_start(a.as_string()));
    case Op::TrimEnd:
      if (!a.is_string()) return Value();
      return Value(trim_end(a.as_string()));
    case Op::StartsWith:
      if (!a.is_string()) return Value(false);
      // A non-string subject gives false; a non-string second argument reads as empty, which every
      // string starts with, so the result is true.
      return Value(std::string_view(a.as_string()).starts_with(args[1].string_or_empty()));
    case Op::EndsWith:
      if (!a.is_string()) return Value(false);
      return Value(std::string_view(a.as_string()).ends_with(args[1].string_or_empty()));
    case Op::Contains: return Value(contains(a, args[1]));
    case Op::Replace: return replace(a, args[1], args[2]);
    case Op::ToString: {
      // A string is moved out unchanged instead of being rebuilt.
      if (a.is_string()) return args.take(0);
      std::string out;
      append_text_of(a, out);
      return Value(std::move(out));
    }
    case Op::StrConcat: return str_concat(args);
    // Any non-string, null included, becomes the empty string.
    case Op::Text: return a.is_string() ? args.take(0) : Value("");
    case Op::ParseJson: {
      // Non-strings pass through unchanged; text that fails to parse gives null rather than an
      // error.
      if (!a.is_string()) return args.take(0);
      Result<Value, std::string> parsed = read_json(a.as_string());
      if (!parsed.ok()) return Value();
      return std::move(parsed).value();
    }
    default: return Value();
  }
}

}  // namespace kesvo::expr
