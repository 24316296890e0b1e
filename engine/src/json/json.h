// The JSON value: the engine's data currency.
//
// A tagged value of 16 bytes: null, boolean, number in one of three
// representations (unsigned 64-bit integer, signed 64-bit integer used only
// for negative values, 64-bit float), string, array, or object. Objects keep
// insertion order: a new member goes to the end, replacing a value keeps its
// position, and removing a member moves the last member into the gap. Large
// objects keep a hash index so lookups stay constant-time.
//
// A value owns its strings, arrays and objects, except the values of a
// document read into an arena (json/arena.h): those are held by the arena,
// read-only, and released with it, not one by one. Copying a held value
// gives an ordinary one; moving it moves the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/check.h"
#include "json/pool_allocator.h"

namespace kesvo {

class Value;
class Object;
class ValueView;
// Items in order. Its storage comes from the value pool (json/pool_allocator.h).
using Array = std::vector<Value, PoolAllocator<Value>>;

class Value {
 public:
  enum class Type : uint8_t { Null, Bool, UInt, Int, Double, String, Array, Object };

  // Strings of up to this many bytes are kept inside the value itself;
  // longer ones in one pooled block holding their size and their bytes.
  static constexpr size_t kInlineText = 14;

  Value() noexcept { set_scalar(Type::Null).u = 0; }
  Value(std::nullptr_t) noexcept : Value() {}  // NOLINT
  Value(bool b) noexcept { set_scalar(Type::Bool).b = b; }  // NOLINT
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                          !std::is_same_v<I, char>,
                                      int> = 0>
  Value(I v) noexcept {  // NOLINT
    if constexpr (std::is_signed_v<I>) {
      init_i64(static_cast<int64_t>(v));
    } else {
      set_scalar(Type::UInt).u = static_cast<uint64_t>(v);
    }
  }
  Value(double d) noexcept { set_scalar(Type::Double).d = d; }  // NOLINT
  Value(const char* s) { set_text(std::string_view(s)); }      // NOLINT
  Value(std::string_view s) { set_text(s); }                   // NOLINT
  Value(const std::string& s) { set_text(s); }                 // NOLINT
  Value(const Array& a) { set_scalar(Type::Array).a = pool_new<Array>(a); }             // NOLINT
  Value(Array&& a) { set_scalar(Type::Array).a = pool_new<Array>(std::move(a)); }        // NOLINT
  Value(const Object& o);                                                               // NOLINT
  Value(Object&& o);                                                                    // NOLINT

  Value(const Value& other) { copy_from(other); }
  Value(Value&& other) noexcept : rep_(other.rep_) { other.rep_.large.type = Type::Null; }
  Value& operator=(const Value& other) {
    if (this != &other) {
      Value tmp(other);
      swap(tmp);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      // `other` may live inside this value: taken before this is released.
      const Rep taken = other.rep_;
      other.rep_.large.type = Type::Null;
      destroy();
      rep_ = taken;
    }
    return *this;
  }
  ~Value() { destroy(); }

  void swap(Value& other) noexcept { std::swap(rep_, other.rep_); }

  // Factories for the three number representations.
  static Value from_u64(uint64_t v) { return Value(v); }
  // A signed integer: non-negative values are held as unsigned.
  static Value from_i64(int64_t v) { return Value(v); }
  static Value from_double(double d) { return Value(d); }
  static Value array() { return Value(Array{}); }
  static Value object();
  // Make this value, in place, an array made from `args` (as Array's
  // constructor takes them) or an empty object with room for `room` members
  // in its own block, and return it. Writing the value where it lives
  // spares a copy of 16 bytes read back right after they were written in
  // pieces, which stalls.
  template <class... Args>
  Array& set_array(Args&&... args) {
    Array* a = pool_new<Array>(static_cast<Args&&>(args)...);
    destroy();
    set_scalar(Type::Array).a = a;
    return *a;
  }
  Object& set_object(size_t room);
  // Make this value, in place, a null, a boolean or a number (a signed
  // integer as from_i64 would hold it).
  void set_null() noexcept {
    destroy();
    set_scalar(Type::Null).u = 0;
  }
  void set_bool(bool b) noexcept {
    destroy();
    set_scalar(Type::Bool).b = b;
  }
  void set_u64(uint64_t v) noexcept {
    destroy();
    set_scalar(Type::UInt).u = v;
  }
  void set_i64(int64_t v) noexcept {
    destroy();
    init_i64(v);
  }
  void set_double(double d) noexcept {
    destroy();
    set_scalar(Type::Double).d = d;
  }

