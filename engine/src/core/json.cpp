/*
 * Implements the out-of-line parts of Value and Object. Strings of up to kInlineText bytes live
 * inside the value, and longer ones live in a pool block with a LongText header. Arrays and
 * objects are pool-allocated and deep-copied when the value is copied. Objects search their
 * members linearly up to kLinearLimit members. Above that they keep an open-addressed index of
 * position + 1 slots, held at most half full, which append_new, rebuild_index and erase update
 * together with the member vector.
 */
#include "core/json.h"

#include <cstring>
#include <functional>
#include <new>

namespace kesvo {

namespace {

inline size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

// A shared null that lookups return when nothing is found, so callers always get a reference.
const Value& Value::null_value() {
  static const Value null;
  return null;
}

void Value::set_text(std::string_view s) {
  if (s.size() <= kInlineText) {
    rep_.small.type = Type::String;
    rep_.small.size = static_cast<uint8_t>(s.size());
    // The whole inline area is written so that copying the value never
    // reads bytes that were not set.
    std::memset(rep_.small.text, 0, kInlineText);
    if (!s.empty()) std::memcpy(rep_.small.text, s.data(), s.size());
    return;
  }
  void* block = pool_allocate(sizeof(LongText) + s.size());
  LongText* t = new (block) LongText{s.size()};
  std::memcpy(t->data(), s.data(), s.size());
  rep_.large.type = Type::String;
  rep_.large.size = kLongText;
  rep_.large.u.t = t;
}

void Value::copy_from(const Value& other) {
  switch (other.type()) {
    case Type::String:
      // A long string is copied into a new pool block, while an inline one is copied with the
      // representation as it is.
      if (other.rep_.small.size == kLongText) {
        set_text(other.as_string());
      } else {
        rep_ = other.rep_;
      }
      break;
    case Type::Array: set_scalar(Type::Array).a = pool_new<Array>(*other.rep_.large.u.a); break;
    case Type::Object: set_scalar(Type::Object).o = pool_new<Object>(*other.rep_.large.u.o); break;
    default: rep_ = other.rep_; break;
  }
}

void Value::destroy_heap() noexcept {
  switch (type()) {
    case Type::String:
      if (rep_.small.size == kLongText) {
        LongText* t = rep_.large.u.t;
        pool_release(t, sizeof(LongText) + t->size);
      }
      break;
    case Type::Array: pool_delete(rep_.large.u.a); break;
    case Type::Object: pool_delete(rep_.large.u.o); break;
    default: break;
  }
  // Resetting the type to Null means a second destroy releases nothing.
  rep_.large.type = Type::Null;
}

const Value* Value::find(std::string_view key) const {
  return is_object() ? rep_.large.u.o->find(key) : nullptr;
}

Value* Value::find(std::string_view key) { return is_object() ? rep_.large.u.o->find(key) : nullptr; }

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : null_value();
}

const Value& Value::at(size_t index) const {
  if (is_array() && index < rep_.large.u.a->size()) return (*rep_.large.u.a)[index];
  return null_value();
}

Value& Value::member(std::string_view key) {
  // A non-object is replaced by an empty object, and its old content is dropped.
  if (!is_object()) *this = Value::object();
  return (*rep_.large.u.o)[key];
}

Object::Object(std::initializer_list<std::pair<std::string_view, Value>> init) {
  members_.reserve(init.size());
  for (const auto& [k, v] : init) set(k, v);
}

size_t Object::index_of(std::string_view key) const {
  // With no index, the object is small enough for a linear scan.
  if (index_.empty()) {
    for (size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].key == key) return i;
    }
    return npos;
  }
  // The index size is a power of two, so masking the hash picks a slot; probing steps to the next
  // slot until it meets an empty slot (0) or a match.
  const size_t mask = index_.size() - 1;
  size_t slot = hash_key(key) & mask;
  while (true) {
    uint32_t e = index_[slot];
    if (e == 0) return npos;
    if (members_[e - 1].key == key) return e - 1;
    slot = (slot + 1) & mask;
  }
}

void Object::index_insert(size_t pos) {
  const size_t mask = index_.size() - 1;
  size_t slot = hash_key(members_[pos].key) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<uint32_t>(pos + 1);
}

void Object::prepare_index(size_t n) {
  // Capacity starts at 16 and doubles until it is at least 2n; for example, n = 20 gives 64,
  // because 32 < 40.
  size_t cap = 16;
  while (cap < n * 2) cap <<= 1;
  index_.assign(cap, 0);
}

void Object::rebuild_index() {
  index_.clear();
  // At or below kLinearLimit members, the index is dropped and lookups scan linearly.
  if (members_.size() <= kLinearLimit) return;
  prepare_index(members_.size());
  for (size_t i = 0; i < members_.size(); ++i) index_insert(i);
}

Value& Object::append_new(Key key, Value value) {
  members_.emplace_back(std::move(key), std::move(value));
  const size_t pos = members_.size() - 1;
  // The ninth member builds a 32-slot index (16 < 18 doubles to 32). The seventeenth member, with
  // 34 > 32, rebuilds it at 64 slots; other appends insert a single slot.
  if (index_.empty()) {
    if (members_.size() > kLinearLimit) rebuild_index();
  } else if (members_.size() * 2 > index_.size()) {
    rebuild_index();
  } else {
    index_insert(pos);
  }
  return members_[pos].value;
}

Value& Object::set(std::string_view key, Value value) {
  size_t i = index_of(key);
  if (i != npos) {
    members_[i].value = std::move(value);
    return members_[i].value;
  }
  return append_new(key, std::move(value));
}

Value& Object::operator[](std::string_view key) {
  size_t i = index_of(key);
  if (i != npos) return members_[i].value;
  return append_new(key, Value());
}

bool Object::erase(std::string_view key) {
  const size_t i = index_of(key);
  if (i == npos) return false;
  const size_t last = members_.size() - 1;
  if (!index_.empty()) {
    // Drop the removed member's slot with backward-shift deletion, then point
    // the last member's slot at the gap it is about to fill.
    const size_t mask = index_.size() - 1;
    size_t hole = hash_key(key) & mask;
    while (index_[hole] != i + 1) hole = (hole + 1) & mask;
    size_t j = hole;
    while (true) {
      j = (j + 1) & mask;
      const uint32_t e = index_[j];
      if (e == 0) break;
      const size_t home = hash_key(members_[e - 1].key) & mask;
      // The entry at j may move into the hole unless its home lies
      // cyclically within (hole, j].
      const bool home_between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (!home_between) {
        index_[hole] = e;
        hole = j;
      }
    }
    // The final hole is emptied after shifting, so probe chains stay unbroken without tombstones.
    index_[hole] = 0;
    // The last member is about to move to position i, so its slot is rewritten to hold i + 1.
    if (i != last) {
      size_t t = hash_key(members_[last].key) & mask;
      while (index_[t] != last + 1) t = (t + 1) & mask;
      index_[t] = static_cast<uint32_t>(i + 1);
    }
  }
  // The index is fixed before this move, because finding the last member's slot needs its key
  // still at position last.
  if (i != last) members_[i] = std::move(members_[last]);
  members_.pop_back();
  return true;
}

}  // namespace kesvo
