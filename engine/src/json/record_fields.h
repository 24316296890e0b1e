// A record's JSON form defined once: a table of fields, each naming one
// member with how it is written and how it is read back. Both directions
// walk the same table, so the member order of the writer is the order the
// reader checks the members in, and a member cannot be written and
// forgotten on the way back.
//
//   constexpr Field<CoverRef> kCoverRefFields[] = {
//       field<IndexCodec, &CoverRef::cover>("cover"),
//       field<TextCodec, &CoverRef::key>("key"),
//   };
//   Value json = write_fields(ref, kCoverRefFields);   // {"cover":..,"key":..}
//   CoverRef back;
//   KESVO_CHECK(read_fields(json, back, kCoverRefFields));
//
// A field is written from `Out` and read into `In`. They are the same
// record unless the writer needs more than the record holds: then `Out` is
// a small view with the record as its member `record` and what else is
// written (the carried form of a cover writes the current settings kept
// beside it). A codec (below) is the written and read form of one member
// type, with the messages every record shares:
//   "missing field `name`"
//   "name: expected a string, found a number"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/result.h"
#include "json/json.h"
#include "json/json_messages.h"
#include "json/record_reader.h"

namespace kesvo {

template <class Out, class In = Out>
struct Field {
  std::string_view name;
  Value (*write)(const Out& record);
  // Reads the member (`member` is null when the object has none) into the
  // record; `name` is the field's name, for the messages.
  Result<void, std::string> (*read)(std::string_view name, const Value* member, In& record);
};

// Appends the members in table order.
template <class Out, class In, size_t N>
void append_fields(Object& out, const Out& record, const Field<Out, In> (&fields)[N]) {
  for (const Field<Out, In>& f : fields) out.append_new(f.name, f.write(record));
}

template <class Out, class In, size_t N>
Value write_fields(const Out& record, const Field<Out, In> (&fields)[N]) {
  Object o;
  o.reserve(N);
  append_fields(o, record, fields);
  return Value(std::move(o));
}

// Reads the members of the object `json` in table order; the first failure
// is the answer. Members not in the table are ignored.
template <class Out, class In, size_t N>
Result<void, std::string> read_fields(const Value& json, In& record, const Field<Out, In> (&fields)[N]) {
  for (const Field<Out, In>& f : fields) KESVO_CHECK(f.read(f.name, json.find(f.name), record));
  return {};
}

// Checks that every member of the table is present ("missing field `name`"
// for the first that is not), for records read strictly.
template <class Out, class In, size_t N>
Result<void, std::string> require_fields(const Value& json, const Field<Out, In> (&fields)[N]) {
  for (const Field<Out, In>& f : fields) {
    if (!json.find(f.name)) return fail_msg(missing_field_message(f.name));
  }
  return {};
}

// The array form of a record: the members' values in table order.
template <class Out, class In, size_t N>
Value write_array_fields(const Out& record, const Field<Out, In> (&fields)[N]) {
  Array a;
  a.reserve(N);
  for (const Field<Out, In>& f : fields) a.push_back(f.write(record));
  return Value(std::move(a));
}

// Reads the array form; `items` holds exactly one value per field.
template <class Out, class In, size_t N>
Result<void, std::string> read_array_fields(const Array& items, In& record, const Field<Out, In> (&fields)[N]) {
  for (size_t i = 0; i < N; ++i) KESVO_CHECK(fields[i].read(fields[i].name, &items[i], record));
  return {};
}

namespace record_fields_detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using record = C;
  using type = T;
};

template <class Out, class In>
const In& record_of(const Out& out) {
  if constexpr (std::is_same_v<Out, In>) {
    return out;
  } else {
    return out.record;
  }
}

}  // namespace record_fields_detail

// The field of the data member `Member`, in the form of `Codec`.
template <class Codec, auto Member,
          class Out = typename record_fields_detail::MemberOf<decltype(Member)>::record>
