// Reading JSON records back member by member, with the shared messages, so
// every record reports a missing or ill-typed member the same way (the
// records defined by a field table, json/record_fields.h, use the same
// messages and this reader's object check):
//   "missing field `name`"
//   "name: expected a string, found a number"
//
//   RecordReader r(json, "a cover");          // fails unless json is an object
//   if (!r.ok()) return fail_msg(r.error());
//   uint64_t plan = KESVO_TRY(r.index("plan"));
//   std::optional<std::string> group = KESVO_TRY(r.optional_string("group"));
//
// Members not asked for are ignored. A member that may be null may also be
// absent (it reads as null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// "{member}: expected {what}, found {the JSON type of v}".
std::string expected_message(std::string_view member, std::string_view what, const Value& v);

// Prefixes a nested record's failure with the member it was read from:
// "{member}: {message}".
template <class T>
Result<T, std::string> in_member(std::string_view member, Result<T, std::string>&& r) {
  if (!r.ok()) return fail_msg(std::string(member) + ": " + std::move(r).error());
  return std::move(r);
}

class RecordReader {
 public:
  // `what` names the record in the message for a value that is not an
  // object ("expected {what}, found ...").
  RecordReader(const Value& json, std::string_view what);

  bool ok() const { return json_.is_object(); }
  std::string error() const;
  const Value& json() const { return json_; }

  // The member, required ("missing field `name`").
  Result<const Value*, std::string> required(std::string_view name) const;
  // The member, or null when absent.
  const Value& optional(std::string_view name) const { return json_[name]; }

  Result<std::string, std::string> string(std::string_view name) const;
  // A string or null (absent reads as null).
  Result<std::optional<std::string>, std::string> optional_string(std::string_view name) const;
  Result<bool, std::string> boolean(std::string_view name) const;
  // A non-negative integer.
  Result<uint64_t, std::string> index(std::string_view name) const;
  // Any number, as a double.
  Result<double, std::string> number(std::string_view name) const;
  // A number or null (absent reads as null).
  Result<std::optional<double>, std::string> optional_number(std::string_view name) const;
  // An object.
  Result<const Object*, std::string> object(std::string_view name) const;
  // An array.
  Result<const Array*, std::string> array(std::string_view name) const;

 private:
  const Value& json_;
  std::string_view what_;
};

}  // namespace kesvo
