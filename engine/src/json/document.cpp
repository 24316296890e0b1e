#include "json/document.h"

#include <utility>

#include "json/json_reader.h"

namespace kesvo {

Result<void, std::string> Document::read(std::string_view text) {
  root_ = Value();
  auto parsed = read_json(text, arena_);
  if (!parsed.ok()) return fail_msg(std::move(parsed).error());
  root_ = std::move(parsed).value();
  return {};
}

Shared<const Arena> Document::share() const {
  // The chunks move to a shared holder; the values stay where they are.
  if (!shared_) shared_ = make_shared<const Arena>(std::move(arena_));
  return shared_;
}

}  // namespace kesvo
