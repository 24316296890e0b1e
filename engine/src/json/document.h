// A request as the engine reads it: a JSON value made in an arena of its
// own (json/arena.h), read-only, released all at once.
//
//   Document doc;
//   if (auto r = doc.read(text); !r.ok()) ... r.error() is the reader's message
//   use(doc.root());                      // const: the document is never changed
//   SharedValue kept = doc.share(doc.root()["rules"]);  // outlives `doc`
//   SharedValue answer = doc.lend(Value::view_of(doc.root()["device"]).make_own(0));
//   write(*answer);                       // before `doc` goes
//
// Copying a part out gives an ordinary value. To keep a part without a
// copy, share it: the view travels with the storage it lives in.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/result.h"
#include "json/json.h"
#include "json/shared_value.h"

namespace kesvo {

// The storage of a document (json/arena.h, private to the json floor).
class Arena;

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads `text` as read_json does; a failure leaves the root null.
  Result<void, std::string> read(std::string_view text);

  const Value& root() const KESVO_LIFETIMEBOUND { return root_; }

  // A part of the document (its root or a value inside it), kept without a
  // copy: a view bundled with the document's storage, valid for as long as
  // it lives, also after the document is gone. A part that holds no block
  // of the arena (a number, a short string) is copied.
  SharedValue share(const Value& part) const;
  // The document's storage, shared: held views of its values stay valid
  // while the returned holder lives, also after the document is gone.
  Shared<const Arena> share() const;

  // `made_of_views` (views of this document below its own levels, see
  // ValueView::make_own), or a part of the document, for use while the
  // document lives: no storage changes hands, so lending costs nothing.
  // The checked builds stop when the document goes before what it lent.
  SharedValue lend(Value made_of_views) const;
  SharedValue lend_part(const Value& part) const;

 private:
  Arena& arena() const;

  // The arena itself, kept in place so that reading a request costs no heap
  // call for it; its type is complete only inside the json floor, which
  // builds and destroys it here (document.cpp checks that it fits). The
  // root is released before the storage it is held by.
  alignas(void*) mutable unsigned char arena_[3 * sizeof(void*)];
  mutable Shared<const Arena> shared_;
  friend class SharedValue;
  mutable long loans_ = 0;  // values lent and not yet gone (checked builds)
  Value root_;
};

}  // namespace kesvo
