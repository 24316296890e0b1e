#include "json/json_reader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include <fast_float/fast_float.h>

#include "core/platform.h"
#include "json/arena.h"
#include "json/json_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesvo {

namespace {

// Checks the common case (a byte above the space) first.
inline bool is_ws(char c) {
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\t' || c == '\n' || c == '\r');
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Powers of ten that are exact doubles.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A member of an object still open: its key as read (a view of the input,
// or a stretch of OpenStacks::keys when it had escapes) and its value.
struct OpenMember {
  // The value is made from `args` in place.
  template <class... Args>
  OpenMember(const char* k, size_t n, size_t at, Args&&... args)
      : key(k), size(n), decoded_at(at), value(static_cast<Args&&>(args)...) {}

  const char* key;
  size_t size;
  size_t decoded_at;  // position in OpenStacks::keys, or kPlain
  Value value;
};
constexpr size_t kPlain = static_cast<size_t>(-1);

Value& last_value(std::vector<Value>& items) { return items.back(); }
Value& last_value(std::vector<OpenMember>& members) { return members.back().value; }

// The items and members of the arrays and objects still open, innermost
// last. An array or object is built once, at its exact size, when it
// closes. Kept per thread and reused, so reading a small request allocates
// nothing here; a stack that grew very large is let go after the read.
struct OpenStacks {
  std::vector<Value> items;
  std::vector<OpenMember> members;
  std::string keys;  // keys of open objects that had escapes
  std::string text;  // a string being decoded from escapes

  void clear() {
    items.clear();
    members.clear();
    keys.clear();
  }
  void release_if_large() {
    constexpr size_t kKeep = 4096;
    if (items.capacity() > kKeep) std::vector<Value>().swap(items);
    if (members.capacity() > kKeep) std::vector<OpenMember>().swap(members);
    if (keys.capacity() > kKeep * 16) std::string().swap(keys);
    if (text.capacity() > kKeep * 16) std::string().swap(text);
  }
};

class Reader {
 public:
  // With `hold`, the strings, arrays and objects made are marked as held
  // by the arena they are made in.
  Reader(std::string_view text, OpenStacks& stacks, bool hold)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), stacks_(stacks), hold_(hold) {}

  bool read_document(Value& out) {
    if (!parse_value(out, 0)) return false;
    skip_ws();
    if (p_ != end_) return fail_at("trailing characters", p_);
    return true;
  }

  std::string take_error() { return std::move(error_); }

 private:
  // Records the message with the position of the byte at `at`.
  bool fail_at(const char* message, const char* at) {
    size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q) {
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    }
    size_t column = static_cast<size_t>(at - line_start);
    if (at < end_) ++column;
    error_ = message;
    error_ += " at line ";
    error_ += std::to_string(line);
    error_ += " column ";
    error_ += std::to_string(column);
    return false;
  }
  bool fail_eof(const char* message) { return fail_at(message, end_); }

  void skip_ws() {
    while (p_ < end_ && is_ws(*p_)) ++p_;
  }

  bool parse_value(Value& out, int depth) {
    skip_ws();
    if (p_ == end_) return fail_eof("EOF while parsing a value");
    switch (*p_) {
      case '"': {
        std::string_view s;
        if (!parse_string(s)) return false;
        out = Value(s);
        if (hold_) out.mark_held();
        return true;
      }
      case '{':
      case '[': return parse_container(out, depth);
      default: return parse_literal(out);
    }
  }

  // An array or object; p_ is at its opening bracket.
  bool parse_container(Value& out, int depth) {
    if (depth + 1 > kMaxJsonDepth) return fail_at("recursion limit exceeded", p_);
    return *p_ == '{' ? parse_object(out, depth + 1) : parse_array(out, depth + 1);
  }

  // Reads the value that starts at p_ (after white space) into a new last
  // element of `stack`, made from `key...` and the value. Strings, numbers and
  // literals are made in their place on the stack: a value made elsewhere
  // and moved in costs a stalled 16-byte copy of bytes just written. An
  // array or object puts its own items on the stacks (which may move the
  // stack) and is stored once it is read.
  template <class Stack, class... Key>
  bool parse_onto(Stack& stack, int depth, const Key&... key) {
    if (p_ == end_) return fail_eof("EOF while parsing a value");
    switch (*p_) {
      case '"': {
        std::string_view s;
        if (!parse_string(s)) return false;
        stack.emplace_back(key..., s);
        if (hold_ && s.size() > Value::kInlineText) last_value(stack).mark_held();
        return true;
      }
      case '{':
      case '[': {
        Value v;
        if (!parse_container(v, depth)) return false;
        stack.emplace_back(key..., std::move(v));
        return true;
      }
      default:
        stack.emplace_back(key...);
        return parse_literal(last_value(stack));
    }
  }

  // A number, true, false or null; p_ is at its first byte.
  bool parse_literal(Value& out) {
    switch (*p_) {
      case 'n':
        if (!expect_ident("null")) return false;
        out.set_null();
        return true;
      case 't':
        if (!expect_ident("true")) return false;
        out.set_bool(true);
        return true;
      case 'f':
        if (!expect_ident("false")) return false;
        out.set_bool(false);
        return true;
      default:
        if (*p_ == '-' || is_digit(*p_)) return parse_number(out);
        return fail_at("expected value", p_);
    }
  }

  bool expect_ident(const char* word) {
    ++p_;  // first letter already matched
    for (const char* w = word + 1; *w; ++w, ++p_) {
      if (p_ == end_) return fail_eof("EOF while parsing a value");
      if (*p_ != *w) return fail_at("expected ident", p_);
    }
    return true;
  }

  bool parse_array(Value& out, int depth) {
    ++p_;  // '['
    skip_ws();
    if (p_ == end_) return fail_eof("EOF while parsing a list");
    if (*p_ == ']') {
      ++p_;
      out.set_array();
      if (hold_) out.mark_held();
      return true;
    }
    std::vector<Value>& items = stacks_.items;
    const size_t base = items.size();
    while (true) {
      if (!parse_onto(items, depth)) return false;
      skip_ws();
      if (p_ == end_) return fail_eof("EOF while parsing a list");
      if (*p_ == ',') {
        ++p_;
        skip_ws();
        if (p_ < end_ && *p_ == ']') return fail_at("trailing comma", p_);
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(base);
        out.set_array(Array(std::make_move_iterator(first), std::make_move_iterator(items.end())));
        if (hold_) out.mark_held();
        items.erase(first, items.end());
        return true;
      }
      return fail_at("expected `,` or `]`", p_);
    }
  }

  bool parse_object(Value& out, int depth) {
    ++p_;  // '{'
    skip_ws();
    if (p_ == end_) return fail_eof("EOF while parsing an object");
    if (*p_ == '}') {
      ++p_;
      out.set_object(0);
      if (hold_) out.mark_held();
      return true;
    }
    std::vector<OpenMember>& members = stacks_.members;
    std::string& keys = stacks_.keys;
    const size_t base = members.size();
    const size_t keys_base = keys.size();
    bool after_comma = false;
    while (true) {
      skip_ws();
      if (p_ == end_) return fail_eof("EOF while parsing a value");
      const char c = *p_;
      if (c != '"') {
        if (c == '}' && after_comma) return fail_at("trailing comma", p_);
        // Something that starts a JSON value of another type is a key of the
        // wrong type; anything else is simply not a key.
        if (c == '-' || is_digit(c) || c == '{' || c == '[' || c == 't' || c == 'f' || c == 'n')
          return fail_at("key must be a string", p_);
        return fail_at("expected `\"`", p_);
      }
      std::string_view key;
      bool escaped = false;
      if (!parse_string(key, escaped)) return false;
      size_t decoded_at = kPlain;
      if (escaped) {
        // The decoding buffer is reused by the next string: keep a copy.
        decoded_at = keys.size();
        keys.append(key);
      }
      skip_ws();
      if (p_ == end_) return fail_eof("EOF while parsing an object");
      if (*p_ != ':') return fail_at("expected `:`", p_);
      ++p_;
      skip_ws();
      if (!parse_onto(members, depth, key.data(), key.size(), decoded_at)) return false;
      skip_ws();
      if (p_ == end_) return fail_eof("EOF while parsing an object");
      if (*p_ == ',') {
        ++p_;
        after_comma = true;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        // A repeated key keeps its first position and takes the later value.
        // The members go into the room of the object's own block.
        OpenMember* first = members.data() + base;
        const size_t n = members.size() - base;
        out.set_object(n).fill(
            n,
            [first, &keys](size_t i) {
              const OpenMember& m = first[i];
              return std::string_view(m.decoded_at == kPlain ? m.key : keys.data() + m.decoded_at, m.size);
            },
            [first](size_t i) -> Value&& { return std::move(first[i].value); });
        if (hold_) out.mark_held();
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(base), members.end());
        keys.resize(keys_base);
        return true;
      }
      return fail_at("expected `,` or `}`", p_);
    }
  }

