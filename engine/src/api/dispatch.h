// Request dispatch: decodes "op", resolves the rule pack or the driver handle
// the operation needs, and runs it.
#pragma once

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

class Document;
class Engine;

// Runs the request against `engine` (its rule packs and open drivers).
// `document`, when given, is the document `request` was read into: an
// operation may keep parts of the request by sharing its storage. The
// answer may view parts of the request, so it is used while the request
// lives.
Result<Value> dispatch(Engine& engine, const Value& request, const Document* document = nullptr);

}  // namespace kesvo