  Type type() const { return rep_.large.type; }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_uint() const { return type() == Type::UInt; }
  bool is_int() const { return type() == Type::Int; }
  bool is_double() const { return type() == Type::Double; }
  // A number held as an integer (either integer representation).
  bool is_integer() const { return type() == Type::UInt || type() == Type::Int; }
  bool is_number() const { return type() == Type::UInt || type() == Type::Int || type() == Type::Double; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  // Accessors of a value whose type the caller has checked: a wrong type
  // stops the checked builds (core/check.h).
  bool as_bool() const {
    KESVO_DCHECK(is_bool(), "Value::as_bool on a value that is not a boolean");
    return rep_.large.u.b;
  }
  uint64_t as_uint() const {
    KESVO_DCHECK(is_uint(), "Value::as_uint on a value that is not an unsigned integer");
    return rep_.large.u.u;
  }
  int64_t as_int() const {
    KESVO_DCHECK(is_int(), "Value::as_int on a value that is not a negative integer");
    return rep_.large.u.i;
  }
  double as_double() const {
    KESVO_DCHECK(is_double(), "Value::as_double on a value that is not a float");
    return rep_.large.u.d;
  }
  // The string's text. A short string is held inside the value, so the
  // view lasts only while the value is neither changed, moved nor
  // destroyed: appending to the object or array that holds it may move it.
  std::string_view as_string() const KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(is_string(), "Value::as_string on a value that is not a string");
    if (rep_.small.size != kLongText) return std::string_view(rep_.small.text, rep_.small.size);
    const LongText* t = rep_.large.u.t;
    return std::string_view(t->data(), t->size);
  }
  const Array& as_array() const KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(is_array(), "Value::as_array on a value that is not an array");
    return *rep_.large.u.a;
  }
  const Object& as_object() const KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(is_object(), "Value::as_object on a value that is not an object");
    return *rep_.large.u.o;
  }
  // For changing the array or object. A held one (read-only, its arena's)
  // must be made its own first (make_own): changing it in place would write
  // into storage its document shares, and growing or shrinking it would
  // give the arena's blocks to the pool.
  Array& as_array() KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(is_array(), "Value::as_array on a value that is not an array");
    KESVO_DCHECK(!is_held(), "Value::as_array: a held array is read-only (make_own first)");
    return *rep_.large.u.a;
  }
  Object& as_object() KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(is_object(), "Value::as_object on a value that is not an object");
    KESVO_DCHECK(!is_held(), "Value::as_object: a held object is read-only (make_own first)");
    return *rep_.large.u.o;
  }

  // Whether the value's string, array or object block is held by an arena
  // rather than owned.
  bool is_held() const { return has_block() && rep_.large.held != 0; }
  // Marks the value's block, and the blocks of an object's long member
  // names, as held by the arena they were made in: they are never released
  // with the value. For readers that make values in an arena; the values
  // inside an array or object are marked when they are made.
  void mark_held() noexcept {
    if (type() == Type::Object) hold_keys();
    if (has_block()) rep_.large.held = 1;
  }
  // A read-only view standing for `v` (core/value_view.h): for a held
  // value, the same held block (no copy; valid while its arena lives),
  // otherwise a copy. ValueView::make_own or a copy is the way back to a
  // value that may be changed.
  static ValueView view_of(const Value& v KESVO_LIFETIMEBOUND);
  // Makes a held value, in place, its own in its first `own_levels` levels
  // (arrays and objects made anew, so that their members may be set,
  // replaced or removed) while deeper ones stay held, viewed, and must not
  // be changed. For editing a few levels of a held value without copying
  // all of it. An owned value is left as it is.
  void make_own(int own_levels) {
    if (!is_held() || own_levels <= 0) return;
    Value held;
    held.rep_ = rep_;  // a view: releasing it releases nothing
    rep_.large.type = Type::Null;
    view_into(held, own_levels);
  }

  // Any number as a 64-bit float (integers rounded to the nearest double);
  // 0 for non-numbers.
  double number_as_double() const {
    switch (type()) {
      case Type::UInt: return static_cast<double>(rep_.large.u.u);
      case Type::Int: return static_cast<double>(rep_.large.u.i);
      case Type::Double: return rep_.large.u.d;
      default: return 0.0;
    }
  }

  // The string's text, or an empty view for non-strings.
  std::string_view string_or_empty() const { return is_string() ? as_string() : std::string_view(); }

  // Member lookup: nullptr when this is not an object or has no such member.
  // The non-const lookup is for changing the member: not on a held object.
  const Value* find(std::string_view key) const KESVO_LIFETIMEBOUND;
  Value* find(std::string_view key) KESVO_LIFETIMEBOUND;
  // Member lookup that yields a shared null for anything missing.
  const Value& operator[](std::string_view key) const KESVO_LIFETIMEBOUND;
  // Element lookup: a shared null when this is not an array or the index is
  // past the end.
  const Value& at(size_t index) const KESVO_LIFETIMEBOUND;

  // Member access for writing: turns a non-object into an empty object first
  // and appends the member with null when it is missing. Not on a held
  // object.
  Value& member(std::string_view key) KESVO_LIFETIMEBOUND;

  static const Value& null_value();

 private:
  friend class ValueView;
  // The bytes of a string longer than kInlineText follow this header in
  // the same block.
  struct LongText {
    size_t size;
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    char* data() { return reinterpret_cast<char*>(this + 1); }
  };
  // Marks a string held in a LongText block.
  static constexpr uint8_t kLongText = 0xFF;

  union Payload {
    bool b;
    uint64_t u;
    int64_t i;
    double d;
    LongText* t;
    Array* a;
    Object* o;
  };
  // Both forms begin with the type and the inline size, so the type can be
  // read through either. A string of up to kInlineText bytes is kept in
  // `small`; every other value keeps its payload in `large`.
  struct Small {
    Type type;
    uint8_t size;
    char text[kInlineText];
  };
  struct Large {
    Type type;
    uint8_t size;
    uint8_t held;  // the block belongs to an arena (strings, arrays, objects)
    Payload u;
  };
  union Rep {
    Small small;
    Large large;
  };
  static_assert(sizeof(Rep) == 16);

  // Whether the value has a block of its own: a long string, an array or
  // an object.
  bool has_block() const {
    return type() == Type::Array || type() == Type::Object || (type() == Type::String && rep_.small.size == kLongText);
  }
  // Marks the blocks of an object's long member names as held.
  void hold_keys() noexcept;
  // Makes this null value, in place, a view of `v` with its first
  // `own_levels` levels its own (a copy when `v` is owned): a value made
  // elsewhere and then moved here would be read back right after it was
  // written in pieces, which stalls.
  void view_into(const Value& v, int own_levels);
  Payload& set_scalar(Type t) noexcept {
    rep_.large.type = t;
    rep_.large.size = 0;
    rep_.large.held = 0;
    return rep_.large.u;
  }
  void set_text(std::string_view s);
  void init_i64(int64_t v) {
    if (v >= 0) {
      set_scalar(Type::UInt).u = static_cast<uint64_t>(v);
    } else {
      set_scalar(Type::Int).i = v;
    }
  }
  void copy_from(const Value& other);
  void destroy() noexcept {
    if (type() >= Type::String) destroy_heap();
  }
  void destroy_heap() noexcept;

  Rep rep_;
};