  // Reads four hex digits after "\u"; p_ points at the first digit.
  bool read_hex4(uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return fail_eof("unexpected end of hex escape");
      const int d = hex_digit(*p_);
      if (d < 0) return fail_at("invalid escape", p_);
      unit = unit * 16 + static_cast<uint32_t>(d);
      ++p_;
    }
    return true;
  }

  // The text of a string: a view of the input when it has no escapes,
  // otherwise of the reused buffer it is decoded into (valid until the next
  // string). The caller copies it once, where it is to live.
  bool parse_string(std::string_view& out) {
    bool escaped = false;
    return parse_string(out, escaped);
  }
  // `escaped` tells whether the text was decoded into the buffer.
  bool parse_string(std::string_view& out, bool& escaped) {
    ++p_;  // opening quote
    const char* start = p_;
    p_ = json_plain_run_end(p_, end_);
    if (p_ < end_ && *p_ == '"') {
      out = std::string_view(start, static_cast<size_t>(p_ - start));
      ++p_;
      return true;
    }
    std::string& text = stacks_.text;
    size_t len = 0;
    if (!decode_escaped(start, text, len)) return false;
    out = std::string_view(text.data(), len);
    escaped = true;
    return true;
  }

  // Decodes a string that has escapes into `text`, whose size serves as
  // room (grown as needed) and whose first `len` bytes are the result;
  // p_ is at the first byte that ended the plain run from `start`.
  bool decode_escaped(const char* start, std::string& text, size_t& len) {
    auto room = [&text, &len](size_t n) {
      if (text.size() - len < n) text.resize(text.size() * 2 > len + n + 64 ? text.size() * 2 : len + n + 64);
    };
    len = 0;
    room(static_cast<size_t>(p_ - start));
    std::memcpy(text.data(), start, static_cast<size_t>(p_ - start));
    len = static_cast<size_t>(p_ - start);
    while (true) {
      if (p_ == end_) return fail_eof("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return fail_at("control character (\\u0000-\\u001F) found while parsing a string", p_);
      ++p_;  // backslash
      if (p_ == end_) return fail_eof("EOF while parsing a string");
      room(4);
      char* w = text.data() + len;
      switch (*p_) {
        case '"': *w++ = '"'; ++p_; break;
        case '\\': *w++ = '\\'; ++p_; break;
        case '/': *w++ = '/'; ++p_; break;
        case 'b': *w++ = '\b'; ++p_; break;
        case 'f': *w++ = '\f'; ++p_; break;
        case 'n': *w++ = '\n'; ++p_; break;
        case 'r': *w++ = '\r'; ++p_; break;
        case 't': *w++ = '\t'; ++p_; break;
        case 'u': {
          ++p_;
          uint32_t unit;
          if (!read_hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at("invalid unicode code point", p_ - 1);
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (p_ == end_) return fail_eof("EOF while parsing a string");
            if (*p_ != '\\') return fail_at("lone leading surrogate in hex escape", p_);
            if (p_ + 1 == end_) return fail_eof("EOF while parsing a string");
            if (p_[1] != 'u') return fail_at("lone leading surrogate in hex escape", p_ + 1);
            p_ += 2;
            uint32_t low;
            if (!read_hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail_at("lone leading surrogate in hex escape", p_ - 1);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          w = encode_utf8(unit, w);
          break;
        }
        default:
          return fail_at("invalid escape", p_);
      }
      len = static_cast<size_t>(w - text.data());
      // The plain run up to the next escape or the end.
#if defined(__SSE2__)
      // Whole blocks are copied as they are and cut at the first special
      // byte, so short runs between escapes cost no call.
      const __m128i quote = _mm_set1_epi8('"');
      const __m128i backslash = _mm_set1_epi8('\\');
      const __m128i control_max = _mm_set1_epi8(0x1F);
      bool stopped = false;
      while (end_ - p_ >= 16) {
        room(16);
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text.data() + len), x);
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(x, control_max), x));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        const unsigned n = mask == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(mask));
        p_ += n;
        len += n;
        if (mask != 0) {
          stopped = true;
          break;
        }
      }
      if (stopped) continue;
