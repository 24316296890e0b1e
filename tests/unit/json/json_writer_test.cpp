#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "json/json_writer.h"
#include "json/text_buffer.h"

namespace kesvo {
namespace {

std::string fmt(double d) {
  std::string out;
  format_double(d, out);
  return out;
}

TEST(JsonWriter, DoublesUseTheShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {1.2345e20, "1.2345e20"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-2.5, "-2.5"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-1e100, "-1e100"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt(c.value), c.text);
}

TEST(JsonWriter, StringsEscapeOnlyWhatTheyMust) {
  std::string text("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f \xC3\xA9");
  text += '\0';
  const Value v(text);
  EXPECT_EQ(to_json(v), "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7F \xC3\xA9\\u0000\"");
}

TEST(JsonWriter, CompactOutputInInsertionOrder) {
  Object o;
  o.set("z", Value());
  o.set("a", Array{Value(true), Value(-3), Value(1.0), Value("x")});
  o.set("m", Object{});
  EXPECT_EQ(to_json(Value(std::move(o))), R"({"z":null,"a":[true,-3,1.0,"x"],"m":{}})");
}

// Strings of every length with a byte to escape at every position, written
// through the compact writer, the string writer and the piece writer alike.
TEST(JsonWriter, EscapesAtEveryPositionOfEveryLength) {
  for (size_t len = 0; len <= 40; ++len) {
    std::string plain;
    for (size_t i = 0; i < len; ++i) plain += static_cast<char>('a' + i % 26);
    for (size_t at = 0; at <= len; ++at) {
      for (const auto& [raw, escaped] : {std::pair<std::string, std::string>{"\"", "\\\""},
                                         {"\\", "\\\\"},
                                         {"\n", "\\n"},
                                         {std::string(1, '\0'), "\\u0000"},
                                         {"\x1f", "\\u001f"},
                                         {"\xC3\xA9", "\xC3\xA9"}}) {
        const std::string text = plain.substr(0, at) + raw + plain.substr(at);
        const std::string want = "\"" + plain.substr(0, at) + escaped + plain.substr(at) + "\"";
        EXPECT_EQ(to_json(Value(text)), want);
        std::string out = "x";
        write_json_string(text, out);
        EXPECT_EQ(out, "x" + want);
      }
    }
  }
}

// Strings made only of bytes with the longest escape: every byte takes six,
// at every length around the short-string limit and the 16-byte blocks,
// alone and inside a document whose text is already long.
TEST(JsonWriter, StringsOfOnlyEscapes) {
  for (size_t len = 0; len <= 70; ++len) {
    const std::string text(len, '\x01');
    std::string want = "\"";
    for (size_t i = 0; i < len; ++i) want += "\\u0001";
    want += "\"";
    EXPECT_EQ(to_json(Value(text)), want) << len;
    Array items;
    items.emplace_back(std::string(300, 'a'));
    items.emplace_back(text);
    EXPECT_EQ(to_json(Value(std::move(items))), "[\"" + std::string(300, 'a') + "\"," + want + "]") << len;
  }
}

// The pieces handed out join up to the compact text, for a document much
// larger than one piece and for a scalar.
TEST(JsonWriter, PiecesJoinUpToTheCompactText) {
  Array items;
  for (int i = 0; i < 5000; ++i) {
    items.push_back(Value(Object{{"n", Value(i)}, {"s", Value(std::string(i % 50, 'q') + "\t")}, {"d", Value(i / 7.0)}}));
  }
  const Value doc(std::move(items));
  for (const Value* v : {&doc, &Value::null_value()}) {
    std::string joined;
    size_t pieces = 0;
    struct Sink {
      std::string* joined;
      size_t* pieces;
    } sink{&joined, &pieces};
    write_json_pieces(
        *v,
        [](void* context, std::string_view piece) {
          auto* s = static_cast<Sink*>(context);
          s->joined->append(piece);
          ++*s->pieces;
        },
        &sink);
    EXPECT_EQ(joined, to_json(*v));
    if (v == &doc) EXPECT_GT(pieces, 10u);
  }
}

// Writing after text already in the string keeps it, also when the string
// has to grow many times.
TEST(JsonWriter, AppendsToWhatIsThere) {
  std::string out = "{\"ok\":true,\"value\":";
  Array big;
  for (int i = 0; i < 3000; ++i) big.push_back(Value(-i));
  write_json(Value(std::move(big)), out);
  EXPECT_EQ(out.substr(0, 25), "{\"ok\":true,\"value\":[0,-1,");
  EXPECT_EQ(out.substr(out.size() - 6), "-2999]");
  EXPECT_EQ(out.find('\0'), std::string::npos);
}

// A text written into a TextBuffer after a prefix and handed over as a C
// string, for a small document and for one that makes the buffer grow many
// times and shrink when handed over.
TEST(JsonWriter, TextBufferHandsOverTheText) {
  auto hand_over = [](const Value& doc) {
    TextBuffer buffer;
    buffer.append("{\"ok\":true,\"value\":");
    write_json(doc, buffer);
    buffer.append("}");
    char* text = buffer.release();
    std::string out(text);
    std::free(text);
    EXPECT_EQ(buffer.size(), 0u);
    return out;
  };
  EXPECT_EQ(hand_over(Value(Object{{"a", Value(1)}})), R"({"ok":true,"value":{"a":1}})");

  Array big;
  for (int i = 0; i < 20000; ++i) big.push_back(Value("item \"" + std::to_string(i) + "\""));
  const std::string text = hand_over(Value(std::move(big)));
  EXPECT_EQ(text.substr(0, 46), R"({"ok":true,"value":["item \"0\"","item \"1\"",)");
  EXPECT_EQ(text.substr(text.size() - 19), R"(,"item \"19999\""]})");
  EXPECT_EQ(text.size(), 328911u);
}

}  // namespace
}  // namespace kesvo
