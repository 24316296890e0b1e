/*
 * Turns a host command on an entity property into DP sends by running the definition's action
 * program. The handler below covers the "command", "send" and "fail" statements, and run_program
 * covers everything else. The handler collects sends into one ActionOutcome, and the caller gets
 * it back only when the whole program succeeds.
 */
#include "entity/action.h"

#include "entity/entity_state.h"
#include "entity/held_variables.h"
#include "json/json_writer.h"
#include "plan/plan.h"

namespace kesvo {

ExprResult evaluate_send(EvalContext& ctx, const Value& send) {
  Value code = KESVO_TRY(evaluate_member(ctx, send, "code"));
  Value value = KESVO_TRY(evaluate_member(ctx, send, "value"));
  return send_record(std::move(code), std::move(value));
}

Result<ActionOutcome> run_action(PlanContext& pc, std::string_view prop, const Value& args, double total) {
  const Value& rules = pc.rules();
  const Value& actions = resolve_use(rules, pc.entity()["actions"]);
  const Value* program = actions.find(prop);
  if (!program) program = actions.find("*");
  if (!program) return fail(ErrorKind::Invalid, "no write path");

  EvalContext& ctx = pc.ctx();
  // Popping the bindings at scope exit keeps "action", "args" and "state" out of the caller's plan
  // context, also when an error returns early.
  ScopeMark mark(ctx);
  Value state = KESVO_TRY(with_kind(ErrorKind::Invalid, entity_state(rules, pc.entity(), ctx, total)));
  ctx.bind_stable("action", Value(prop));
  ctx.bind_stable_ref("args", args);
  ctx.bind_stable("state", std::move(state));

  ActionOutcome out;
  auto handler = [&](EvalContext& c, const Value& statement) -> FlowResult {
    if (const Value* command = statement.find("command")) {
      const Value role = KESVO_TRY(evaluate_member(c, *command, "role"));
      const Value value = KESVO_TRY(evaluate_member(c, *command, "value"));
      out.sends.push_back(KESVO_TRY(encode_command(pc.plan(), role.string_or_empty(), value)));
      return ProgramFlow::Continue;
    }
    if (const Value* send = statement.find("send")) {
      out.sends.push_back(KESVO_TRY(evaluate_send(c, *send)));
      return ProgramFlow::Continue;
    }
    if (const Value* reason = statement.find("fail")) {
      Value v = KESVO_TRY(evaluate(c, *reason));
      out.refused = true;
      out.reason = text_of(c, std::move(v));
      // Stop ends the program at once, so any sends collected before the fail stay in out next to
      // the refusal.
      return ProgramFlow::Stop;
    }
    // Any statement the handler does not know fails the whole action, and the sends gathered so
    // far are discarded.
    return fail_msg("unknown action statement " + to_json(statement));
  };
  KESVO_TRY(with_kind(ErrorKind::Invalid, run_program(ctx, resolve_use(rules, *program), handler)));
  return out;
}

}  // namespace kesvo
