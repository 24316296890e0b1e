// Value-adapter and strategy operations.
#include "adapter/adapter.h"
#include "adapter/strategy.h"
#include "api/ops.h"
#include "api/request.h"

namespace kesvo {

namespace {

// Parses the request's "adapter" member with adapter_view_from_json through req_typed; both write
// and read operations share it.
Result<AdapterView> request_adapter(const Value& request) {
  return req_typed<AdapterView>(request, "adapter", [](const Value& v) { return adapter_view_from_json(v); });
}

}  // namespace

Result<Value> op_adapter_write(OpCall& call) {
  const AdapterView adapter = KESVO_TRY(request_adapter(call.request));
  // The commands the adapter handles are written; the rest come back unchanged as the answer's
  // second element.
  CommandSplit split = split_commands(adapter, call.request["commands"]);
  Value writes = Value::object();
  // With no handled commands adapter_write is not called, so the answer is [{}, unhandled].
  if (!split.handled.empty()) writes = KESVO_TRY(adapter_write(adapter, split.handled));
  Array out;
  out.reserve(2);
  out.push_back(std::move(writes));
  out.emplace_back(std::move(split.unhandled));
  return Value(std::move(out));
}

Result<Value> op_strategy_write(OpCall& call) {
  const Value& req = call.request;
  return strategy_write(req_string(req, "name"), req["value"], req["config"]);
}

Result<Value> op_adapter_create(OpCall& call) {
  const Value& req = call.request;
  // Builds an adapter from the request's device and dpmap against the rule pack, answered in its
  // JSON form.
  return adapter_to_json(adapter_create(req["device"], req["dpmap"], call.rules->document()));
}

Result<Value> op_adapter_read(OpCall& call) {
  const AdapterView adapter = KESVO_TRY(request_adapter(call.request));
  return adapter_read(adapter, call.request["dps"], call.rules->document());
}

Result<Value> op_strategy_read(OpCall& call) {
  const Value& req = call.request;
  // Unlike strategy_write, the result of strategy_read passes through with_kind with
  // ErrorKind::Invalid.
  return with_kind(ErrorKind::Invalid,
                   strategy_read(req_string(req, "name"), req["value"], req["config"], call.rules->document()));
}

}  // namespace kesvo
