// Validation of what property patches and the declarative converter read:
// a block's "props" patches, its declarative converter, the declarations of
// both and the override programs. The override-block checks
// (overrides/check.h) run these on a block's "props" and "converters"
// members. Every check reports the first problem as a plain message;
// callers wrap it ("override: " for rule packs and driver builds).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

using CheckResult = Result<void, std::string>;

// Programs may nest this many levels below the top program at most.
inline constexpr int kMaxProgramDepth = 63;

// The "props" map of a block: code to property patch.
CheckResult check_property_patches(const Value& props);

// The declarative converter of a block. `final` is true for the effective
// block of a device: declared properties get their full checks and every
// writable one needs a write program.
CheckResult check_declarative(const Value& converter, bool final);

// Member checks shared by property patches and converter declarations;
// `typed` adds the checks of "type", "min", "max", "step" and "options".
CheckResult check_declaration(const Value& object, bool typed, bool final);

// An override program at nesting `depth` (0 for a top program). `props` is
// the converter's declared properties (an object, or null when there are
// none). `full` is false for "reset" programs, which may only assign state.
CheckResult check_program(const Value& program, const Value& props, int depth, bool final, bool full);

// The small checks that the override-block checks share with these.
namespace checks {

using CheckNames = std::span<const std::string_view>;

bool among(std::string_view name, CheckNames names);
bool among(std::string_view name, std::initializer_list<std::string_view> names);
CheckResult failed(std::string message);
// An object whose members are all among `allowed`; "must be object",
// "unknown key {name}".
CheckResult check_names(const Value& v, CheckNames allowed);
bool is_nonempty_string(const Value* v);
// A negative integer or float.
bool is_negative(const Value& v);

}  // namespace checks

}  // namespace kesvo