constexpr Field<Out, typename record_fields_detail::MemberOf<decltype(Member)>::record> field(
    std::string_view name) {
  using In = typename record_fields_detail::MemberOf<decltype(Member)>::record;
  return {name,
          [](const Out& out) -> Value { return Codec::write(record_fields_detail::record_of<Out, In>(out).*Member); },
          [](std::string_view n, const Value* v, In& record) -> Result<void, std::string> {
            record.*Member = KESVO_TRY(Codec::read(n, v));
            return {};
          }};
}

// The codecs: `write(const T&)` and `read(name, member or null)`.

// Any JSON value, required.
struct AnyCodec {
  static Value write(const Value& v) { return v; }
  static Result<Value, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    return *v;
  }
};

// Any JSON value; an absent member reads as null.
struct AnyOrNullCodec {
  static Value write(const Value& v) { return v; }
  static Result<Value, std::string> read(std::string_view, const Value* v) { return v ? *v : Value(); }
};

struct TextCodec {
  static Value write(const std::string& s) { return Value(s); }
  static Result<std::string, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_string()) return fail_msg(expected_message(name, "a string", *v));
    return v->as_string();
  }
};

// A string or null; an absent member reads as null.
struct OptionalTextCodec {
  static Value write(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }
  static Result<std::optional<std::string>, std::string> read(std::string_view name, const Value* v) {
    if (!v || v->is_null()) return std::optional<std::string>();
    if (!v->is_string()) return fail_msg(expected_message(name, "a string or null", *v));
    return std::optional<std::string>(v->as_string());
  }
};

struct FlagCodec {
  static Value write(bool b) { return Value(b); }
  static Result<bool, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_bool()) return fail_msg(expected_message(name, "a boolean", *v));
    return v->as_bool();
  }
};

// A non-negative integer.
struct IndexCodec {
  static Value write(uint64_t i) { return Value(i); }
  static Result<uint64_t, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_uint()) return fail_msg(expected_message(name, "a non-negative integer", *v));
    return v->as_uint();
  }
};

// An array of strings; an item of another type fails with
// "name: expected an array of strings, found an item that is {type}".
struct TextListCodec {
  static Value write(const std::vector<std::string>& items) {
    Array out;
    out.reserve(items.size());
    for (const std::string& s : items) out.emplace_back(s);
    return Value(std::move(out));
  }
  static Result<std::vector<std::string>, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_array()) return fail_msg(expected_message(name, "an array", *v));
    std::vector<std::string> out;
    out.reserve(v->as_array().size());
    for (const Value& item : v->as_array()) {
      if (!item.is_string()) {
        return fail_msg(std::string(name) + ": expected an array of strings, found an item that is " +
                        std::string(json_type_phrase(item)));
      }
      out.emplace_back(item.as_string());
    }
    return out;
  }
};

// A nested record of type T, written by `Write` and read by `Read`; the
// nested failure follows the member name: "name: {message}".
template <class T, Value (*Write)(const T&), Result<T, std::string> (*Read)(const Value&)>
struct RecordCodec {
  static Value write(const T& record) { return Write(record); }
  static Result<T, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    return in_member(name, Read(*v));
  }
};

// An array of nested records: "name: {index}: {message}" for an item that
// does not read.
template <class T, Value (*Write)(const T&), Result<T, std::string> (*Read)(const Value&)>
struct RecordListCodec {
  static Value write(const std::vector<T>& items) {
    Array out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back(Write(item));
    return Value(std::move(out));
  }
  static Result<std::vector<T>, std::string> read(std::string_view name, const Value* v) {
    if (!v) return fail_msg(missing_field_message(name));
    if (!v->is_array()) return fail_msg(expected_message(name, "an array", *v));
    const Array& items = v->as_array();
    std::vector<T> out;
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      T item = KESVO_TRY(in_member(name, in_member(std::to_string(i), Read(items[i]))));
      out.push_back(std::move(item));
    }
    return out;
  }
};

}  // namespace kesvo