#endif
      const char* run = p_;
      p_ = json_plain_run_end(p_, end_);
      room(static_cast<size_t>(p_ - run));
      std::memcpy(text.data() + len, run, static_cast<size_t>(p_ - run));
      len += static_cast<size_t>(p_ - run);
    }
  }

  static char* encode_utf8(uint32_t cp, char* w) {
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
  }

  // One pass over the literal: validates it, collects up to 19 significant
  // digits and the decimal exponent. Integers that fit stay integers; a
  // float whose digits and power of ten are both exact doubles is one
  // correctly rounded multiplication or division; anything else goes to
  // fast_float.
  bool parse_number(Value& out) {
    const char* start = p_;
    const bool neg = *p_ == '-';
    if (neg) {
      ++p_;
      if (p_ == end_) return fail_eof("EOF while parsing a value");
    }
    uint64_t digits = 0;   // significant digits read, up to 19 of them
    int significant = 0;  // how many significant digits there were
    int fraction = 0;     // how many of those came after the point
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && is_digit(*p_)) return fail_at("invalid number", p_);
    } else if (is_digit(*p_)) {
      while (p_ < end_ && is_digit(*p_)) {
        if (significant < 19) digits = digits * 10 + static_cast<uint64_t>(*p_ - '0');
        ++significant;
        ++p_;
      }
    } else {
      return fail_at("invalid number", p_);
    }
    const int int_digits = significant;
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_) return fail_eof("invalid number");
      if (!is_digit(*p_)) return fail_at("invalid number", p_);
      while (p_ < end_ && is_digit(*p_)) {
        // Zeros before the first significant digit only move the point.
        if (significant > 0 || *p_ != '0') {
          if (significant < 19) digits = digits * 10 + static_cast<uint64_t>(*p_ - '0');
          ++significant;
        }
        ++fraction;
        ++p_;
      }
      is_float = true;
    }
    int exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool exp_neg = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exp_neg = *p_++ == '-';
      if (p_ == end_) return fail_eof("invalid number");
      if (!is_digit(*p_)) return fail_at("invalid number", p_);
      while (p_ < end_ && is_digit(*p_)) {
        if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (exp_neg) exponent = -exponent;
      is_float = true;
    }
    if (!is_float) {
      if (int_digits <= 19 && integer_literal(digits, neg, out)) return true;
      if (int_digits == 20) {
        // The 20th digit may still fit an unsigned 64-bit integer.
        const uint64_t last = static_cast<uint64_t>(p_[-1] - '0');
        if (digits <= (UINT64_MAX - last) / 10 && integer_literal(digits * 10 + last, neg, out)) return true;
      }
    }
