#include "json/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "json/json_scan.h"
#include "json/shortest_digits.h"
#include "json/text_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesvo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Room for any number: the longest double text is 24 bytes, the longest
// integer 20; a double is written with fixed runs that may reach 35 bytes.
constexpr size_t kNumberRoom = 40;

// The shortest round-trip text of a finite double at `p`; see format_double.
char* format_finite_double(double d, char* p) {
  if (std::signbit(d)) *p++ = '-';
  if (d == 0) {
    std::memcpy(p, "0.0", 3);
    return p + 3;
  }
  const ShortestDigits s = shortest_digits(d);
  const char* const digits = s.digits;
  const int n = s.count;
  const int point = s.point;  // value = 0.digits x 10^point
  // Digits and zeros are moved in fixed runs of 16 (n <= 17), not by
  // calls for a few bytes: what lands past the text is overwritten or left
  // in the room the caller reserved.
  if (point > -5 && point <= 16) {
    if (point <= 0) {
      std::memcpy(p, "0.0000", 6);
      p += 2 - point;
      std::memcpy(p, digits, 16);
      std::memcpy(p + 16, digits + 16, 1);
      p += n;
    } else if (point >= n) {
      std::memcpy(p, digits, 16);
      p += n;
      std::memset(p, '0', 16);
      p += point - n;
      std::memcpy(p, ".0", 2);
      p += 2;
    } else {
      std::memcpy(p, digits, 16);
      p += point;
      *p++ = '.';
      std::memcpy(p, digits + point, 16);
      p += n - point;
    }
  } else {
    *p++ = digits[0];
    if (n > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, 16);
      p += n - 1;
    }
    *p++ = 'e';
    p = std::to_chars(p, p + 8, point - 1).ptr;
  }
  return p;
}

// What each byte becomes inside a JSON string: itself, a two-byte escape
// or a \u00XX escape. An entry is eight bytes (the text, then its length)
// so it is copied whole with one store and no branch on the byte's kind;
// the bytes past the length are overwritten by what follows.
struct ByteText {
  char text[7];
  uint8_t size;
};
static_assert(sizeof(ByteText) == 8);

constexpr std::array<ByteText, 256> make_byte_texts() {
  std::array<ByteText, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    ByteText& e = t[c];
    char second = 0;
    switch (c) {
      case '"': second = '"'; break;
      case '\\': second = '\\'; break;
      case '\b': second = 'b'; break;
      case '\t': second = 't'; break;
      case '\n': second = 'n'; break;
      case '\f': second = 'f'; break;
      case '\r': second = 'r'; break;
      default: break;
    }
    if (second != 0) {
      e.text[0] = '\\';
      e.text[1] = second;
      e.size = 2;
    } else if (c < 0x20) {
      const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      for (int i = 0; i < 6; ++i) e.text[i] = u[i];
      e.size = 6;
    } else {
      e.text[0] = static_cast<char>(c);
      e.size = 1;
    }
  }
  return t;
}

constexpr std::array<ByteText, 256> kByteText = make_byte_texts();

// The longest text of one byte, and the room one put_byte needs.
constexpr size_t kMaxEscape = 6;
constexpr size_t kPutRoom = sizeof(ByteText);

// Writes a string byte's text at `p`; needs kPutRoom bytes of room.
inline char* put_byte(unsigned char c, char* p) {
  const ByteText& e = kByteText[c];
  std::memcpy(p, &e, sizeof e);
  return p + e.size;
}

// The escape of a special byte at `p`.
char* write_escape(unsigned char c, char* p) {
  const ByteText& e = kByteText[c];
  std::memcpy(p, e.text, e.size);
  return p + e.size;
}

// Compact text written straight into the storage of a std::string or a
// TextBuffer, which is grown ahead of each piece and cut to the text's
// length at the end. With a consumer, the text written so far is handed
// over and dropped whenever it passes the piece size at the end of a value.
template <class Text>
class CompactWriter {
 public:
  using Consume = void (*)(void*, std::string_view);

