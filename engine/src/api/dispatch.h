// Request dispatch: decodes "op", resolves the rule pack or the driver handle
// the operation needs, and runs it.
#pragma once

#include "core/result.h"
#include "json/json.h"
#include "json/shared_value.h"

namespace kesvo {

class Document;
class Engine;

// Runs the request against `engine` (its rule packs and open drivers).
// `document`, when given, is the document `request` was read into: an
// operation may keep parts of the request by sharing its storage, and
// answer views of it lent by the document, so the answer must be used
// (written) before the document goes.
Result<SharedValue> dispatch(Engine& engine, const Value& request, const Document* document = nullptr);

}  // namespace kesvo
