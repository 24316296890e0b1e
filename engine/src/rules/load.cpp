#include "core/hex.h"
#include "core/json_writer.h"
#include "core/sha256.h"
#include "rules/rule_pack.h"
#include "rules/validate.h"

namespace kesvo {

namespace {

// Feeds the compact JSON text of a value to SHA-256 piece by piece, so a
// large rule pack is never held as one text: the writer appends to a small
// buffer that is hashed whenever it fills up.
class TextDigest : public JsonSink {
 public:
  TextDigest() : JsonSink{buf_} { buf_.reserve(kFlushAt * 2); }

  void after_value() {
    if (buf_.size() >= kFlushAt) flush();
  }

  std::string hex() {
    flush();
    const auto digest = sha_.finish();
    return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  }

 private:
  static constexpr size_t kFlushAt = 16 * 1024;

  void flush() {
    sha_.update(buf_);
    buf_.clear();
  }

  Sha256 sha_;
  std::string buf_;
};

}  // namespace

std::string rule_pack_fingerprint(const Value& document) {
  TextDigest digest;
  write_json_to(digest, document);
  return digest.hex();
}

Result<std::string> load_rule_pack(const Value& document) {
  // The version check comes first, so a document that is not an object fails
  // here too. Only the integer literal 1 counts.
  const Value& version = document["version"];
  if (!version.is_uint() || version.as_uint() != 1) return fail(ErrorKind::Rules, "unsupported rule version");
  KESVO_CHECK(validate_rule_pack(document));
  return rule_pack_fingerprint(document);
}

}  // namespace kesvo