// A member's name. It is held like a string value (up to
// Value::kInlineText bytes inside, longer ones in one pooled block), so a
// member takes 32 bytes. It reads as a std::string_view; std::string(key)
// or key.str() copies it.
class Key {
 public:
  Key(std::string_view s) : text_(s) {}      // NOLINT
  Key(const std::string& s) : text_(s) {}    // NOLINT
  Key(const char* s) : text_(s) {}           // NOLINT

  std::string_view view() const KESVO_LIFETIMEBOUND { return text_.as_string(); }
  operator std::string_view() const KESVO_LIFETIMEBOUND { return text_.as_string(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }
  size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  const char* data() const { return view().data(); }
  char operator[](size_t i) const { return view()[i]; }

  friend bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }
  friend bool operator==(const Key& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Key& a, const std::string& b) { return a.view() == std::string_view(b); }
  friend bool operator==(const Key& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator<(const Key& a, const Key& b) { return a.view() < b.view(); }

  friend std::string operator+(const std::string& a, const Key& b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b.view());
    return out;
  }
  friend std::string operator+(std::string&& a, const Key& b) { return std::move(a.append(b.view())); }
  friend std::string operator+(const char* a, const Key& b) { return std::string(a) + b; }
  friend std::string operator+(const Key& a, const std::string& b) { return a.str().append(b); }
  friend std::string operator+(const Key& a, const char* b) { return a.str().append(b); }

