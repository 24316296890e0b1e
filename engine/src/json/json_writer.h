// Compact JSON text: no insignificant whitespace, members in insertion
// order, raw UTF-8 with only the mandatory escapes, integers in decimal and
// floats as the shortest text that reads back to the same double (always
// with a fraction or an exponent; non-finite floats as null).
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

namespace kesvo {

class TextBuffer;  // json/text_buffer.h, private to the json floor

void write_json(const Value& v, std::string& out);
void write_json(const Value& v, TextBuffer& out);
std::string to_json(const Value& v);

// `prefix`, the compact text of `v` and `suffix` in one malloc block ended
// with a NUL, for a C caller that releases it with free(). The text is
// written in place and handed over without a copy.
char* write_json_c_string(std::string_view prefix, const Value& v, std::string_view suffix);

// The compact text of `v` handed to `consume(context, piece)` in pieces of
// about 16 KB, so a large document can be digested without its whole text
// being held at once. The pieces joined are write_json's text.
void write_json_pieces(const Value& v, void (*consume)(void* context, std::string_view piece), void* context);

// Appends `s` as a JSON string literal, quotes included.
void write_json_string(std::string_view s, std::string& out);

// Appends a value that is not an array or object (null, boolean, number,
// string) in its compact form.
void write_json_scalar(const Value& v, std::string& out);

// The separators between items and between a key and its value.
struct JsonSeparators {
  std::string_view item;
  std::string_view key;
};
inline constexpr JsonSeparators kCompactSeparators{",", ":"};

// The plain sink: text appended to `out`, scalars in their compact form.
// Other sinks derive from it and hide either hook:
//   scalar(v, key)  writes a scalar; `key` names the member that holds it
//                   (for array items, the member that holds the array), ""
//                   at the top
//   after_value()   runs after every value (a digesting sink consumes its
//                   buffer here once it has grown)
struct JsonSink {
  std::string& out;
  void scalar(const Value& v, std::string_view key) { write_json_scalar(v, out); }
  void after_value() {}
};

// The one JSON writer: arrays and objects in order with the given
// separators, members as written, scalars through the sink.
template <class Sink>
void write_json_to(Sink& sink, const Value& v, const JsonSeparators& sep = kCompactSeparators,
                   std::string_view key = {}) {
  if (v.is_array()) {
    sink.out += '[';
    bool first = true;
    for (const Value& item : v.as_array()) {
      if (!first) sink.out += sep.item;
      first = false;
      write_json_to(sink, item, sep, key);
    }
    sink.out += ']';
  } else if (v.is_object()) {
    sink.out += '{';
    bool first = true;
    for (const Member& m : v.as_object()) {
      if (!first) sink.out += sep.item;
      first = false;
      write_json_string(m.key, sink.out);
      sink.out += sep.key;
      write_json_to(sink, m.value, sep, m.key);
    }
    sink.out += '}';
  } else {
    sink.scalar(v, key);
  }
  sink.after_value();
}


// Appends the shortest round-trip text of a finite double: decimal notation
// when the decimal exponent p (value = 0.d x 10^p) satisfies -5 < p <= 16,
// with ".0" added to whole numbers, scientific notation otherwise ("1e16",
// "1.5e-7"). Non-finite values append "null".
void format_double(double d, std::string& out);

}  // namespace kesvo
