// No operation changes its request. Operations read the request where it
// was read (held by the document's arena), view parts of it in their
// answers and keep parts of it in the registry; none may write into it.
// Every request of the tables under tests/cases is read into a document,
// dispatched, and the document afterwards compared with an owned copy made
// before: member by member, in order and in representation, and as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/dispatch.h"
#include "api/engine.h"
#include "json/document.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "core/utf8.h"
#include "support/table.h"

namespace kesvo {
namespace {

// The same value: same type and representation, arrays element by element,
// objects member by member in the same order. Empty when equal, otherwise
// where they first differ.
std::string first_difference(const Value& a, const Value& b, const std::string& at) {
  if (a.type() != b.type()) return at + ": type changed";
  switch (a.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Bool: return a.as_bool() == b.as_bool() ? std::string() : at + ": boolean changed";
    case Value::Type::UInt: return a.as_uint() == b.as_uint() ? std::string() : at + ": number changed";
    case Value::Type::Int: return a.as_int() == b.as_int() ? std::string() : at + ": number changed";
    case Value::Type::Double:
      // Compared bit for bit: -0.0 and 0.0 differ, like their texts.
      return std::bit_cast<uint64_t>(a.as_double()) == std::bit_cast<uint64_t>(b.as_double())
                 ? std::string()
                 : at + ": number changed";
    case Value::Type::String: return a.as_string() == b.as_string() ? std::string() : at + ": string changed";
    case Value::Type::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      if (x.size() != y.size()) return at + ": length changed";
      for (size_t i = 0; i < x.size(); ++i) {
        std::string d = first_difference(x[i], y[i], at + "[" + std::to_string(i) + "]");
        if (!d.empty()) return d;
      }
      return {};
    }
    case Value::Type::Object: {
      const Object& x = a.as_object();
      const Object& y = b.as_object();
      if (x.size() != y.size()) return at + ": member count changed";
      for (size_t i = 0; i < x.size(); ++i) {
        const Member& m = x.member_at(i);
        const Member& n = y.member_at(i);
        if (m.key.view() != n.key.view()) return at + ": member " + std::to_string(i) + " renamed or moved";
        std::string d = first_difference(m.value, n.value, at + "." + m.key.str());
        if (!d.empty()) return d;
      }
      // The lookup finds every member where it is (an index of a large
      // object left stale would not).
      for (const Member& m : x) {
        if (a.find(m.key.view()) != &m.value) return at + ": lookup of \"" + m.key.str() + "\" broken";
      }
      return {};
    }
  }
  return at + ": unknown type";
}

std::vector<std::filesystem::path> case_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(KESVO_TEST_DATA) + "/cases")) {
    if (entry.is_regular_file() && entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(RequestUnchanged, EveryRequestOfTheTables) {
  // One engine for all the tables, as the cases of a table build on each
  // other (rule packs installed, drivers opened).
  Engine engine;
  int requests = 0;
  int answered = 0;
  const std::vector<std::filesystem::path> files = case_files();
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    auto table = test::read_table(file.string());
    ASSERT_TRUE(table.has_value()) << file;
    for (const test::TableLine& line : *table) {
      const std::string where = file.filename().string() + ":" + std::to_string(line.number);
      auto parsed = read_json(line.text);
      ASSERT_TRUE(parsed.ok()) << where;
      const std::optional<std::string> text = test::case_request(line.text, *parsed);
      ASSERT_TRUE(text.has_value()) << where;
      if (!valid_utf8(*text)) continue;  // refused before it is read
      Document request;
      if (!request.read(*text).ok()) continue;
      ++requests;
      const Value before = request.root();  // a copy of its own
      ASSERT_FALSE(before.is_held());
      const std::string before_text = to_json(before);
      ASSERT_EQ(to_json(request.root()), before_text) << where;
      {
        const Result<SharedValue> answer = dispatch(engine, request.root(), &request);
        if (answer.ok()) {
          ++answered;
          static_cast<void>(to_json(*answer.value()));
        }
        EXPECT_EQ(first_difference(request.root(), before, "request"), "") << where << " while answered";
      }
      EXPECT_EQ(first_difference(request.root(), before, "request"), "") << where;
      EXPECT_EQ(to_json(request.root()), before_text) << where;
    }
  }
  // The tables hold hundreds of requests, most of them answered.
  EXPECT_GT(requests, 500);
  EXPECT_GT(answered, requests / 2);
}

}  // namespace
}  // namespace kesvo