#if FLT_EVAL_METHOD == 0
    // Exact operands give a correctly rounded result (double arithmetic
    // without excess precision, which FLT_EVAL_METHOD 0 guarantees).
    const int power = exponent - fraction;
    if (significant <= 19 && digits <= (uint64_t{1} << 53) && power >= -22 && power <= 22) {
      double d = static_cast<double>(digits);
      d = power < 0 ? d / kExactPow10[-power] : d * kExactPow10[power];
      out.set_double(neg ? -d : d);
      return true;
    }
#endif
    if (significant <= 19) {
      // The digits are exact: the correctly rounded double comes from them
      // and the power of ten without reading the text again, unless the
      // value sits too close to a halfway point to tell (power2 < 0).
      const fast_float::adjusted_mantissa am =
          fast_float::compute_float<fast_float::binary_format<double>>(exponent - fraction, digits);
      if (am.power2 >= 0) {
        double d = 0;
        fast_float::to_float(neg, am, d);
        if (std::isinf(d)) return fail_at("number out of range", p_ - 1);
        out.set_double(d);
        return true;
      }
    }
    double d = 0;
    auto r = fast_float::from_chars(start, p_, d);
    if (r.ptr != p_) return fail_at("invalid number", p_ - 1);
    if (std::isinf(d)) return fail_at("number out of range", p_ - 1);
    out.set_double(d);
    return true;
  }

  // An integer literal: unsigned when not negative, signed when it fits
  // (down to -2^63); "-0" is the float -0.0. False for a negative literal
  // below -2^63, which reads as a float.
  bool integer_literal(uint64_t magnitude, bool neg, Value& out) {
    if (!neg) {
      out.set_u64(magnitude);
      return true;
    }
    if (magnitude == 0) {
      out.set_double(-0.0);
      return true;
    }
    if (magnitude > (uint64_t{1} << 63)) return false;
    out.set_i64(static_cast<int64_t>(0 - magnitude));
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  OpenStacks& stacks_;
  const bool hold_;
  std::string error_;
};

}  // namespace

namespace {

Result<Value, std::string> read_with(std::string_view text, bool hold) {
  KESVO_THREAD_LOCAL OpenStacks stacks;
  Reader reader(text, stacks, hold);
  Value out;
  const bool ok = reader.read_document(out);
  // A failed read leaves the values read so far on the stacks.
  stacks.clear();
  stacks.release_if_large();
  if (!ok) return fail_msg(reader.take_error());
  return out;
}

}  // namespace

Result<Value, std::string> read_json(std::string_view text) { return read_with(text, false); }

Result<Value, std::string> read_json(std::string_view text, Arena& arena) {
  ArenaScope scope(arena);
  return read_with(text, true);
}

}  // namespace kesvo
