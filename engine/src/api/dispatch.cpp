#include "api/dispatch.h"

#include <string>

#include "api/engine.h"
#include "api/ops.h"
#include "json/document.h"

namespace kesvo {

namespace {

enum class OpGroup {
  Plain,  // needs neither a rule pack nor a driver handle
  Ruled,  // runs against the rule pack of the request
  Live,   // runs on the open driver named by "handle"
};

// An operation answers a value of its own (OpFn), or one that may view the
// request (SharedOpFn).
struct OpRow {
  constexpr OpRow(std::string_view n, OpGroup g, OpFn f) : name(n), group(g), fn(f) {}
  constexpr OpRow(std::string_view n, OpGroup g, SharedOpFn f) : name(n), group(g), shared_fn(f) {}

  Result<SharedValue> run(OpCall& call) const {
    if (shared_fn) return shared_fn(call);
    Result<Value> r = fn(call);
    if (!r.ok()) return std::move(r).failure();
    return SharedValue(std::move(r).value());
  }

  std::string_view name;
  OpGroup group;
  OpFn fn = nullptr;
  SharedOpFn shared_fn = nullptr;
};

// The 28 operations, one row each, by group and in each group's fixed order.
constexpr OpRow kOps[] = {
    {"merge_rules", OpGroup::Plain, op_merge_rules},
    {"install_rules", OpGroup::Plain, op_install_rules},
    {"remove_rules", OpGroup::Plain, op_remove_rules},
    {"carry", OpGroup::Plain, op_carry},
    {"settings", OpGroup::Plain, op_settings},
    {"merge", OpGroup::Plain, op_merge},
    {"status_quirk", OpGroup::Plain, op_status_quirk},
    {"check", OpGroup::Plain, op_check},
    {"adapter_write", OpGroup::Plain, op_adapter_write},
    {"strategy_write", OpGroup::Plain, op_strategy_write},
    {"create", OpGroup::Ruled, op_create},
    {"handle", OpGroup::Ruled, op_handle},
    {"on_update", OpGroup::Ruled, op_on_update},
    {"unused", OpGroup::Ruled, op_unused},
    {"quirk_schema", OpGroup::Ruled, op_quirk_schema},
    {"device_info", OpGroup::Ruled, op_device_info},
    {"classify", OpGroup::Ruled, op_classify},
    {"read", OpGroup::Ruled, op_read},
    {"write", OpGroup::Ruled, op_write},
    {"adapter_create", OpGroup::Ruled, op_adapter_create},
    {"adapter_read", OpGroup::Ruled, op_adapter_read},
    {"strategy_read", OpGroup::Ruled, op_strategy_read},
    {"open", OpGroup::Ruled, op_open},
    {"drive", OpGroup::Live, op_drive},
    {"view", OpGroup::Live, op_view},
    {"snapshot", OpGroup::Live, op_snapshot},
    {"carry_handle", OpGroup::Live, op_carry_handle},
    {"close", OpGroup::Live, op_close},
};

// The operation name: "op" as a string, or an object with a single member
// whose value is null. Anything else names no operation.
std::string_view op_name(const Value& request) {
  const Value& op = request["op"];
  if (op.is_string()) return op.as_string();
  if (op.is_object() && op.as_object().size() == 1) {
    const Member* m = op.as_object().first();
    if (m->value.is_null()) return m->key;
  }
  return {};
}

const OpRow* find_op(std::string_view name) {
  for (const OpRow& row : kOps) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

Result<Shared<LiveDriver>> resolve_handle(DriverTable& table, const Value& request, std::string_view member,
                                          uint64_t* handle_out) {
  const Value& v = request[member];
  // A handle is a non-negative integer literal (held as an unsigned integer).
  if (!v.is_uint()) return fail(ErrorKind::Request, std::string(member) + " must be a driver handle");
  const uint64_t handle = v.as_uint();
  Shared<LiveDriver> driver = table.find(handle);
  if (!driver) {
    return fail(ErrorKind::Request, std::string(member) + ": no open driver " + std::to_string(handle));
  }
  if (handle_out) *handle_out = handle;
  return driver;
}

SharedValue OpCall::keep(const Value& part) const {
  if (!document) return SharedValue(Value(part));
  return document->share(part);
}

SharedValue OpCall::answer(Value made_of_views) const {
  if (!document) return SharedValue(std::move(made_of_views));
  return document->lend(std::move(made_of_views));
}

SharedValue OpCall::answer_part(const Value& part) const {
  if (!document) return SharedValue(Value(part));
  return document->lend_part(part);
}

Result<SharedValue> dispatch(Engine& engine, const Value& request, const Document* document) {
  const OpRow* op = find_op(op_name(request));
  if (!op) return fail(ErrorKind::Invalid, "unknown engine operation");
  OpCall call{engine, request, document, nullptr, {}, 0};
  switch (op->group) {
    case OpGroup::Plain: return op->run(call);
    case OpGroup::Ruled: {
      RulePackRef rules = KESVO_TRY(resolve_rule_pack(engine.rules(), request));
      call.rules = &rules;
      return op->run(call);
    }
    case OpGroup::Live: {
      call.driver = KESVO_TRY(resolve_handle(engine.drivers(), request, "handle", &call.handle));
      return op->run(call);
    }
  }
  return fail(ErrorKind::Invalid, "unknown engine operation");
}

}  // namespace kesvo
