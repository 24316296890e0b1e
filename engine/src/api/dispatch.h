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
// operation may keep parts of the request, and answer them, by sharing its
// storage; the answer carries that storage, so it stays valid however long
// it is kept.
Result<SharedValue> dispatch(Engine& engine, const Value& request, const Document* document = nullptr);

}  // namespace kesvo
