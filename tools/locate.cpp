/*
 * Maps JSON Pointers to byte offsets, and then to line and column, in a JSON text, using a small
 * scanner that stops quietly at the end of a cut text instead of reporting errors. There are two
 * paths over the shared helpers. index and scan_value record every value's offset under its
 * escaped pointer in spots_, and offset_of looks pointers up there, falling back to shorter
 * prefixes on a miss. locate_all builds a tree of only the wanted tokens and follows just those
 * branches. Both paths end in position_of, which builds the line-start table on first use and
 * binary-searches it.
 */
#include "locate.h"

#include <algorithm>

#include "core/utf8.h"

namespace kesvo::tool {

// Each character is escaped on its own in one pass, so "a/b~" is appended as "/a~1b~0".
void append_pointer_token(std::string& pointer, std::string_view token) {
  pointer += '/';
  for (char c : token) {
    if (c == '~') {
      pointer += "~0";
    } else if (c == '/') {
      pointer += "~1";
    } else {
      pointer += c;
    }
  }
}

namespace {

// Only the four white-space characters JSON allows.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(std::string_view t, size_t& i) {
  while (i < t.size() && is_space(t[i])) ++i;
}

unsigned hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 0;
}

// Reads the string at t[i] (its opening quote), unescaped; i ends past it.
std::string read_string(std::string_view t, size_t& i) {
  std::string out;
  // Steps over the opening quote.
  ++i;
  while (i < t.size() && t[i] != '"') {
    if (t[i] != '\\') {
      out += t[i++];
      continue;
    }
    ++i;
    // A backslash that is the last byte of a cut text ends the string.
    if (i >= t.size()) break;
    const char e = t[i++];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // Reads up to four hex digits starting at `at`, stopping early at the end of the text.
        auto unit = [&](size_t at) {
          uint32_t u = 0;
          for (size_t k = 0; k < 4 && at + k < t.size(); ++k) u = u * 16 + hex_digit(t[at + k]);
          return u;
        };
        uint32_t cp = unit(i);
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 5 < t.size() && t[i] == '\\' && t[i + 1] == 'u') {
          const uint32_t low = unit(i + 2);
          if (low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        utf8_append(cp, out);
        break;
      }
      default: out += e; break;  // \" \\ \/
    }
  }
  // On a cut text this leaves i past t.size(), which every caller's bound check treats as the end.
  ++i;  // the closing quote
  return out;
}

// Skips the value at t[i] (after white space); i ends past it.
void skip_value(std::string_view t, size_t& i) {
  skip_space(t, i);
  if (i >= t.size()) return;
  if (t[i] == '"') {
    // Skipped without unescaping; a backslash also skips the byte after it, so \" does not end the
    // string.
    for (++i; i < t.size() && t[i] != '"'; ++i) {
      if (t[i] == '\\') ++i;
    }
    ++i;
    return;
  }
  // Numbers, true, false and null run up to the next white space, comma or closing bracket.
  if (t[i] != '{' && t[i] != '[') {
    while (i < t.size() && !is_space(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}') ++i;
    return;
  }
  // One depth counts both kinds of bracket. Strings are skipped, so brackets inside them don't
  // count, and i ends just past the bracket that brings depth back to 0.
  size_t depth = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      for (++i; i < t.size() && t[i] != '"'; ++i) {
        if (t[i] == '\\') ++i;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) {
        ++i;
        return;
      }
    }
  }
}

// Walks the items of the object or array whose bracket is at t[i]. For
// each item, `item(key, name_at)` is called with i at the item's value: the
// key is the member's name unescaped, or the element's index, and name_at
// where the name (or the element) starts; `item` moves i past the value.
// i ends past the closing bracket, or at the end of a cut text.
template <class Item>
void for_each_item(std::string_view t, size_t& i, Item item) {
  // Precondition: t[i] is '{' or '['.
  const bool object = t[i] == '{';
  const char close = object ? '}' : ']';
  ++i;
  size_t index = 0;
  std::string key;
  while (true) {
    skip_space(t, i);
    if (i >= t.size()) return;
    if (t[i] == close) {
      ++i;
      return;
    }
    // Commas are skipped wherever they appear, so the walk needs no strict alternation of items
    // and commas.
    if (t[i] == ',') {
      ++i;
      continue;
    }
    // For an object this is the member name's opening quote; for an array, the element's first
    // byte.
    const uint32_t name_at = static_cast<uint32_t>(i);
    if (object) {
      key = read_string(t, i);
      skip_space(t, i);
      // A missing colon is passed over and the value is read from there.
      if (i < t.size() && t[i] == ':') ++i;
    } else {
      key = std::to_string(index++);
    }
    // The key buffer is reused for every item, so the callback gets it only as a const reference
    // for the call.
    item(static_cast<const std::string&>(key), name_at);
  }
}

// The tokens wanted below one value.
struct Want {
  // Keyed by unescaped token; value and name hold offsets and are meaningful only once found is
  // set.
  std::unordered_map<std::string, Want> children;
  uint32_t value = 0;
  uint32_t name = 0;
  bool found = false;
};

// "~1" becomes '/', and any other "~x" becomes '~', so "~0" gives '~'. A trailing lone '~' is
// kept.
void unescape_token(std::string_view raw, std::string& out) {
  out.clear();
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] == '~' && k + 1 < raw.size()) {
      out += raw[k + 1] == '1' ? '/' : '~';
      ++k;
    } else {
      out += raw[k];
    }
  }
}