  CompactWriter(Text& out, Consume consume = nullptr, void* context = nullptr)
      : out_(out), base_(out.size()), consume_(consume), context_(context) {
    out_.resize(out_.capacity() > base_ + 64 ? out_.capacity() : base_ + 256);
    p_ = out_.data() + base_;
    end_ = out_.data() + out_.size();
  }

  void value(const Value& v) {
    switch (v.type()) {
      case Value::Type::Null: literal("null", 4); break;
      case Value::Type::Bool: v.as_bool() ? literal("true", 4) : literal("false", 5); break;
      case Value::Type::UInt:
        room(kNumberRoom);
        p_ = std::to_chars(p_, p_ + kNumberRoom, v.as_uint()).ptr;
        break;
      case Value::Type::Int:
        room(kNumberRoom);
        p_ = std::to_chars(p_, p_ + kNumberRoom, v.as_int()).ptr;
        break;
      case Value::Type::Double:
        if (!std::isfinite(v.as_double())) {
          literal("null", 4);
        } else {
          room(kNumberRoom);
          p_ = format_finite_double(v.as_double(), p_);
        }
        break;
      case Value::Type::String: string(v.as_string()); break;
      case Value::Type::Array: {
        room(1);
        *p_++ = '[';
        bool first = true;
        prefetch_children(v.as_array());
        for (const Value& item : v.as_array()) {
          if (!first) {
            room(1);
            *p_++ = ',';
          }
          first = false;
          value(item);
        }
        room(1);
        *p_++ = ']';
        break;
      }
      case Value::Type::Object: {
        room(1);
        *p_++ = '{';
        bool first = true;
        prefetch_children(v.as_object());
        for (const Member& m : v.as_object()) {
          if (!first) {
            room(1);
            *p_++ = ',';
          }
          first = false;
          string(m.key);
          room(1);
          *p_++ = ':';
          value(m.value);
        }
        room(1);
        *p_++ = '}';
        break;
      }
    }
    if (consume_ && static_cast<size_t>(p_ - out_.data()) - base_ >= kPiece) hand_over();
  }

  void string(std::string_view s) {
    const char* q = s.data();
    const char* end = q + s.size();
    if (s.size() <= kShortString) {
      // Most keys and strings are short: copied byte by byte through the
      // table with room for every byte escaped, which costs less than
      // finding the runs first.
      // The position is kept in a local: a store through it could change
      // p_, so with p_ itself every byte would wait for the last store.
      room(s.size() * kMaxEscape + kPutRoom + 2);
      char* p = p_;
      *p++ = '"';
      for (; q < end; ++q) p = put_byte(static_cast<unsigned char>(*q), p);
      *p++ = '"';
      p_ = p;
      return;
    }
    room(1);
    *p_++ = '"';
#if defined(__SSE2__)
    // Whole blocks of 16 bytes are copied as they are; a block holding a
    // byte to escape is kept up to that byte and the rest of it goes
    // through the table, as does the last part shorter than a block.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control_max = _mm_set1_epi8(0x1F);
    while (end - q >= 16) {
      room(16 * kMaxEscape + kPutRoom);
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), x);
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                        _mm_cmpeq_epi8(_mm_min_epu8(x, control_max), x));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (mask == 0) {
        q += 16;
        p_ += 16;
        continue;
      }
      const char* block_end = q + 16;
      const unsigned n = static_cast<unsigned>(__builtin_ctz(mask));
      q += n;
      char* p = p_ + n;
      for (; q < block_end; ++q) p = put_byte(static_cast<unsigned char>(*q), p);
      p_ = p;
    }
    room(static_cast<size_t>(end - q) * kMaxEscape + kPutRoom + 1);
    char* p = p_;
    for (; q < end; ++q) p = put_byte(static_cast<unsigned char>(*q), p);
    p_ = p;
#else
    // Most strings have nothing to escape: room for all of it at once.
    room(s.size() + 1);
    while (true) {
      const char* run = q;
      q = json_plain_run_end(q, end);
      const size_t n = static_cast<size_t>(q - run);
      room(n + 7);
      std::memcpy(p_, run, n);
      p_ += n;
      if (q == end) break;
      p_ = write_escape(static_cast<unsigned char>(*q++), p_);
    }
