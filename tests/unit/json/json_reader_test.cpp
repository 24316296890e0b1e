/*
 * Tests `read_json` against exact results: error messages with their line and column, the nesting
 * limit, the value type a number gets, decoding of strings and escapes, object member order and
 * repeated keys, and reuse of the reader's state after a failed read. Every case goes through a
 * full read, and most also go through `to_json`, so an expected text checks the reader and the
 * writer together. Floats are checked against `fast_float`, and string lengths are chosen around
 * the scanner's block size. The helpers `error_of` and `roundtrip` turn each result into one
 * string, so a case is a single text comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <fast_float/fast_float.h>

#include "json/json_reader.h"
#include "json/json_writer.h"

namespace kesvo {
namespace {

// Returns the error message, or the written value wrapped in "<ok: ...>". A case that should fail
// but reads fine then shows what was read instead of an empty mismatch.
std::string error_of(std::string_view text) {
  auto r = read_json(text);
  return r.ok() ? "<ok: " + to_json(r.value()) + ">" : r.error();
}

// Writes the read value back with `to_json` and wraps an error in "<error: ...>", so an unexpected
// failure still gives a readable mismatch.
std::string roundtrip(std::string_view text) {
  auto r = read_json(text);
  return r.ok() ? to_json(r.value()) : "<error: " + r.error() + ">";
}

TEST(JsonReader, ErrorMessagesAndPositions) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"]", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"{a:1}", "expected `\"` at line 1 column 2"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "unexpected end of hex escape at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "invalid number at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
      {"\"\\ud800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "lone leading surrogate in hex escape at line 1 column 9"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,\n  ]", "trailing comma at line 2 column 3"},
      {"{\n\"a\":\n", "EOF while parsing a value at line 3 column 0"},
      {"\n\n  x", "expected value at line 3 column 3"},
  };
  // The input text is streamed with each failure, so a failing case in the table can be
  // identified.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << "text: " << c.text;
}

// Depth counts arrays and objects together. For the mixed text, the 64 '[' take depths 1 to 64,
// and each "{\"a\":" is 5 bytes. The 64th '{' is depth 128, at column 64 + 63*5 + 1 = 380.
TEST(JsonReader, NestingLimitIs127Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(read_json(ok).ok());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(error_of(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(127, '}');
  EXPECT_TRUE(read_json(objects).ok());
  std::string mixed = std::string(64, '[');
  for (int i = 0; i < 64; ++i) mixed += "{\"a\":";
  EXPECT_EQ(error_of(mixed), "recursion limit exceeded at line 1 column 380");
}

// The type comes from the literal. A non-negative integer that fits 64 bits is `UInt`, and a
// negative one that fits `int64` is `Int`. Anything with a fraction or exponent, "-0", or an
// integer out of those ranges is `Double`. An underflow like "1e-400" gives 0.0 rather than an
// error.
TEST(JsonReader, NumbersKeepTheirRepresentation) {
  struct Case {
    std::string text;
    Value::Type type;
    std::string written;
  };
  const Case cases[] = {
      {"0", Value::Type::UInt, "0"},
      {"18446744073709551615", Value::Type::UInt, "18446744073709551615"},
      {"18446744073709551616", Value::Type::Double, "1.8446744073709552e19"},
      {"-1", Value::Type::Int, "-1"},
      {"-9223372036854775808", Value::Type::Int, "-9223372036854775808"},
      {"-9223372036854775809", Value::Type::Double, "-9.223372036854776e18"},
      {"-0", Value::Type::Double, "-0.0"},
      {"-0.0", Value::Type::Double, "-0.0"},
      {"1.0", Value::Type::Double, "1.0"},
      {"1e2", Value::Type::Double, "100.0"},
      {"1E-2", Value::Type::Double, "0.01"},
      {"0.1", Value::Type::Double, "0.1"},
      {"2.2250738585072014e-308", Value::Type::Double, "2.2250738585072014e-308"},
      {"1e-400", Value::Type::Double, "0.0"},
      // Correct rounding of a long decimal: exactly halfway cases go to even.
      {"9007199254740993", Value::Type::UInt, "9007199254740993"},
      {"9007199254740993.0", Value::Type::Double, "9007199254740992.0"},
      {"0.30000000000000004", Value::Type::Double, "0.30000000000000004"},
  };
  // `ASSERT` stops at the first unreadable literal, since the type and text checks after it would
  // use a failed result.
  for (const Case& c : cases) {
    auto r = read_json(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_EQ(r->type(), c.type) << c.text;
    EXPECT_EQ(to_json(*r), c.written) << c.text;
  }
}

TEST(JsonReader, StringsAndEscapes) {
  EXPECT_EQ(roundtrip(R"("a\"b\\c\/d\b\f\n\r\t")"), R"("a\"b\\c/d\b\f\n\r\t")");
  EXPECT_EQ(roundtrip(R"("\u00e9\u4e2d\ud83d\ude00")"), "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\"");
  EXPECT_EQ(roundtrip(R"("\u0000\u001f\u007f")"), "\"\\u0000\\u001f\x7F\"");
  EXPECT_EQ(roundtrip("\"\xE2\x82\xAC raw\""), "\"\xE2\x82\xAC raw\"");
}

TEST(JsonReader, ObjectsKeepOrderAndRepeatedKeysTakeTheLaterValue) {
  EXPECT_EQ(roundtrip(R"({"b":1,"a":2,"c":3})"), R"({"b":1,"a":2,"c":3})");
  // The repeated "a" keeps its first position and takes the later value 3.
  EXPECT_EQ(roundtrip(R"({"a":1,"b":2,"a":3})"), R"({"a":3,"b":2})");
  EXPECT_EQ(roundtrip(" \t\r\n{ \"a\" : [ 1 , true , null ] } \n"), R"({"a":[1,true,null]})");
}

// Integers up to the limits of the integer representations and floats at
// the edges of the exact path (19 significant digits, 2^53, powers of ten
// up to 22) and of the double range.
TEST(JsonReader, NumbersAtTheEdgesOfTheFastPaths) {
  struct Case {
    std::string text;
    Value::Type type;
    std::string written;
  };
  // 20 nines exceed the `uint64` range and become a double, while "10000000000000000000" still
  // fits. The two literals around 2.4703282292062327e-324 sit on either side of half the smallest
  // subnormal, so one rounds to 0.0 and the other to 5e-324. "1.7976931348623158e308" rounds down
  // to the largest double.
  const Case cases[] = {
      {"9999999999999999999", Value::Type::UInt, "9999999999999999999"},
      {"10000000000000000000", Value::Type::UInt, "10000000000000000000"},
      {"99999999999999999999", Value::Type::Double, "1e20"},
      {"-9223372036854775807", Value::Type::Int, "-9223372036854775807"},
      {"-9999999999999999999", Value::Type::Double, "-1e19"},
      {"-10000000000000000000", Value::Type::Double, "-1e19"},
      {"123456789012345678901", Value::Type::Double, "1.2345678901234568e20"},
      {"-0e10", Value::Type::Double, "-0.0"},
      {"0e-400", Value::Type::Double, "0.0"},
      {"9007199254740992.0", Value::Type::Double, "9007199254740992.0"},
      {"9007199254740993.0", Value::Type::Double, "9007199254740992.0"},
      {"9007199254740995.0", Value::Type::Double, "9007199254740996.0"},
      {"1e22", Value::Type::Double, "1e22"},
      {"1e23", Value::Type::Double, "1e23"},
      {"1e-22", Value::Type::Double, "1e-22"},
      {"1e-23", Value::Type::Double, "1e-23"},
      {"123456789e-22", Value::Type::Double, "1.23456789e-14"},
      {"1.5e0005", Value::Type::Double, "150000.0"},
      {"0.000000000000000000000000000000000001e36", Value::Type::Double, "1.0"},
      {"100000000000000000000000e-23", Value::Type::Double, "1.0"},
      {"1234567890123456789e-5", Value::Type::Double, "12345678901234.568"},
      {"1e308", Value::Type::Double, "1e308"},
      {"1.7976931348623157e308", Value::Type::Double, "1.7976931348623157e308"},
      {"1.7976931348623158e308", Value::Type::Double, "1.7976931348623157e308"},
      {"2.2250738585072011e-308", Value::Type::Double, "2.225073858507201e-308"},
      {"4.9e-324", Value::Type::Double, "5e-324"},
      {"2.4703282292062327e-324", Value::Type::Double, "0.0"},
      {"2.4703282292062328e-324", Value::Type::Double, "5e-324"},
      {"1e-99999999999999999999", Value::Type::Double, "0.0"},
  };
  for (const Case& c : cases) {
    auto r = read_json(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r->type(), c.type) << c.text;
    EXPECT_EQ(to_json(*r), c.written) << c.text;
  }
  // These round past the largest double and fail, unlike an underflow. A 20-digit exponent is
  // handled without wrapping: huge negative exponents give 0.0, huge positive ones fail at the
  // number's last byte (column 23).
  EXPECT_EQ(error_of("1e309"), "number out of range at line 1 column 5");
  EXPECT_EQ(error_of("1.7976931348623159e308"), "number out of range at line 1 column 22");
  EXPECT_EQ(error_of("[1e99999999999999999999]"), "number out of range at line 1 column 23");
}

// Every float literal reads as the double fast_float gives for it: decimals
// of 1 to 21 digits with the point anywhere, exponents around the exact
// powers of ten and, for every other literal, across the whole range of
// doubles (subnormals, and past the largest, which is out of range).
TEST(JsonReader, FloatsMatchCorrectRounding) {
  // A xorshift generator with a fixed seed, so the 40000 literals are the same on every run and a
  // failing text can be reproduced.
  uint64_t state = 0x2545F4914F6CDD1DULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 40000; ++i) {
    const int digits = 1 + static_cast<int>(next() % 21);
    std::string text = (next() & 1) ? "-" : "";
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + next() % 10);
    while (mantissa.size() > 1 && mantissa[0] == '0') mantissa.erase(0, 1);
    // `point` ranges over 0 to the mantissa size. At 0 the text becomes "0.ddd", and at the end
    // "ddd.0", so every literal has a fraction and reads as a double.
    const size_t point = next() % (mantissa.size() + 1);
    if (point == 0) {
      text += "0." + mantissa;
    } else if (point < mantissa.size()) {
      text += mantissa.substr(0, point) + "." + mantissa.substr(point);
    } else {
      text += mantissa + ".0";
    }
    // Even cases take exponents from -30 to 30, around the exact powers of ten. Odd cases take
    // -360 to 330, reaching subnormals and past the largest double.
    const int exponent = i % 2 == 0 ? static_cast<int>(next() % 61) - 30 : static_cast<int>(next() % 691) - 360;
    text += "e" + std::to_string(exponent);
    auto r = read_json(text);
    double want = 0;
    // `fast_float` gives the correctly rounded reference. Infinity there means the reader must
    // fail, and `rfind` at offset 0 checks only that the message starts with "number out of
    // range".
    fast_float::from_chars(text.data(), text.data() + text.size(), want);
    if (std::isinf(want)) {
      ASSERT_FALSE(r.ok()) << text;
      EXPECT_EQ(r.error().rfind("number out of range", 0), 0u) << text;
      continue;
    }
    ASSERT_TRUE(r.ok()) << text;
    const double got = r->as_double();
    // Comparing the bytes rather than with `==` also catches a sign difference between -0.0 and
    // 0.0.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text;
  }
}

// Strings of every length around the scanner's 16-byte blocks and the 15
// bytes a string keeps without a heap block, plain and with an escape at
// each position, as values and as keys.
TEST(JsonReader, StringsOfEveryLengthWithEscapesAnywhere) {
  // Each escape replaces the one character at position `at`, and the expected text is built by the
  // same substitution with the decoded bytes.
  for (size_t len = 0; len <= 40; ++len) {
    std::string plain;
    for (size_t i = 0; i < len; ++i) plain += static_cast<char>('a' + i % 26);
    auto v = read_json("\"" + plain + "\"");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->as_string(), plain);
    for (size_t at = 0; at < len; ++at) {
      for (const auto& [escape, decoded] : {std::pair<std::string, std::string>{"\\n", "\n"},
                                            {"\\u00e9", "\xC3\xA9"},
                                            {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"}}) {
        const std::string text = plain.substr(0, at) + escape + plain.substr(at + 1);
        const std::string want = plain.substr(0, at) + decoded + plain.substr(at + 1);
        auto s = read_json("\"" + text + "\"");
        ASSERT_TRUE(s.ok()) << text;
        EXPECT_EQ(s->as_string(), want) << text;
        // The same text is used both as a key and inside the value, and a second member "z"
        // follows. This checks that the key is decoded and that reading continues correctly after
        // it. The lookup uses the decoded key.
        auto o = read_json("{\"" + text + "\":[\"" + text + "\"],\"z\":1}");
        ASSERT_TRUE(o.ok()) << text;
        ASSERT_EQ(o->as_object().size(), 2u);
        EXPECT_EQ(o->as_object().member_at(0).key, want) << text;
        EXPECT_EQ((*o)[want].at(0).as_string(), want) << text;
      }
    }
  }
}

// Long plain stretches before, between and after escapes, first in the
// thread's life of the decoding buffer and then again once it has grown.
TEST(JsonReader, LongStringsWithEscapes) {
  for (size_t n : {1, 15, 16, 17, 100, 1000, 5000}) {
    const std::string plain(n, 'p');
    const std::string text = plain + "\\n" + plain + "\\u00e9" + plain;
    const std::string want = plain + "\n" + plain + "\xC3\xA9" + plain;
    auto v = read_json("[\"" + text + "\",{\"" + text + "\":\"" + text + "\"}]");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->at(0).as_string(), want);
    EXPECT_EQ(v->at(1).as_object().member_at(0).key, want);
    EXPECT_EQ(v->at(1)[want].as_string(), want);
  }
}

// Keys with escapes keep their text through nested objects that have
// escaped keys of their own.
TEST(JsonReader, EscapedKeysInNestedObjects) {
  EXPECT_EQ(roundtrip(R"({"k\u0031":{"a\"b":1,"x":{"\u00e9":2,"t\tu":[{"\/":3}]}},"k\u0032":4})"),
            "{\"k1\":{\"a\\\"b\":1,\"x\":{\"\xC3\xA9\":2,\"t\\tu\":[{\"/\":3}]}},\"k2\":4}");
}

// A repeated key keeps its first position and takes its last value, below
// and above the size where an object gets a hash index, also when the key
// is spelt with escapes; the index found afterwards is the members' own.
TEST(JsonReader, RepeatedKeysBelowAndAboveTheIndexSize) {
  EXPECT_EQ(roundtrip(R"({"a":1,"b":2,"\u0061":3,"b":4})"), R"({"a":3,"b":4})");
  for (int n : {7, 8, 9, 10, 16, 17, 40}) {
    std::string text = "{";
    std::string want = "{";
    for (int i = 0; i < n; ++i) {
      text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
      want += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i == 0 ? 100 : i == n - 1 ? 200 : i);
    }
    // The appended members repeat "k0" with 100 and the last key with 200, so every key keeps its
    // index `i` while the values change.
    text += "\"k0\":100,\"k\u0030\":100,\"k" + std::to_string(n - 1) + "\":200}";
    want += "}";
    auto r = read_json(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(to_json(*r), want) << n;
    Object& o = r->as_object();
    for (int i = 0; i < n; ++i) ASSERT_EQ(o.index_of("k" + std::to_string(i)), static_cast<size_t>(i)) << n;
    EXPECT_EQ(o.index_of("k" + std::to_string(n)), Object::npos);
    // The object keeps working: a new member, a replacement, a removal.
    o.set("new", true);
    o.set("k1", 7);
    EXPECT_TRUE(o.erase("k0"));
    EXPECT_EQ(o.member_at(0).key, "new");
    EXPECT_EQ(o.find("k1")->as_uint(), 7u);
    for (size_t i = 0; i < o.size(); ++i) ASSERT_EQ(o.index_of(o.member_at(i).key), i) << n;
  }
}

// The reader reuses its stacks between documents, also after a failure
// left values on them.
TEST(JsonReader, FailuresLeaveNothingForTheNextRead) {
  // This read fails deep inside nested containers while values are still pending on the reader's
  // stacks. The next read must give only its own document.
  EXPECT_FALSE(read_json(R"({"a":[1,{"b\n":[2,3,{"c":)").ok());
  EXPECT_EQ(roundtrip(R"({"x":[{"y":1}]})"), R"({"x":[{"y":1}]})");
  // This failure comes after an escaped key inside an object, at the unquoted `x`.
  EXPECT_FALSE(read_json(R"([[1,2],[3,{"k\u0041":4,"z":x}]])").ok());
  EXPECT_EQ(roundtrip(R"([{"k\u0042":5}])"), R"([{"kB":5}])");
}

}  // namespace
}  // namespace kesvo