// Records where this value starts, then descends only into wanted children; every other member is
// skipped whole.
void scan_wanted(std::string_view t, size_t& i, Want& w, uint32_t name_at) {
  skip_space(t, i);
  if (i >= t.size()) return;
  w.found = true;
  w.value = static_cast<uint32_t>(i);
  w.name = name_at;
  const char c = t[i];
  // A leaf, or a scalar where children were wanted, is skipped; in the second case its children
  // stay unfound.
  if (w.children.empty() || (c != '{' && c != '[')) {
    skip_value(t, i);
    return;
  }
  for_each_item(t, i, [&](const std::string& key, uint32_t item_name) {
    auto it = w.children.find(key);
    if (it == w.children.end()) {
      skip_value(t, i);
    } else {
      scan_wanted(t, i, it->second, item_name);
    }
  });
}

}  // namespace

std::vector<TextPosition> TextLocator::locate_all(const std::vector<std::pair<std::string_view, bool>>& wanted) {
  // Builds the same line table that position_of would build on first use.
  if (line_starts_.empty()) {
    line_starts_.push_back(0);
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '\n') line_starts_.push_back(i + 1);
    }
  }
  Want root;
  // paths[k][0] is the root and paths[k][j] the node of pointer k's j-th token. Pointers with a
  // common prefix share nodes, because children[token] reuses an existing entry.
  std::vector<std::vector<Want*>> paths;  // the node of every token of every pointer
  std::string token;
  for (const auto& [pointer, member_name] : wanted) {
    std::vector<Want*>& path = paths.emplace_back();
    Want* node = &root;
    path.push_back(node);
    size_t pos = 0;
    while (pos < pointer.size()) {
      // A token runs from after one '/' to the next, so "/a/0" yields "a" then "0"; the empty
      // pointer yields none and stays at the root.
      const size_t next = pointer.find('/', pos + 1);
      unescape_token(pointer.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1),
                     token);
      node = &node->children[token];
      path.push_back(node);
      pos = next == std::string_view::npos ? pointer.size() : next;
    }
  }
  size_t i = 0;
  skip_space(text_, i);
  // The root has no member name, so its name offset is its own start.
  scan_wanted(text_, i, root, static_cast<uint32_t>(i));
  std::vector<TextPosition> out;
  out.reserve(wanted.size());
  for (size_t k = 0; k < wanted.size(); ++k) {
    // The longest prefix that exists; a member name only for the whole.
    const std::vector<Want*>& path = paths[k];
    size_t n = path.size();
    while (n > 1 && !path[n - 1]->found) --n;
    const Want& w = *path[n - 1];
    const bool name = wanted[k].second && n == path.size();
    out.push_back(position_of(name ? w.name : w.value));
  }
  return out;
}

void TextLocator::scan_value(size_t& i, std::string& pointer, uint32_t name_at) {
  const std::string_view t = text_;
  skip_space(t, i);
  if (i >= t.size()) return;
  // Each value is recorded before its items, so the root is stored under "" and nested pointers
  // are built by appending to the shared buffer.
  spots_[pointer] = Spot{static_cast<uint32_t>(i), name_at};
  const char c = t[i];
  if (c == '{' || c == '[') {
    const bool object = c == '{';
    for_each_item(t, i, [&](const std::string& key, uint32_t item_name) {
      // Truncating back to mark after each item keeps sibling tokens from piling up in the shared
      // pointer.
      const size_t mark = pointer.size();
      if (object) {
        append_pointer_token(pointer, key);
      } else {
        pointer += '/';
        pointer += key;
      }
      scan_value(i, pointer, item_name);
      pointer.resize(mark);
    });
    return;
  }
  if (c == '"') {
    // Only read to find where the string ends.
    read_string(t, i);
    return;
  }
  while (i < t.size() && !is_space(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}') ++i;
}

void TextLocator::index() {
  // Set before scanning, so an empty text is not rescanned; spots_ then stays empty and offset_of
  // returns 0.
  indexed_ = true;
  std::string pointer;
  size_t i = 0;
  skip_space(text_, i);
  scan_value(i, pointer, static_cast<uint32_t>(i));
}

size_t TextLocator::offset_of(std::string_view pointer, bool member_name) {
  if (!indexed_) index();
  std::string p(pointer);
  while (true) {
    // Example: "/a/9" on a three-item array misses, is trimmed to "/a", and gives /a's value
    // offset. member_name is cleared because the asked-for name belongs to the missing member.
    if (auto it = spots_.find(p); it != spots_.end()) return member_name ? it->second.name : it->second.value;
    if (p.empty()) return 0;
    p.resize(p.rfind('/'));
    member_name = false;
  }
}

TextPosition TextLocator::position_of(size_t offset) {
  if (line_starts_.empty()) {
    line_starts_.push_back(0);
    for (size_t i = 0; i < text_.size(); ++i) {
      if (text_[i] == '\n') line_starts_.push_back(i + 1);
    }
  }
  const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const size_t line = static_cast<size_t>(it - line_starts_.begin());
  return TextPosition{static_cast<uint32_t>(line), static_cast<uint32_t>(offset - line_starts_[line - 1] + 1)};
}

TextPosition TextLocator::locate(std::string_view pointer, bool member_name) {
  // The first call indexes the whole text through offset_of.
  return position_of(offset_of(pointer, member_name));
}

}  // namespace kesvo::tool
