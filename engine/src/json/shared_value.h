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
//
// A value may also be lent by a live document (Document::lend): an answer
// made of views of the request it answers, written before the request is
// released. It carries no storage, so it costs nothing to make; it must not
// outlive the document, which the checked builds verify when the document
// goes (core/check.h).
#pragma once

#include <utility>

#include "core/check.h"
#include "core/platform.h"
#include "json/json.h"
#include "json/value_view.h"

namespace kesvo {

class Arena;
class Document;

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

  SharedValue(const SharedValue& other)
      : storage_(other.storage_), view_(other.view_), lender_(other.lender_) {
    count_loan(+1);
  }
  SharedValue(SharedValue&& other) noexcept
      : storage_(std::move(other.storage_)), view_(std::move(other.view_)), lender_(other.lender_) {
    other.lender_ = nullptr;
  }
  SharedValue& operator=(const SharedValue& other) {
    if (this != &other) *this = SharedValue(other);
    return *this;
  }
  SharedValue& operator=(SharedValue&& other) noexcept {
    if (this != &other) {
      count_loan(-1);
      storage_ = std::move(other.storage_);
      view_ = std::move(other.view_);
      lender_ = other.lender_;
      other.lender_ = nullptr;
    }
    return *this;
  }
  ~SharedValue() { count_loan(-1); }

  const Value& get() const KESVO_LIFETIMEBOUND { return *view_; }
  const Value& operator*() const KESVO_LIFETIMEBOUND { return *view_; }
  const Value* operator->() const KESVO_LIFETIMEBOUND { return &*view_; }
  operator const Value&() const KESVO_LIFETIMEBOUND { return *view_; }  // NOLINT

  const ValueView& view() const KESVO_LIFETIMEBOUND { return view_; }
  // The storage the value's held blocks live in; null when it owns them.
  const Shared<const Arena>& storage() const { return storage_; }

 private:
  friend class Document;
  // `view`, of the live document `lender`.
  SharedValue(ValueView view, const Document& lender) : view_(std::move(view)), lender_(&lender) { count_loan(+1); }

  // Keeps the lender's count of the values it has lent (checked builds).
  void count_loan(int change) const noexcept {
    if (KESVO_DCHECKS_ON && lender_) note_loan(*lender_, change);
  }
  static void note_loan(const Document& lender, int change) noexcept;

  // Declared first, so it is released after the view of it.
  Shared<const Arena> storage_;
  ValueView view_;
  const Document* lender_ = nullptr;  // set only for a value a document lent
};

}  // namespace kesvo
