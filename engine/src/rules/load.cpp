#include "core/hex.h"
#include "core/sha256.h"
#include "json/json_writer.h"
#include "rules/rule_pack.h"
#include "rules/validate.h"

namespace kesvo {

std::string rule_pack_fingerprint(const Value& document) {
  // The text is digested piece by piece as it is written, so a large rule
  // pack is never held as one text.
  Sha256 sha;
  write_json_pieces(
      document, [](void* context, std::string_view piece) { static_cast<Sha256*>(context)->update(piece); }, &sha);
  const auto digest = sha.finish();
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Status check_rule_pack(const Value& document) {
  // The version check comes first, so a document that is not an object fails
  // here too. Only the integer literal 1 counts.
  const Value& version = document["version"];
  if (!version.is_uint() || version.as_uint() != 1) return fail(ErrorKind::Rules, "unsupported rule version");
  return validate_rule_pack(document);
}

Shared<const RulePack> make_rule_pack(SharedValue document, std::string fingerprint) {
  auto pack = make_shared<RulePack>(RulePack{std::move(document), std::move(fingerprint), nullptr});
  // Made from the document in its final place: the plans hold the addresses
  // of its operations.
  pack->plans = make_shared<const ExprPlans>(*pack->document);
  return pack;
}

Result<std::string> load_rule_pack(const Value& document) {
  KESVO_CHECK(check_rule_pack(document));
  return rule_pack_fingerprint(document);
}

}  // namespace kesvo
