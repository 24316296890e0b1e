/*
 * Implements the out-of-line parts of Value and Object. A string lives inside the value or in one
 * pooled LongText block. Copying is deep, and only blocks not marked held by an arena are
 * released. view_into builds values that own their first levels and view the rest. An Object keeps
 * its members in one run, searched linearly up to kLinearLimit members and, beyond that, through
 * an open-addressed table of position+1 entries hashed by hash_key. Every pool_release is given
 * the same byte count its pool_allocate took.
 */
#include "json/json.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kesvo {

namespace {

// The high and low halves of a full 64 x 64-bit product folded together:
// every input bit reaches the low bits the index uses.
inline uint64_t fold(uint64_t a, uint64_t b) {
  // unsigned __int128 is a GCC/Clang extension; XOR of the two halves lets high-bit differences in
  // a or b change the low bits.
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t load64(const char* p) {
  uint64_t w;
  // memcpy reads an unaligned word without alignment or aliasing trouble; the bytes are taken in
  // the machine's byte order.
  std::memcpy(&w, p, 8);
  return w;
}

inline uint64_t load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Copies n bytes, from one to two words of type W, as the first and the
// last word (which overlap when n is less than two words).
template <class W>
inline void copy_two_words(char* to, const char* from, size_t n) {
  W head;
  W tail;
  std::memcpy(&head, from, sizeof(W));
  // Needs sizeof(W) <= n <= 2 * sizeof(W). For n = 11 and W = uint64_t, head covers bytes 0..7 and
  // tail bytes 3..10, so bytes 3..7 are written twice with the same values.
  std::memcpy(&tail, from + n - sizeof(W), sizeof(W));
  std::memcpy(to, &head, sizeof(W));
  std::memcpy(to + n - sizeof(W), &tail, sizeof(W));
}

// Member names are short: hashed sixteen bytes at a time, the last part
// read as two words that may overlap, inline instead of a library call.
inline size_t hash_key(std::string_view key) {
  constexpr uint64_t kA = 0xa0761d6478bd642fULL;
  constexpr uint64_t kB = 0xe7037ed1a0b428dbULL;
  const char* p = key.data();
  size_t n = key.size();
  // The length seeds the hash because short keys are read with overlap: "a" and "aaa" both give a
  // = 'a','a','a' below and differ only through h.
  uint64_t h = n * 0x9e3779b97f4a7c15ULL;
  // Strictly greater, so 1 to 16 bytes are left for the tail (0 only for an empty key). For n =
  // 20, one round runs and 4 bytes remain; for n = 32, one round runs and 16 remain for the
  // two-word case.
  while (n > 16) {
    h = fold(load64(p) ^ kA, load64(p + 8) ^ h);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0;
  uint64_t b = 0;
  if (n >= 8) {
    a = load64(p);
    b = load64(p + n - 8);
  } else if (n >= 4) {
    // 4 to 7 bytes: two 32-bit reads, which overlap below 8 bytes, packed into a; b stays 0.
    a = (load32(p) << 32) | load32(p + n - 4);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, middle and last byte, which for n = 1 are the same byte three
    // times.
    a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) | (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  // h carries the length and any full rounds into the final mix.
  return static_cast<size_t>(fold(a ^ kA, b ^ h ^ kB));
}

}  // namespace

const Value& Value::null_value() {
  // A function-local static, built once on first use, so every missing lookup returns the same
  // object.
  static const Value null;
  return null;
}

void Value::set_text(std::string_view s) {
  // Up to kInlineText (14) bytes fit in Small; the size byte then never reaches kLongText (0xFF),
  // which keeps the two forms apart.
  if (s.size() <= kInlineText) {
    rep_.small.type = Type::String;
    rep_.small.size = static_cast<uint8_t>(s.size());
    // The whole inline area is written so that copying the value never
    // reads bytes that were not set. The text is copied in at most two
    // overlapping words, not through a call for a few bytes.
    std::memset(rep_.small.text, 0, kInlineText);
    char* to = rep_.small.text;
    const char* from = s.data();
    const size_t n = s.size();
    // 8 to 14 bytes use two overlapping 8-byte words, 4 to 7 bytes two 4-byte words, and 0 to 3
    // bytes a byte loop.
    if (n >= 8) {
      copy_two_words<uint64_t>(to, from, n);
    } else if (n >= 4) {
      copy_two_words<uint32_t>(to, from, n);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return;
  }
  // Header and bytes share one block, with no terminator added. destroy_heap recomputes the same
  // size from t->size.
  void* block = pool_allocate(sizeof(LongText) + s.size());
  LongText* t = new (block) LongText{s.size()};
  std::memcpy(t->data(), s.data(), s.size());
  rep_.large.type = Type::String;
  rep_.large.size = kLongText;
  rep_.large.held = 0;
  rep_.large.u.t = t;
}

void Value::copy_from(const Value& other) {
  switch (other.type()) {
    case Type::String:
      // A long string, held or owned, gets a fresh owned block, so a copy of a held value owns its
      // text; an inline one is taken as its 16 bytes.
      if (other.rep_.small.size == kLongText) {
        set_text(other.as_string());
      } else {
        rep_ = other.rep_;
      }
      break;
    case Type::Array: set_scalar(Type::Array).a = pool_new<Array>(*other.rep_.large.u.a); break;
    case Type::Object: set_scalar(Type::Object).o = Object::copy_node(*other.rep_.large.u.o); break;
    // Null, booleans and numbers have no block, so copying the representation is the whole copy.
    default: rep_ = other.rep_; break;
  }
}

void Value::destroy_heap() noexcept {
  // A held block is released with its arena.
  switch (type()) {
    case Type::String:
      // The block is released only when held is 0. A held block stays, and the type is still set
      // to Null below, so a second destroy finds nothing to release.
      if (rep_.small.size == kLongText && rep_.large.held == 0) {
        LongText* t = rep_.large.u.t;
        pool_release(t, sizeof(LongText) + t->size);
      }
      break;
    case Type::Array:
      if (rep_.large.held == 0) pool_delete(rep_.large.u.a);
      break;
    case Type::Object:
      if (rep_.large.held == 0) Object::delete_node(rep_.large.u.o);
      break;
    default: break;
  }
  rep_.large.type = Type::Null;
}

void Value::view_into(const Value& v, int own_levels) {
  // A held or block-less value is taken as its representation. An owned block can't be shared
  // without two owners, so it is copied whole and no levels are viewed.
  if (v.is_held() || !v.has_block()) {
    rep_ = v.rep_;
  } else {
    copy_from(v);
    return;
  }
  // With no level left to own, the held representation stays as a view. A scalar or inline string
  // stops here too, since neither branch below applies.
  if (own_levels <= 0) return;
  if (v.is_object()) {
    // Made at its size in one block; the keys of a held object are held
    // or inline, so each is taken as its representation.
    const Object& from = v.as_object();
    Object* node = Object::new_node(from.size_);
    Member* to = node->data_;
    for (const Member& m : from) {
      // A member is rebuilt when deeper levels are still to be owned, or when its value owns a
      // block that must be copied. Otherwise its 32 bytes are copied: a held or block-less value
      // and its held or inline key release nothing when destroyed.
      if (own_levels > 1 || (m.value.has_block() && !m.value.is_held())) {
        Member* made = new (to) Member(Key(), Value());
        made->key.text_.rep_ = m.key.text_.rep_;
        made->value.view_into(m.value, own_levels - 1);
      } else {
        std::memcpy(static_cast<void*>(to), &m, sizeof(Member));
      }
      ++to;
    }
    // Set after the loop because the members were placed by hand, not through emplace_back.
    node->size_ = from.size_;
    // The index is copied as it is: member i keeps position i, so the entries still point right.
    if (from.index_slots_ != 0) {
      node->index_ = static_cast<uint32_t*>(pool_allocate(from.index_slots_ * sizeof(uint32_t)));
      std::memcpy(node->index_, from.index_, from.index_slots_ * sizeof(uint32_t));
      node->index_slots_ = from.index_slots_;
    }
    set_scalar(Type::Object).o = node;
  } else if (v.is_array()) {
    const Array& from = v.as_array();
    // The elements start null, as view_into needs, and each takes one level less.
    Array* to = pool_new<Array>(from.size());
    for (size_t i = 0; i < from.size(); ++i) (*to)[i].view_into(from[i], own_levels - 1);
    set_scalar(Type::Array).a = to;
  }
}

void Value::hold_keys() noexcept {
  for (Member& m : *rep_.large.u.o) {
    Value& key = m.key.text_;
    // Only long names have a block to mark; inline ones have none.
    if (key.rep_.small.size == kLongText) key.rep_.large.held = 1;
  }
}

const Value* Value::find(std::string_view key) const {
  return is_object() ? rep_.large.u.o->find(key) : nullptr;
}

Value* Value::find(std::string_view key) {
  if (!is_object()) return nullptr;
  KESVO_DCHECK(!is_held(), "Value::find: a held object is read-only (make_own first)");
  return rep_.large.u.o->find(key);
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  return v ? *v : null_value();
}

const Value& Value::at(size_t index) const {
  if (is_array() && index < rep_.large.u.a->size()) return (*rep_.large.u.a)[index];
  return null_value();
}

Value& Value::member(std::string_view key) {
  // Whatever was here, a held object included, is replaced by a fresh owned object, so the check
  // below then passes.
  if (!is_object()) *this = Value::object();
  KESVO_DCHECK(!is_held(), "Value::member: a held object is read-only (make_own first)");
  return (*rep_.large.u.o)[key];
}

Value::Value(const Object& o) { set_scalar(Type::Object).o = Object::copy_node(o); }

Object::Object(std::initializer_list<std::pair<std::string_view, Value>> init) {
  reserve(init.size());
  for (const auto& [k, v] : init) set(k, v);
}

Object::Object(const Object& other) { copy_members(other); }

Object* Object::new_node(size_t room) {
  // The header and room for `room` members share one pooled block; data_ points at that room, or
  // is null when room is 0.
  Object* o = new (pool_allocate(sizeof(Object) + room * sizeof(Member))) Object();
  o->room_ = static_cast<uint32_t>(room);
  o->reset_to_room();
  return o;
}

Object* Object::copy_node(const Object& other) {
  Object* o = new_node(other.size_);
  o->copy_members(other);
  return o;
}

void Object::delete_node(Object* o) noexcept {
  // The size is read before the destructor runs, since room_ can't be read after it.
  const size_t bytes = sizeof(Object) + size_t{o->room_} * sizeof(Member);
  o->~Object();
  pool_release(o, bytes);
}

void Object::copy_members(const Object& other) {
  // For copy_node, the room already equals other.size_, so nothing grows. Members are appended in
  // order, so the copied index stays valid.
  reserve(other.size_);
  for (const Member& m : other) emplace_back(m);
  if (other.index_slots_ != 0) {
    index_ = static_cast<uint32_t*>(pool_allocate(other.index_slots_ * sizeof(uint32_t)));
    std::memcpy(index_, other.index_, other.index_slots_ * sizeof(uint32_t));
    index_slots_ = other.index_slots_;
  }
}

void Object::relocate(Member* to, Member* from, size_t n) noexcept {
  for (size_t i = 0; i < n; ++i) {
    // The destination is raw storage: each member is move-constructed there, then its source is
    // destroyed.
    new (to + i) Member(std::move(from[i]));
    from[i].~Member();
  }
}

void Object::reset_to_room() noexcept {
  data_ = room_ != 0 ? room_start() : nullptr;
  capacity_ = room_;
}

void Object::give_back_storage() noexcept {
  // Storage in the room is part of the object's own block and goes only with the block itself
  // (delete_node).
  if (data_ != nullptr && !in_room()) pool_release(data_, size_t{capacity_} * sizeof(Member));
  reset_to_room();
}

void Object::grow_to(size_t n) {
  Member* storage = static_cast<Member*>(pool_allocate(n * sizeof(Member)));
  relocate(storage, data_, size_);
  // The index is kept, because positions don't change when members move.
  give_back_storage();
  data_ = storage;
  capacity_ = static_cast<uint32_t>(n);
}

void Object::take(Object& other) noexcept {
  // Expects this object to be empty, as in the move constructor or after release.
  if (other.in_room()) {
    // The members live in other's block, which stays with other: they move
    // one by one into this object's storage.
    reserve(other.size_);
    relocate(data_, other.data_, other.size_);
    size_ = other.size_;
    other.size_ = 0;
  } else if (other.data_ != nullptr) {
    // This object is empty here; its room, if any, goes unused.
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = 0;
    other.reset_to_room();
  }
  index_ = other.index_;
  index_slots_ = other.index_slots_;
  other.index_ = nullptr;
  other.index_slots_ = 0;
}

void Object::release() noexcept {
  for (uint32_t i = 0; i < size_; ++i) data_[i].~Member();
  size_ = 0;
  give_back_storage();
  drop_index();
}

void Object::clear() {
  for (uint32_t i = 0; i < size_; ++i) data_[i].~Member();
  size_ = 0;
  drop_index();
}

void Object::drop_index() noexcept {
  if (index_ != nullptr) pool_release(index_, index_slots_ * sizeof(uint32_t));
  index_ = nullptr;
  index_slots_ = 0;
}

size_t Object::index_of(std::string_view key) const {
  if (index_slots_ == 0) {
    for (size_t i = 0; i < size_; ++i) {
      if (data_[i].key == key) return i;
    }
    return npos;
  }
  // index_slots_ is a power of two, so the mask wraps the probe. The table is kept at most half
  // full, so probing always meets an empty slot.
  const size_t mask = index_slots_ - 1;
  size_t slot = hash_key(key) & mask;
  while (true) {
    uint32_t e = index_[slot];
    // Entries hold position + 1, so 0 marks an empty slot and member 0 is stored as 1.
    if (e == 0) return npos;
    if (data_[e - 1].key == key) return e - 1;
    slot = (slot + 1) & mask;
  }
}

void Object::index_insert(size_t pos) {
  const size_t mask = index_slots_ - 1;
  size_t slot = hash_key(data_[pos].key) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = static_cast<uint32_t>(pos + 1);
}

void Object::prepare_index(size_t n) {
  size_t cap = 16;
  while (cap < n * 2) cap <<= 1;
  drop_index();
  index_ = static_cast<uint32_t*>(pool_allocate(cap * sizeof(uint32_t)));
  std::memset(index_, 0, cap * sizeof(uint32_t));
  index_slots_ = static_cast<uint32_t>(cap);
}

void Object::rebuild_index() {
  drop_index();
  // The ninth member (size 9 > 8) builds a 32-slot index. It is rebuilt when size * 2 exceeds the
  // slots, at 17 members, which gives 64.
  if (size_ <= kLinearLimit) return;
  prepare_index(size_);
  for (size_t i = 0; i < size_; ++i) index_insert(i);
}

Value& Object::append_new(Key key, Value value) {
  emplace_back(std::move(key), std::move(value));
  const size_t pos = size_ - 1;
  if (index_slots_ == 0) {
    if (size_ > kLinearLimit) rebuild_index();
  } else if (size_t{size_} * 2 > index_slots_) {
    rebuild_index();
  } else {
    index_insert(pos);
  }
  return data_[pos].value;
}

Value& Object::set(std::string_view key, Value value) {
  size_t i = index_of(key);
  if (i != npos) {
    // Replacing a value keeps the key and position, so the index needs no change.
    data_[i].value = std::move(value);
    return data_[i].value;
  }
  return append_new(key, std::move(value));
}

Value& Object::operator[](std::string_view key) {
  size_t i = index_of(key);
  if (i != npos) return data_[i].value;
  return append_new(key, Value());
}

bool Object::erase(std::string_view key) {
  const size_t i = index_of(key);
  if (i == npos) return false;
  const size_t last = size_ - 1;
  if (index_slots_ != 0) {
    // Drop the removed member's slot with backward-shift deletion, then point
    // the last member's slot at the gap it is about to fill.
    const size_t mask = index_slots_ - 1;
    size_t hole = hash_key(key) & mask;
    while (index_[hole] != i + 1) hole = (hole + 1) & mask;
    size_t j = hole;
    while (true) {
      j = (j + 1) & mask;
      const uint32_t e = index_[j];
      if (e == 0) break;
      const size_t home = hash_key(data_[e - 1].key) & mask;
      // The entry at j may move into the hole unless its home lies
      // cyclically within (hole, j].
      const bool home_between = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
      // Example with mask 15 and the hole at 3: an entry at 4 whose home is 4 stays; an entry at 5
      // whose home is 3 moves to slot 3, and the hole moves to 5.
      if (!home_between) {
        index_[hole] = e;
        hole = j;
      }
    }
    index_[hole] = 0;
    if (i != last) {
      // This reads data_[last].key, so it must run before that member moves below.
      size_t t = hash_key(data_[last].key) & mask;
      while (index_[t] != last + 1) t = (t + 1) & mask;
      index_[t] = static_cast<uint32_t>(i + 1);
    }
  }
  // The last member fills the gap, and pop_back destroys what is left of it; when i is last,
  // pop_back alone removes it.
  if (i != last) data_[i] = std::move(data_[last]);
  pop_back();
  return true;
}

}  // namespace kesvo