 private:
  friend class Value;
  // An empty key, for Value to give the representation of another.
  Key() = default;
  Value text_;
};

struct Member {
  Member(Key k, Value v) : key(std::move(k)), value(std::move(v)) {}
  // Made in place from a key's text and a value to move from.
  Member(std::string_view k, Value&& v) : key(k), value(std::move(v)) {}

  Key key;
  Value value;
};

// Insertion-ordered map from string keys to values.
//
// The members are kept in one run of storage. An object made inside a
// value by the reader (or by copying) has that run right after itself in
// the same block, so reaching an object and its first members is one trip
// to memory and releasing it one block; when such an object outgrows its
// room, or is moved out of its value, its members move to storage of
// their own.
class Object {
 public:
  using iterator = Member*;
  using const_iterator = const Member*;

  Object() = default;
  Object(std::initializer_list<std::pair<std::string_view, Value>> init);
  // An object of `n` members given in order, built at its exact size with
  // its hash index (when it is large enough for one) made once: key_at(i)
  // gives the i-th key as a std::string_view, value_at(i) the i-th value
  // (a Value&& to move from, or a Value). A repeated key keeps the position
  // of its first occurrence and takes the value of its last, as when the
  // members are set one after another.
  template <class KeyAt, class ValueAt>
  static Object build(size_t n, KeyAt key_at, ValueAt value_at) {
    Object o;
    o.fill(n, key_at, value_at);
    return o;
  }
  // The same for an empty object, using its room when it has enough.
  template <class KeyAt, class ValueAt>
  void fill(size_t n, KeyAt key_at, ValueAt value_at);

