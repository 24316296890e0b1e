// Where the value of a property comes from: the `Source` of its binding.
//
//   layout   {"kind":"layout","plan":i,"row":j}         row j of the layout of plans[i]'s entity
//   dp       {"kind":"dp","plan":i,"role":Role,"trigger":b,"send":v}
//                                                       one DP of plans[i], mirrored as it is; a
//                                                       trigger writes its "send" value
//   machine  {"kind":"machine","index":i}               a property emitted by machine i
//   motion   {"kind":"motion", the nine members of a motion description}
//                                                       a cover's motion property
//
// Assembly creates layout sources; the driver build adds the other kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "cover/motion.h"
#include "data/role.h"
#include "json/json.h"

namespace kesvo {

struct LayoutSource {
  uint64_t plan = 0;  // index into the plan list
  uint64_t row = 0;   // index into the entity's "layout" array
};

struct DpSource {
  uint64_t plan = 0;     // index into the plan list
  Role role;             // the DP the property mirrors
  bool trigger = false;  // a trigger writes `send` whatever the command value
  Value send;            // the value a trigger writes (null when none)
};

struct MachineSource {
  uint64_t index = 0;  // index into the driver's machines
};

struct MotionSource {
  MotionDesc motion;
};

// The alternatives are in the order of SourceKind.
using Source = std::variant<LayoutSource, DpSource, MachineSource, MotionSource>;

enum class SourceKind { Layout, Dp, Machine, Motion };

SourceKind source_kind(const Source& source);

// "layout", "dp", "machine", "motion".
std::string_view source_kind_name(SourceKind kind);

// The index of the plan a layout or dp source reads; nothing for machine
// and motion sources.
std::optional<uint64_t> source_plan(const Source& source);

// The JSON form above, members in that order.
Value source_to_json(const Source& source);

// Reads a source back. "kind" decides the other members, which are all
// required ("send" may be null); members of other names are ignored.
// Failures are messages such as "missing field `row`",
// "trigger: expected a boolean, found null" or
// "kind: unknown source kind \"x\"".
Result<Source, std::string> source_from_json(const Value& json);

}  // namespace kesvo
