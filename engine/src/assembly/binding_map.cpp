/*
 * Keeps a device's bindings in a vector of name and binding pairs, in creation order, and searches
 * it linearly. find, set and erase all locate a name through index_of. set replaces a binding in
 * place or appends it, and erase moves the last entry into the removed slot, so an erase can
 * change the position of one other entry.
 */
#include "assembly/binding_map.h"

#include <utility>

namespace kesvo {

size_t BindingMap::index_of(std::string_view name) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == name) return i;
  }
  return npos;
}

const Binding* BindingMap::find(std::string_view name) const {
  const size_t i = index_of(name);
  return i == npos ? nullptr : &entries_[i].binding;
}

Binding* BindingMap::find(std::string_view name) {
  const size_t i = index_of(name);
  return i == npos ? nullptr : &entries_[i].binding;
}

Binding& BindingMap::set(std::string_view name, Binding binding) {
  const size_t i = index_of(name);
  if (i != npos) return entries_[i].binding = std::move(binding);
  return append_new(std::string(name), std::move(binding));
}

Binding& BindingMap::append_new(std::string name, Binding binding) {
  entries_.push_back(NamedBinding{std::move(name), std::move(binding)});
  return entries_.back().binding;
}

bool BindingMap::erase(std::string_view name) {
  const size_t i = index_of(name);
  if (i == npos) return false;
  // Moving the last entry into the gap avoids shifting the rest; when the removed entry is already
  // last, it is simply popped.
  if (i + 1 != entries_.size()) entries_[i] = std::move(entries_.back());
  entries_.pop_back();
  return true;
}

}  // namespace kesvo
