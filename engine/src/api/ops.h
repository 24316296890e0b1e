// The operations of the request dispatcher. Each receives the request and
// what the dispatcher resolved for it: the rule pack for rule-bound
// operations, the live driver for operations on a handle.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/rule_pack_ref.h"
#include "core/platform.h"
#include "core/result.h"
#include "json/json.h"
#include "json/shared_value.h"

namespace kesvo {

struct LiveDriver;
class Document;
class DriverTable;
class Engine;

struct OpCall {
  Engine& engine;  // the rule packs and open drivers the request works on
  const Value& request;
  // The document the request was read into, or null: an operation that
  // keeps a part of the request (a rule pack to install) shares its
  // storage rather than copying the part.
  const Document* document = nullptr;
  const RulePackRef* rules = nullptr;  // rule-bound operations
  Shared<LiveDriver> driver;           // operations on a handle
  uint64_t handle = 0;

  // A part of the request kept beyond the call (a rule pack to install): a
  // view sharing the request's storage, or a copy when the request was not
  // read into a document.
  SharedValue keep(const Value& part) const;
  // An answer made of views of the request (ValueView::make_own), or a part
  // of the request answered as it is: lent by the request's document, which
  // outlives it (the reply is written before the request is released), so
  // answering costs no copy and no shared storage.
  SharedValue answer(Value made_of_views) const;
  SharedValue answer_part(const Value& part) const;
};

using OpFn = Result<Value> (*)(OpCall& call);
// An operation whose answer may view the request.
using SharedOpFn = Result<SharedValue> (*)(OpCall& call);

// Resolves a handle member ("handle", "old") to a driver open in `table`.
Result<Shared<LiveDriver>> resolve_handle(DriverTable& table, const Value& request, std::string_view member,
                                          uint64_t* handle_out);

// Operations needing neither a rule pack nor a handle.
Result<Value> op_merge_rules(OpCall& call);
Result<Value> op_install_rules(OpCall& call);
Result<Value> op_remove_rules(OpCall& call);
Result<SharedValue> op_carry(OpCall& call);
Result<Value> op_settings(OpCall& call);
Result<SharedValue> op_merge(OpCall& call);
Result<SharedValue> op_status_quirk(OpCall& call);
Result<Value> op_check(OpCall& call);
Result<Value> op_adapter_write(OpCall& call);
Result<Value> op_strategy_write(OpCall& call);

// Rule-bound operations.
Result<Value> op_create(OpCall& call);
Result<SharedValue> op_handle(OpCall& call);
Result<Value> op_on_update(OpCall& call);
Result<Value> op_unused(OpCall& call);
Result<SharedValue> op_quirk_schema(OpCall& call);
Result<Value> op_device_info(OpCall& call);
Result<Value> op_classify(OpCall& call);
Result<Value> op_read(OpCall& call);
Result<Value> op_write(OpCall& call);
Result<Value> op_adapter_create(OpCall& call);
Result<Value> op_adapter_read(OpCall& call);
Result<Value> op_strategy_read(OpCall& call);
Result<Value> op_open(OpCall& call);

// Operations on an open driver.
Result<Value> op_drive(OpCall& call);
Result<Value> op_view(OpCall& call);
Result<Value> op_snapshot(OpCall& call);
Result<Value> op_carry_handle(OpCall& call);
Result<Value> op_close(OpCall& call);

}  // namespace kesvo
