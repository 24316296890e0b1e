// The bindings of a device: property name -> Binding, in creation order,
// with the rules of a JSON object. Setting a name that exists replaces its
// binding in place, a new name goes to the end, and erasing a name moves the
// last binding into its position (so that the bindings keep the order their
// JSON form would have after the same changes).
//
// A device has tens of properties, and lookups happen once per command, so
// a name is found by a linear search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assembly/binding.h"

namespace kesvo {

struct NamedBinding {
  std::string name;
  Binding binding;
};

class BindingMap {
 public:
  using const_iterator = std::vector<NamedBinding>::const_iterator;
  using iterator = std::vector<NamedBinding>::iterator;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(size_t n) { entries_.reserve(n); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const NamedBinding& at(size_t i) const { return entries_[i]; }
  NamedBinding& at(size_t i) { return entries_[i]; }

  // The binding of `name`, or nullptr.
  const Binding* find(std::string_view name) const;
  Binding* find(std::string_view name);
  bool contains(std::string_view name) const { return index_of(name) != npos; }
  // Position of `name`, or npos.
  size_t index_of(std::string_view name) const;

  // Replaces the binding of `name` in place, or appends it.
  Binding& set(std::string_view name, Binding binding);
  // Appends without looking for `name`: the caller guarantees it is new.
  Binding& append_new(std::string name, Binding binding);
  // Removes `name`; the last binding moves into its position. Returns
  // whether a binding was removed.
  bool erase(std::string_view name);

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  std::vector<NamedBinding> entries_;
};

}  // namespace kesvo