#endif
    *p_++ = '"';
  }

  // Cuts the text to its length; with a consumer, hands over the rest.
  void finish() {
    out_.resize(static_cast<size_t>(p_ - out_.data()));
    if (consume_) {
      consume_(context_, std::string_view(out_.data() + base_, out_.size() - base_));
      out_.resize(base_);
    }
  }

 private:
  static constexpr size_t kPiece = 16 * 1024;
  static constexpr size_t kShortString = 16;

  // Asks for the nodes of an object's arrays and objects ahead of writing
  // its members: walking a document is mostly waiting for such nodes.
  static void prefetch_node(const Value& v) {
    if (v.is_object()) {
      __builtin_prefetch(&v.as_object());
    } else if (v.is_array()) {
      __builtin_prefetch(&v.as_array());
    }
  }
  static void prefetch_children(const Object& o) {
    for (const Member& m : o) prefetch_node(m.value);
  }
  static void prefetch_children(const Array& a) {
    for (const Value& item : a) prefetch_node(item);
  }

  void literal(const char* text, size_t n) {
    room(n);
    std::memcpy(p_, text, n);
    p_ += n;
  }

  void room(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) grow(n);
  }

  void grow(size_t n) {
    const size_t used = static_cast<size_t>(p_ - out_.data());
    size_t size = out_.size() * 2;
    if (size < used + n) size = used + n;
    out_.resize(size);
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size();
  }

  void hand_over() {
    const size_t used = static_cast<size_t>(p_ - out_.data());
    consume_(context_, std::string_view(out_.data() + base_, used - base_));
    p_ = out_.data() + base_;
  }

  Text& out_;
  const size_t base_;
  Consume consume_;
  void* context_;
  char* p_;
  char* end_;
};

}  // namespace

void format_double(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[kNumberRoom];
  out.append(buf, format_finite_double(d, buf));
}

void write_json_string(std::string_view s, std::string& out) {
  const char* p = s.data();
  const char* end = p + s.size();
  out += '"';
  while (true) {
    const char* run = p;
    p = json_plain_run_end(p, end);
    out.append(run, p);
    if (p == end) break;
    char esc[6];
    out.append(esc, write_escape(static_cast<unsigned char>(*p++), esc));
  }
  out += '"';
}

void write_json_scalar(const Value& v, std::string& out) {
  char buf[kNumberRoom];
  switch (v.type()) {
    case Value::Type::Null: out += "null"; break;
    case Value::Type::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Value::Type::UInt: out.append(buf, std::to_chars(buf, buf + sizeof buf, v.as_uint()).ptr); break;
    case Value::Type::Int: out.append(buf, std::to_chars(buf, buf + sizeof buf, v.as_int()).ptr); break;
    case Value::Type::Double: format_double(v.as_double(), out); break;
    case Value::Type::String: write_json_string(v.as_string(), out); break;
    case Value::Type::Array:
    case Value::Type::Object: write_json(v, out); break;
  }
}

void write_json(const Value& v, std::string& out) {
  CompactWriter<std::string> writer(out);
  writer.value(v);
  writer.finish();
}

void write_json(const Value& v, TextBuffer& out) {
  CompactWriter<TextBuffer> writer(out);
  writer.value(v);
  writer.finish();
}

char* write_json_c_string(std::string_view prefix, const Value& v, std::string_view suffix) {
  TextBuffer text;
  text.append(prefix);
  write_json(v, text);
  text.append(suffix);
  return text.release();
}

std::string to_json(const Value& v) {
  std::string out;
  write_json(v, out);
  return out;
}

void write_json_pieces(const Value& v, void (*consume)(void* context, std::string_view piece), void* context) {
  std::string buf;
  buf.reserve(32 * 1024);
  CompactWriter<std::string> writer(buf, consume, context);
  writer.value(v);
  writer.finish();
}

}  // namespace kesvo
