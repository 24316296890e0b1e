/*
 * Reads typed members out of a JSON object and turns each absent or ill-typed member into a failed
 * Result carrying a message string. Required getters go through required, which looks the member
 * up and fails with the missing-field message. They then test the type and fail with
 * expected_message. Optional getters go through optional, so an absent member reads like null and
 * both give an empty optional.
 */
#include "json/record_reader.h"

#include "json/json_messages.h"

namespace kesvo {

// Joins the member name, the wanted kind and the found value's type phrase. The record-level
// message in error has no member prefix.
std::string expected_message(std::string_view member, std::string_view what, const Value& v) {
  std::string out(member);
  out += ": expected ";
  out += what;
  out += ", found ";
  out += json_type_phrase(v);
  return out;
}

// Keeps a reference and a view rather than copies, so the reader must not outlive json or the text
// behind what.
RecordReader::RecordReader(const Value& json, std::string_view what) : json_(json), what_(what) {}

std::string RecordReader::error() const {
  return "expected " + std::string(what_) + ", found " + std::string(json_type_phrase(json_));
}

// The pointer returned points into json_, so it is valid only while that value lives.
Result<const Value*, std::string> RecordReader::required(std::string_view name) const {
  const Value* v = json_.find(name);
  if (!v) return fail_msg(missing_field_message(name));
  return v;
}

Result<std::string, std::string> RecordReader::string(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_string()) return fail_msg(expected_message(name, "a string", *v));
  return v->as_string();
}

Result<std::optional<std::string>, std::string> RecordReader::optional_string(std::string_view name) const {
  // Null and absence both give an empty optional; any other non-string type fails.
  const Value& v = optional(name);
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return fail_msg(expected_message(name, "a string or null", v));
  return std::optional<std::string>(v.as_string());
}

Result<bool, std::string> RecordReader::boolean(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_bool()) return fail_msg(expected_message(name, "a boolean", *v));
  return v->as_bool();
}

Result<uint64_t, std::string> RecordReader::index(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_uint()) return fail_msg(expected_message(name, "a non-negative integer", *v));
  return v->as_uint();
}

Result<double, std::string> RecordReader::number(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_number()) return fail_msg(expected_message(name, "a number", *v));
  return v->number_as_double();
}

Result<std::optional<double>, std::string> RecordReader::optional_number(std::string_view name) const {
  const Value& v = optional(name);
  if (v.is_null()) return std::optional<double>();
  if (!v.is_number()) return fail_msg(expected_message(name, "a number or null", v));
  return std::optional<double>(v.number_as_double());
}

Result<const Object*, std::string> RecordReader::object(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_object()) return fail_msg(expected_message(name, "an object", *v));
  return &v->as_object();
}

Result<const Array*, std::string> RecordReader::array(std::string_view name) const {
  const Value* v = KESVO_TRY(required(name));
  if (!v->is_array()) return fail_msg(expected_message(name, "an array", *v));
  return &v->as_array();
}

}  // namespace kesvo
