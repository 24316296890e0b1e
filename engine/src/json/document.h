// A request as the engine reads it: a JSON value made in an arena of its
// own (json/arena.h), read-only, released all at once.
//
//   Document doc;
//   if (auto r = doc.read(text); !r.ok()) ... r.error() is the reader's message
//   use(doc.root());                      // const: the document is never changed
//
// Copying a part out gives an ordinary value. To keep a part without a
// copy, take `Value::view_of(part)` together with `share()`, which keeps the
// storage alive for as long as any holder needs it.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/result.h"
#include "json/arena.h"
#include "json/json.h"

namespace kesvo {

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads `text` as read_json does; a failure leaves the root null.
  Result<void, std::string> read(std::string_view text);

  const Value& root() const { return root_; }

  // The document's storage, shared: held views of its values stay valid
  // while the returned holder lives, also after the document is gone.
  Shared<const Arena> share() const;

 private:
  // The root is released before the storage it is held by.
  mutable Arena arena_;
  mutable Shared<const Arena> shared_;
  Value root_;
};

}  // namespace kesvo
