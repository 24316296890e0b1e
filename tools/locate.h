// Where a JSON Pointer points in a JSON text: the line and column of the
// value (or of the member's name) in the file an author edits.
//
//   TextLocator at(text);                       // text: already read as JSON
//   TextPosition p = at.locate("/a/0/b");       // the value's first byte
//   TextPosition k = at.locate("/a/0/b", true); // the member name's quote
//
// The text is scanned once, on the first lookup, so a tool that finds
// nothing to report pays nothing. A pointer that leads nowhere is located
// at the longest prefix that exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kesvo::tool {

struct TextPosition {
  uint32_t line = 1;    // from 1
  uint32_t column = 1;  // from 1, in bytes
};

class TextLocator {
 public:
  // `text` must outlive the locator.
  explicit TextLocator(std::string_view text) : text_(text) {}

  TextPosition locate(std::string_view pointer, bool member_name = false);

  // The positions of many pointers at once (pairs of pointer and whether
  // the member name is meant), in one scan that follows only the paths
  // asked for: for a large text with few places to find, much cheaper than
  // the index that locate builds.
  std::vector<TextPosition> locate_all(const std::vector<std::pair<std::string_view, bool>>& wanted);
  TextPosition position_of(size_t offset);
  // The byte offset of the value (or member name), as for locate.
  size_t offset_of(std::string_view pointer, bool member_name = false);

 private:
  struct Spot {
    uint32_t value;
    uint32_t name;  // the member name's opening quote; the value's for items
  };
  void index();
  void scan_value(size_t& i, std::string& pointer, uint32_t name_at);

  std::string_view text_;
  bool indexed_ = false;
  std::unordered_map<std::string, Spot> spots_;
  std::vector<size_t> line_starts_;
};

// Appends the RFC 6901 form of one reference token: "~" as "~0", "/" as "~1".
void append_pointer_token(std::string& pointer, std::string_view token);

}  // namespace kesvo::tool
