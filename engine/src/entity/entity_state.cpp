/*
 * Computes an entity's state object: its "bind" members become variables, then its "fields" are
 * evaluated in document order into a new object.
 */
#include "entity/entity_state.h"

#include <cmath>

namespace kesvo {

ExprResult entity_state(const Value& rules, const Value& entity, EvalContext& ctx, double total) {
  const Value& definition = resolve_use(rules, entity["state"]);
  const Value& bind = resolve_use(rules, definition["bind"]);
  const Value& fields = resolve_use(rules, definition["fields"]);
  // The bind members are evaluated in order, so each can read the ones bound before it, and the
  // fields can read them all. The mark drops them all on return.
  ScopeMark mark(ctx);
  ctx.bind_stable("total", Value(std::isfinite(total) ? total : 0.0));
  if (bind.is_object()) {
    for (const Member& m : bind.as_object()) {
      Value v = KESVO_TRY(evaluate(ctx, m.value));
      ctx.bind(m.key, std::move(v));
    }
  }
  Object out;
  if (fields.is_object()) {
    out.reserve(fields.as_object().size());
    for (const Member& m : fields.as_object()) {
      Value v = KESVO_TRY(evaluate(ctx, m.value));
      out.append_new(m.key, std::move(v));
    }
  }
  return Value(std::move(out));
}

}  // namespace kesvo
