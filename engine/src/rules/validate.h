// Validation of rule-pack documents.
#pragma once

#include <string>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// Validates a rule-pack document (without the version check of loading):
// the embedded schema, then "cover_defaults" read as cover settings, the
// names of "cover_switches", and the override map. Fails with the first
// problem found: an Override error for the override map, a Rules error for
// everything else.
Status validate_rule_pack(const Value& document);

// The checks after the schema, which it cannot express: "cover_defaults"
// read as cover settings, the names of "cover_switches", and the override
// map. Expects a document the schema accepted.
Status check_rule_pack_extras(const Value& document);

}  // namespace kesvo
