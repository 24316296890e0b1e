/*
 * Checks a rule-pack document in two stages: the embedded schema first, then the cover-setting and
 * override checks the schema cannot express, stopping at the first failure.
 */
#include "rules/validate.h"

#include "cover/cover_settings.h"
#include "overrides/check.h"
#include "rules/schema.h"

namespace kesvo {

Status check_rule_pack_extras(const Value& document) {
  auto defaults = read_cover_settings(document["cover_defaults"]);
  if (!defaults.ok()) return fail(ErrorKind::Rules, "cover_defaults: " + defaults.error());

  if (const Value* switches = document.find("cover_switches"); switches && switches->is_object()) {
    for (const Member& m : switches->as_object()) {
      if (!is_cover_setting_name(m.key)) return fail(ErrorKind::Rules, "cover_switches: unknown cover setting " + m.key);
    }
  }

  if (const Value* overrides = document.find("overrides")) {
    // Failures from the override map are tagged as Override errors rather than Rules errors.
    KESVO_CHECK(with_kind(ErrorKind::Override, check_overrides(*overrides, document)));
  }
  return {};
}

Status validate_rule_pack(const Value& document) {
  const EmbeddedSchema& schema = embedded_schema();
  // When the embedded text failed to parse, `full` is unset, so this must return before
  // validating.
  if (!schema.parse_error.empty()) return fail(ErrorKind::Rules, schema.parse_error);
  KESVO_CHECK(with_kind(ErrorKind::Rules, validate(document, schema.full)));
  // Runs only after the schema accepted the document, which these checks expect.
  return check_rule_pack_extras(document);
}

}  // namespace kesvo
