// A read-only view of a JSON value: what the engine hands out for a value
// it does not own, above all a part of a document read into an arena
// (json/document.h), whose blocks are held by the arena and shared.
//
//   ValueView v = Value::view_of(doc.root()["device"]);  // no copy
//   read(*v);                                 // const Value&: reading only
//   Value edited = v.make_own(1);             // its first level its own
//   Value whole = v.copy();                   // all of it its own
//
// A view offers const access only, so writing through it does not compile
// (v->as_array().push_back(x) finds only the const as_array). The way to
// a value that may change is a copy, or make_own, which makes the first
// levels anew and leaves deeper ones held: those stop the checked builds
// when reached for a change (core/check.h) until they are made their own
// in turn.
//
// A view of held blocks is valid while their storage lives; to keep one
// beyond that, bundle it with the storage (SharedValue, json/shared_value.h).
#pragma once

#include <utility>

#include "core/check.h"
#include "json/json.h"

namespace kesvo {

class ValueView {
 public:
  // A view of null.
  ValueView() = default;
  // Seals `value`: from here on it is only read.
  explicit ValueView(Value&& value) noexcept : value_(std::move(value)) {}

  // Another view of the same value: held blocks are shared, not copied.
  ValueView(const ValueView& other) { other.view_into(value_); }
  ValueView(ValueView&& other) noexcept = default;
  ValueView& operator=(const ValueView& other) {
    if (this != &other) {
      ValueView copy(other);
      value_ = std::move(copy.value_);
    }
    return *this;
  }
  ValueView& operator=(ValueView&& other) noexcept = default;

  const Value& get() const KESVO_LIFETIMEBOUND { return value_; }
  const Value& operator*() const KESVO_LIFETIMEBOUND { return value_; }
  const Value* operator->() const KESVO_LIFETIMEBOUND { return &value_; }
  // A view reads wherever a value is read.
  operator const Value&() const KESVO_LIFETIMEBOUND { return value_; }  // NOLINT

  // A value that may be changed in its first `own_levels` levels (arrays and
  // objects made anew); deeper ones stay views, valid while the viewed
  // storage lives, and are made their own before they are changed
  // (Value::make_own). With 0 levels nothing is made: the value must be
  // made its own before any change.
  Value make_own(int own_levels) const {
    Value out;
    out.view_into(value_, own_levels);
    return out;
  }
  // A value of its own, all levels copied.
  Value copy() const { return Value(value_); }

 private:
  friend class Value;
  // Makes `out` (null) another view of this value.
  void view_into(Value& out) const {
    if (value_.is_held()) {
      out.rep_ = value_.rep_;
    } else {
      out = value_;
    }
  }

  Value value_;
};

inline ValueView Value::view_of(const Value& v) {
  ValueView out;
  if (v.is_held()) {
    out.value_.rep_ = v.rep_;
  } else {
    out.value_ = v;
  }
  return out;
}

}  // namespace kesvo
