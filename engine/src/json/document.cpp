/*
 * Keeps a parsed JSON root whose values live in an Arena built in place inside the document's own
 * storage. read parses text into that arena. share moves the arena's chunks into a shared holder
 * on first use, so views of held parts stay valid through that holder. lend and lend_part instead
 * tie a SharedValue to the document itself and are counted in loans_, which must be zero when the
 * document is destroyed. Parts not held by the arena are copied rather than viewed.
 */
#include "json/document.h"

#include <new>
#include <utility>

#include "json/arena.h"
#include "json/json_reader.h"

namespace kesvo {

Document::Document() {
  static_assert(sizeof(Arena) <= sizeof arena_ && alignof(Arena) <= alignof(void*),
                "a document keeps its arena in place: the room set aside must fit it");
  new (arena_) Arena();
}

Document::~Document() {
  KESVO_DCHECK(loans_ == 0, "Document: released while a value it lent is still in use");
  // The root is cleared before the arena is destroyed because its strings, arrays and objects may
  // sit in the arena's chunks.
  root_ = Value();
  arena().~Arena();
}

Arena& Document::arena() const { return *std::launder(reinterpret_cast<Arena*>(arena_)); }

Result<void, std::string> Document::read(std::string_view text) {
  // The previous root is dropped before parsing, so a failed read leaves the document holding
  // null.
  root_ = Value();
  auto parsed = read_json(text, arena());
  if (!parsed.ok()) return fail_msg(std::move(parsed).error());
  root_ = std::move(parsed).value();
  return {};
}

Shared<const Arena> Document::share() const {
  // The chunks move to a shared holder; the values stay where they are.
  if (!shared_) shared_ = make_shared<const Arena>(std::move(arena()));
  return shared_;
}

SharedValue Document::share(const Value& part) const {
  // A value not held by the arena is copied, so the result needs no holder.
  if (!part.is_held()) return SharedValue(Value(part));
  return SharedValue(Value::view_of(part), share());
}

SharedValue Document::lend(Value made_of_views) const {
  return SharedValue(ValueView(std::move(made_of_views)), *this);
}

SharedValue Document::lend_part(const Value& part) const {
  if (!part.is_held()) return SharedValue(Value(part));
  return SharedValue(Value::view_of(part), *this);
}

void SharedValue::note_loan(const Document& lender, int change) noexcept { lender.loans_ += change; }

}  // namespace kesvo
