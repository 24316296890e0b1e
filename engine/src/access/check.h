// The check of a host command against the property descriptor, before
// anything is written. A refused command is a result (a rejection with a
// reject code and a reason for the host), never an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "machine/messages.h"

namespace kesvo {

struct Rejection {
  RejectCode code;
  std::string reason;
};

// Either the accepted value (the command value, or what it stands for: null
// for a trigger, true or false for a binary text) or a rejection.
struct CommandCheck {
  Value value;
  std::optional<Rejection> rejection;

  bool accepted() const { return !rejection; }
};

// Checks the command `value` for property `prop` against
// descriptor["props"][prop]; `values` holds the last value of every
// property (for "requires"). The checks, in order, each ending the check
// with its rejection:
//   no such property                     unknown_property  "{prop}"
//   type "event", or "rw" not truthy     read_only         "{prop}"
//     unless the type is "trigger"
//   "requires" not met                   requires_unmet    "{prop} requires {requires as JSON}"
// then by type:
//   trigger  accepts null
//   text     a non-empty string                  invalid_value "non-empty string required"
//   select   an element of "options"             invalid_value "not one of {options as JSON}"
//   number   a JSON number                       invalid_value "not a finite number: {value as JSON}"
//            within "min" and "max"              out_of_range  "{min}..{max}" (as JSON)
//            on a step from "min" (0 when absent) bad_step     "step {step} from {min}"
//   binary   a boolean; 1, 0 and the texts on, off, true, false, 1, 0 in any case
//                                                invalid_value "not a boolean: {value as JSON}"
//   others                                       unsupported   "type {type}"
// "requires" as a string names a property whose value must be true; as an
// object {"prop", "in"} the property's value must equal an element of the
// non-empty array "in" (numbers and booleans compare as doubles).
CommandCheck check_command(const Value& descriptor, const Value& values, std::string_view prop, const Value& value);

}  // namespace kesvo
