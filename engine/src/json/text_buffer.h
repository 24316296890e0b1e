// Growable text in one malloc block, for texts handed to a C caller that
// releases them with free(): the text is written in place and handed over
// without a copy. Growing uses realloc, which can extend a block in place
// (or remap a large one) where a std::string copies into a new block, and
// new room is left unwritten.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kesvo {

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  ~TextBuffer() { std::free(data_); }

  char* data() { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }

  // Sets the size; bytes added are left as they are. Running out of memory
  // ends the process, as it does for the standard containers.
  void resize(size_t n) {
    if (n > capacity_) grow(n);
    size_ = n;
  }
  void append(std::string_view s) {
    const size_t at = size_;
    resize(size_ + s.size());
    if (!s.empty()) std::memcpy(data_ + at, s.data(), s.size());
  }

  // Hands the text over ended with a NUL, for the caller to free(); the
  // buffer is left empty.
  char* release() {
    resize(size_ + 1);
    data_[size_ - 1] = '\0';
    char* text = data_;
    // Much unused room is given back; shrinking a block does not move it.
    if (capacity_ - size_ > 4096) {
      if (char* smaller = static_cast<char*>(std::realloc(data_, size_))) text = smaller;
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    return text;
  }

 private:
  void grow(size_t n) {
    size_t cap = capacity_ < 1024 ? 1024 : capacity_ * 2;
    if (cap < n) cap = n;
    char* block = static_cast<char*>(std::realloc(data_, cap));
    if (block == nullptr) std::abort();
    data_ = block;
    capacity_ = cap;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kesvo
