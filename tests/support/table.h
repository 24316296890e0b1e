// Tables of test cases: JSON Lines files, one case object per line, "//"
// lines are comments. Expected texts are taken from the line exactly as
// written, never re-written through the engine's own JSON writer, so a
// fault in the engine's reader or writer cannot hide itself: the only
// normalisation is dropping whitespace outside strings, done here by a
// routine of its own.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"

namespace kesvo::test {

// The text with every space, tab, carriage return and line feed outside
// string literals removed.
inline std::string drop_insignificant_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '"') in_string = true;
    out += c;
  }
  return out;
}

namespace detail {

// The end of the JSON value starting at text[i] (just past it), found by
// matching brackets outside strings; npos when the text ends first.
inline size_t value_end(std::string_view text, size_t i) {
  int depth = 0;
  bool in_string = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{': ++depth; break;
      case ']':
      case '}':
        if (--depth == 0) return i + 1;
        if (depth < 0) return i;
        break;
      case ',':
        if (depth == 0) return i;
        break;
      default: break;
    }
  }
  return depth == 0 ? text.size() : std::string_view::npos;
}

inline size_t skip_space(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  return i;
}

}  // namespace detail

// The text of the top-level member `key` of the JSON object `line`, exactly
// as written (without surrounding whitespace), or nothing when the object
// has no such member.
inline std::optional<std::string> member_text(std::string_view line, std::string_view key) {
  size_t i = detail::skip_space(line, 0);
  if (i >= line.size() || line[i] != '{') return std::nullopt;
  ++i;
  while (true) {
    i = detail::skip_space(line, i);
    if (i >= line.size() || line[i] != '"') return std::nullopt;
    const size_t key_end = detail::value_end(line, i);
    if (key_end == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(i + 1, key_end - i - 2);
    i = detail::skip_space(line, key_end);
    if (i >= line.size() || line[i] != ':') return std::nullopt;
    i = detail::skip_space(line, i + 1);
    const size_t end = detail::value_end(line, i);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = line.substr(i, end - i);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
      value.remove_suffix(1);
    }
    if (name == key) return std::string(value);
    i = detail::skip_space(line, end);
    if (i >= line.size() || line[i] != ',') return std::nullopt;
    ++i;
  }
}

// One case of a table: its line number and its text.
struct TableLine {
  int number;
  std::string text;
};

// The case lines of a table file (blank and "//" lines left out); nothing
// when the file cannot be opened.
inline std::optional<std::vector<TableLine>> read_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<TableLine> out;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (line.rfind("//", 0) == 0) continue;
    out.push_back(TableLine{number, line});
  }
  return out;
}

// The request of a case as it is sent: "request" as written (whitespace
// outside strings dropped), the text of "request_text", or the bytes of
// "request_hex"; nothing when the case has none. `parsed` is the case line
// read as JSON, used only for the string members.
inline std::optional<std::string> case_request(std::string_view line, const Value& parsed) {
  if (auto r = member_text(line, "request")) return drop_insignificant_whitespace(*r);
  if (parsed["request_text"].is_string()) return std::string(parsed["request_text"].as_string());
  if (!parsed["request_hex"].is_string()) return std::nullopt;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  const std::string_view hex = parsed["request_hex"].as_string();
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return bytes;
}

// The reply a case expects: "reply" as written (whitespace outside strings
// dropped) or the text of "reply_text"; nothing when the case has neither.
inline std::optional<std::string> case_reply(std::string_view line, const Value& parsed) {
  if (auto r = member_text(line, "reply")) return drop_insignificant_whitespace(*r);
  if (parsed["reply_text"].is_string()) return std::string(parsed["reply_text"].as_string());
  return std::nullopt;
}

}  // namespace kesvo::test
