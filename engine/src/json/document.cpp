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
  root_ = Value();
  arena().~Arena();
}

Arena& Document::arena() const { return *std::launder(reinterpret_cast<Arena*>(arena_)); }

Result<void, std::string> Document::read(std::string_view text) {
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
  if (!part.is_held()) return SharedValue(Value(part));
  return SharedValue(Value::view_of(part), share());
}

}  // namespace kesvo
