// Actions: the program an entity definition runs for a host command on one
// of its properties. Besides "if", "$use" and "let", action programs know
//   {"command": {"role": expr, "value": expr}}   encode a value for a role's DP
//   {"send": {"code": expr, "value": expr}}      append a raw DP send
//   {"fail": expr}                               refuse the command
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "entity/plan_context.h"
#include "expr/eval.h"
#include "json/json.h"

namespace kesvo {

// The result of an action: the DP sends ({"code", "value"} objects), or the
// reason when a "fail" statement refused the command.
struct ActionOutcome {
  Array sends;
  bool refused = false;
  std::string reason;
};

// Runs the action for a command on property `prop` with value `args` in a
// plan context that already binds "roles" and "values": binds "action",
// "args" and "state" (the entity state with the running total `total`),
// then runs actions[prop], or actions["*"] when there is no entry for prop.
// Every failure is Invalid: "no write path" when neither program exists,
// evaluation and program errors, "unknown action statement {statement}",
// and the role and encoding errors of a "command" statement. The variables
// bound here are removed again before returning.
Result<ActionOutcome> run_action(PlanContext& pc, std::string_view prop, const Value& args, double total = 0);

// The "send" statement shared by actions and machine programs: evaluates
// send["code"] and send["value"] into {"code": ..., "value": ...}.
ExprResult evaluate_send(EvalContext& ctx, const Value& send);

}  // namespace kesvo