  Object(const Object& other);
  Object(Object&& other) noexcept { take(other); }
  Object& operator=(const Object& other) {
    if (this != &other) {
      Object copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Object& operator=(Object&& other) noexcept {
    if (this != &other) {
      // `other` may live inside one of this object's members: taken before
      // they are released.
      Object taken(std::move(other));
      release();
      take(taken);
    }
    return *this;
  }
  ~Object() { release(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void reserve(size_t n) {
    if (n > capacity_) grow_to(n);
  }
  // Removes every member; the storage is kept.
  void clear();

  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }
  const Member& member_at(size_t i) const KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(i < size_, "Object::member_at past the last member");
    return data_[i];
  }
  Member& member_at(size_t i) KESVO_LIFETIMEBOUND {
    KESVO_DCHECK(i < size_, "Object::member_at past the last member");
    return data_[i];
  }
  const Member* first() const { return size_ == 0 ? nullptr : data_; }

  const Value* find(std::string_view key) const {
    size_t i = index_of(key);
    return i == npos ? nullptr : &data_[i].value;
  }
  Value* find(std::string_view key) {
    size_t i = index_of(key);
    return i == npos ? nullptr : &data_[i].value;
  }
  bool contains(std::string_view key) const { return index_of(key) != npos; }
  // Position of the member named `key`, or npos.
  size_t index_of(std::string_view key) const;

  // Sets a member: replaces the value in place, or appends a new member.
  Value& set(std::string_view key, Value value);
  Value& set(const char* key, Value value) { return set(std::string_view(key), std::move(value)); }
  // The member named `key`, appended with null when missing.
  Value& operator[](std::string_view key);
  // Appends a member without looking for an existing one: the caller
  // guarantees the key is not present.
  Value& append_new(Key key, Value value);
  // Removes a member; the last member moves into its position. Returns
  // whether a member was removed.
  bool erase(std::string_view key);

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  friend class Value;

  // Objects up to this size are searched linearly; larger ones keep a hash
  // index of open-addressed slots holding member position + 1 (0 = empty).
  static constexpr size_t kLinearLimit = 8;

  // A block holding an empty object with room for `room` members after it,
  // and its release.
  static Object* new_node(size_t room);
  // A block holding a copy of `other`, its members in the block's room.
  static Object* copy_node(const Object& other);
  static void delete_node(Object* o) noexcept;
  void copy_members(const Object& other);

  Member* room_start() { return reinterpret_cast<Member*>(this + 1); }
  bool in_room() const { return room_ != 0 && data_ == reinterpret_cast<const Member*>(this + 1); }
  template <class... Args>
  Member& emplace_back(Args&&... args) {
    if (size_ == capacity_) grow_to(capacity_ < 4 ? 4 : size_t{capacity_} * 2);
    Member* m = new (data_ + size_) Member(static_cast<Args&&>(args)...);
    ++size_;
    return *m;
  }
  void pop_back() noexcept { data_[--size_].~Member(); }
  // Moves n members into uninitialised storage, ending those moved from.
  static void relocate(Member* to, Member* from, size_t n) noexcept;
  // Points the object at its room (or at nothing), without releasing.
  void reset_to_room() noexcept;
  // Releases storage of the object's own, if it has any, and points the
  // object at its room.
  void give_back_storage() noexcept;
  void grow_to(size_t n);
  // Takes other's members and index; other is left empty.
  void take(Object& other) noexcept;
  // Destroys the members and gives back the storage and index: the object
  // is left empty, with only its room.
  void release() noexcept;
  void index_insert(size_t pos);
  void rebuild_index();
  // An empty index sized for n members.
  void prepare_index(size_t n);
  void drop_index() noexcept;

  Member* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t room_ = 0;  // members that fit right after the object, in its block
  uint32_t index_slots_ = 0;
  uint32_t* index_ = nullptr;
};
static_assert(sizeof(Object) % alignof(Member) == 0);

inline Value::Value(Object&& o) {
  // Members kept in another object's room move into this node's room.
  Object* node = Object::new_node(o.in_room() ? o.size_ : 0);
  node->take(o);
  set_scalar(Type::Object).o = node;
}
inline Value Value::object() { return Value(Object{}); }
inline Object& Value::set_object(size_t room) {
  Object* o = Object::new_node(room);
  destroy();
  set_scalar(Type::Object).o = o;
  return *o;
}

template <class KeyAt, class ValueAt>
void Object::fill(size_t n, KeyAt key_at, ValueAt value_at) {
  reserve(n);
  if (n > kLinearLimit) prepare_index(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view key = key_at(i);
    Member* same = nullptr;
    if (index_slots_ == 0) {
      // Keys of one length often differ in their first byte: checked before
      // the whole text is compared.
      for (Member& m : *this) {
        const std::string_view k = m.key;
        if (k.size() == key.size() && (key.empty() || k[0] == key[0]) && k == key) {
          same = &m;
          break;
        }
      }
    } else if (const size_t at = index_of(key); at != npos) {
      same = &data_[at];
    }
    if (same) {
      same->value = value_at(i);
    } else {
      emplace_back(key, value_at(i));
      if (index_slots_ != 0) index_insert(size_ - 1);
    }
  }
}

}  // namespace kesvo
