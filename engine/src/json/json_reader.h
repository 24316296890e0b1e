// The JSON reader. Accepts exactly one JSON value surrounded by optional
// whitespace, nested at most 127 levels deep. Integer literals that fit an
// unsigned or signed 64-bit integer stay integers; every other number is a
// correctly rounded double. Failures are messages ending in
// " at line L column C" (lines counted by line feeds, C the 1-based byte
// position of the offending byte in its line, or the number of bytes on the
// last line when the text ends early).
//
// The text must be valid UTF-8; bytes above 0x7F are copied verbatim.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

constexpr int kMaxJsonDepth = 127;

Result<Value, std::string> read_json(std::string_view text);

class Arena;

// The same, with every string, array and object of the value made in
// `arena` and held by it (see json/arena.h): the value is read-only and
// lives no longer than the arena's blocks. Reading requests this way is
// faster, and dropping the value costs nothing.
Result<Value, std::string> read_json(std::string_view text, Arena& arena);

}  // namespace kesvo
