// A read-only value together with what keeps its storage alive: the way a
// view travels beyond the call that made it. A rule pack installed from a
// request's document, or an answer made of views of the request, is a
// SharedValue: it stays valid for as long as it is kept, whatever happens
// to the document it was read into.
//
//   SharedValue pack = doc.share(doc.root()["rules"]);  // no copy
//   use(*pack);                                        // const Value&
//
// An owned value converts to a SharedValue that needs no storage.
#pragma once

#include <utility>

#include "core/check.h"
#include "core/platform.h"
#include "json/json.h"
#include "json/value_view.h"

namespace kesvo {

class Arena;

class SharedValue {
 public:
  // Null.
  SharedValue() = default;
  // A value of its own: nothing else to keep.
  SharedValue(Value owned) : view_(std::move(owned)) {  // NOLINT: implicit by design
    KESVO_DCHECK(!view_->is_held(), "SharedValue: a held value needs the storage that holds it");
  }
  // `view`, whose held blocks live in `storage`.
  SharedValue(ValueView view, Shared<const Arena> storage)
      : storage_(std::move(storage)), view_(std::move(view)) {}
  // `value`, made of views of `storage` below its own levels
  // (ValueView::make_own), sealed.
  SharedValue(Value value, Shared<const Arena> storage)
      : storage_(std::move(storage)), view_(std::move(value)) {}

  const Value& get() const KESVO_LIFETIMEBOUND { return *view_; }
  const Value& operator*() const KESVO_LIFETIMEBOUND { return *view_; }
  const Value* operator->() const KESVO_LIFETIMEBOUND { return &*view_; }
  operator const Value&() const KESVO_LIFETIMEBOUND { return *view_; }  // NOLINT

  const ValueView& view() const KESVO_LIFETIMEBOUND { return view_; }
  // The storage the value's held blocks live in; null when it owns them.
  const Shared<const Arena>& storage() const { return storage_; }

 private:
  // Declared first, so it is released after the view of it.
  Shared<const Arena> storage_;
  ValueView view_;
};

}  // namespace kesvo
