// The evaluation context and the expression evaluator: literals, the
// special forms and the dispatch of function operations.
#include "expr/eval.h"

#include "core/platform.h"
#include "expr/builtins.h"
#include "expr/expr_plan.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {
// The tracer pointer that set_eval_tracer stores and eval_tracer returns; it starts null.
KESVO_THREAD_LOCAL EvalTracer* thread_tracer = nullptr;
}  // namespace

void set_eval_tracer(EvalTracer* tracer) { thread_tracer = tracer; }
EvalTracer* eval_tracer() { return thread_tracer; }

// ---------------------------------------------------------------------------
// Scope

void EvalContext::grow() {
  // Doubles the variable array. Each Variable is move-constructed into new raw storage, and its
  // name view is re-pointed at its own name_text, because a view into the moved-from string would
  // dangle once the old entry is destroyed. The inline buffer is never freed; only a heap array
  // from an earlier grow is.
  const uint32_t capacity = capacity_ * 2;
  Variable* moved = static_cast<Variable*>(::operator new(sizeof(Variable) * capacity));
  for (uint32_t i = 0; i < size_; ++i) {
    Variable& v = *new (&moved[i]) Variable(std::move(vars_[i]));
    if (!v.name_text.empty()) v.name = v.name_text;
    vars_[i].~Variable();
  }
  if (vars_ != reinterpret_cast<Variable*>(inline_)) ::operator delete(vars_);
  vars_ = moved;
  capacity_ = capacity;
}

void EvalContext::push_owned_name(std::string_view name, const Value* ref, Value value) {
  if (size_ == capacity_) grow();
  // The name is copied into name_text, so the caller's text may go away after the call. A non-null
  // ref marks the variable as a reference, and owned stays null.
  Variable& v = *new (&vars_[size_]) Variable{std::string_view(""), ref, std::move(value), std::string(name)};
  ++size_;
  // name is set after construction so that it views the stored string and not the argument.
  if (!v.name_text.empty()) v.name = v.name_text;  // an empty name keeps its empty static view
}

void EvalContext::bind(std::string_view name, Value value) { push_owned_name(name, nullptr, std::move(value)); }

void EvalContext::bind_ref(std::string_view name, const Value& value) { push_owned_name(name, &value, Value()); }

void EvalContext::assign(std::string_view name, Value value) {
  // An existing variable gets the new value in place and loses any reference, so a variable bound
  // by reference becomes owned. An unknown name is bound as a new variable.
  if (Variable* v = find(name)) {
    v->owned = std::move(value);
    v->ref = nullptr;
    return;
  }
  bind(name, std::move(value));
}

bool EvalContext::is_reference(std::string_view name) const {
  const Variable* v = find(name);
  return v && v->ref != nullptr;
}

namespace expr {

namespace {

// Values with a small inline buffer: the evaluated arguments of one
// operation rarely exceed four.
class ValueBuffer {
 public:
  explicit ValueBuffer(size_t expected) {
    // Up to four values live in inline_ even when expected is larger, because heap_ stays empty
    // until the fifth push. That push moves the four inline values into heap_, and later pushes
    // append there, so data() always points at one contiguous run.
    if (expected > kInline) heap_.reserve(expected);
  }
  ValueBuffer(const ValueBuffer&) = delete;
  ValueBuffer& operator=(const ValueBuffer&) = delete;

  void push(Value v) {
    if (heap_.empty() && size_ < kInline) {
      inline_[size_++] = std::move(v);
      return;
    }
    if (heap_.empty()) {
      heap_.reserve(kInline * 2);
      for (size_t i = 0; i < size_; ++i) heap_.push_back(std::move(inline_[i]));
    }
    heap_.push_back(std::move(v));
    // size_ counts values in either storage, so data()[0..size_) stays valid after the switch to
    // heap_.
    ++size_;
  }
  Value* data() { return heap_.empty() ? inline_ : heap_.data(); }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kInline = 4;
  Value inline_[kInline];
  std::vector<Value> heap_;
  size_t size_ = 0;
};

// One step of a "get" path into the current value.
const Value* step_text(const Value& cur, std::string_view seg) {
  // On an object, the segment is a key. On an array, the segment is parsed as a decimal index and
  // must be below the length. Scalars and bad indexes end the walk with nullptr.
  if (cur.is_object()) return cur.as_object().find(seg);
  if (cur.is_array()) {
    std::optional<uint64_t> i = parse_decimal_u64(seg);
    if (i && *i < cur.as_array().size()) return &cur.as_array()[*i];
  }
  return nullptr;
}

const Value* step_value(const Value& cur, const Value& seg) {
  // A non-string segment on an object looks up the empty key. On arrays, index_from_segment lets
  // the number 1 and the text "1" both select the second element.
  if (cur.is_object()) return cur.as_object().find(seg.string_or_empty());
  if (cur.is_array()) {
    std::optional<uint64_t> i = index_from_segment(seg);
    if (i && *i < cur.as_array().size()) return &cur.as_array()[*i];
  }
  return nullptr;
}

// The operation's code and the members it reads (expr/expr_plan.h).
inline Operands decode(const Object& op, std::string_view name) {
  // Only the members read by the operation's form are looked up and stored in a, b, c and args.
  // Functions and unknown names keep just args, and an "args" that is not an array is stored as
  // null.
  Operands o;
  o.code = lookup_op(name);
  o.name = name;
  const auto args = [&] {
    const Value* a = key_member(op, "args");
    o.args = a && a->is_array() ? &a->as_array() : nullptr;
  };
  switch (o.code) {
    case Op::Literal: o.a = key_member(op, "value"); break;
    case Op::If:
      o.a = key_member(op, "condition");
      o.b = key_member(op, "then");
      o.c = key_member(op, "else");
      break;
    case Op::Get:
      o.a = key_member(op, "path");
      o.b = key_member(op, "default");
      break;
    case Op::Let:
      o.a = key_member(op, "bind");
      o.b = key_member(op, "in");
      break;
    case Op::Record: o.a = key_member(op, "fields"); break;
    case Op::Error: o.a = key_member(op, "message"); break;
    case Op::Call:
      o.a = key_member(op, "fn");
      args();
      break;
    case Op::Map:
    case Op::Filter:
    case Op::Find:
    case Op::Count:
    case Op::Any:
    case Op::All:
      o.a = key_member(op, "as");
      o.b = key_member(op, "do");
      args();
      break;
    case Op::Flags:
      o.a = key_member(op, "table");
      o.b = key_member(op, "when");
      break;
    default: args(); break;  // and, or, coalesce, the functions, unknown names
  }
  return o;
}

inline const Value& or_null(const Value* v) { return v ? *v : Value::null_value(); }

// The forms read their operands through one of two sources: a plan's
// decoded operands, or the operation object itself, searched for a member
// when the form reads it (an operation evaluated once is not worth
// decoding whole).
struct PlannedOperands {
  // Maps each form's operand names onto the slots that decode filled, e.g. condition, then and
  // else are a, b and c.
  const Operands& o;
  Op code() const { return o.code; }
  std::string_view name() const { return o.name; }
  const Array* args() const { return o.args; }
  const Value* value() const { return o.a; }
  const Value* condition() const { return o.a; }
  const Value* then_branch() const { return o.b; }
  const Value* else_branch() const { return o.c; }
  const Value* path() const { return o.a; }
  const Value* default_value() const { return o.b; }
  const Value* bind() const { return o.a; }
  const Value* in() const { return o.b; }
  const Value* fields() const { return o.a; }
  const Value* message() const { return o.a; }
  const Value* fn() const { return o.a; }
  const Value* as() const { return o.a; }
  const Value* body() const { return o.b; }
  const Value* table() const { return o.a; }
  const Value* when() const { return o.b; }
};

struct ObjectOperands {
  // Every accessor searches the operation object again, so a form that reads a member twice
  // searches twice.
  const Object& op;
  Op code_;
  std::string_view name_;
  Op code() const { return code_; }
  std::string_view name() const { return name_; }
  const Array* args() const {
    const Value* a = key_member(op, "args");
    return a && a->is_array() ? &a->as_array() : nullptr;
  }
  const Value* value() const { return key_member(op, "value"); }
  const Value* condition() const { return key_member(op, "condition"); }
  const Value* then_branch() const { return key_member(op, "then"); }
  const Value* else_branch() const { return key_member(op, "else"); }
  const Value* path() const { return key_member(op, "path"); }
  const Value* default_value() const { return key_member(op, "default"); }
  const Value* bind() const { return key_member(op, "bind"); }
  const Value* in() const { return key_member(op, "in"); }
  const Value* fields() const { return key_member(op, "fields"); }
  const Value* message() const { return key_member(op, "message"); }
  const Value* fn() const { return key_member(op, "fn"); }
  const Value* as() const { return key_member(op, "as"); }
  const Value* body() const { return key_member(op, "do"); }
  const Value* table() const { return key_member(op, "table"); }
  const Value* when() const { return key_member(op, "when"); }
};

template <class Ops>
ExprResult form_get(EvalContext& ctx, const Ops& op) {
  // A text path splits at dots: the first part names a variable and each later part steps into it,
  // so "status.1" reads element 1 of an array or key "1" of an object. An array path evaluates its
  // segment expressions instead, so keys and indexes can be computed. Any other path, or an empty
  // array, finds nothing.
  const Value& path = or_null(op.path());
  const Value* found = nullptr;
  if (path.is_string()) {
    const std::string_view p = path.as_string();
    size_t dot = p.find('.');
    found = ctx.lookup(p.substr(0, dot));
    while (found && dot != std::string_view::npos) {
      const size_t start = dot + 1;
      dot = p.find('.', start);
      found = step_text(*found, p.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    }
  } else if (path.is_array() && !path.as_array().empty()) {
    // The segments are evaluated first, then the walk reads the scope.
    const Array& exprs = path.as_array();
    ValueBuffer segs(exprs.size());
    for (const Value& e : exprs) segs.push(KESVO_TRY(evaluate(ctx, e)));
    const Value* s = segs.data();
    found = ctx.lookup(s[0].string_or_empty());
    for (size_t i = 1; found && i < segs.size(); ++i) found = step_value(*found, s[i]);
  }
  // A found value is copied out, and a variable holding null counts as found. The default is
  // evaluated only when nothing was found, and a missing default gives null.
  if (found) return Value(*found);
  const Value* def = op.default_value();
  if (!def) return Value();
  return evaluate(ctx, *def);
}

template <class Ops>
ExprResult form_let(EvalContext& ctx, const Ops& op) {
  ScopeMark mark(ctx);
  const Value* binds = op.bind();
  if (binds && binds->is_object()) {
    // Bindings are evaluated in object order, and each is bound before the next is evaluated, so
    // later bindings can read earlier ones.
    for (const Member& m : binds->as_object()) {
      Value v = KESVO_TRY(evaluate(ctx, m.value));
      ctx.bind_stable(m.key, std::move(v));
    }
  }
  const Value* in = op.in();
  if (!in) return Value();
  return evaluate(ctx, *in);
}

template <class Ops>
ExprResult form_record(EvalContext& ctx, const Ops& op) {
  const Value* fields = op.fields();
  Object out;
  // Fields are evaluated in the order of the fields object. A missing or non-object fields gives
  // an empty object.
  if (fields && fields->is_object()) {
    out.reserve(fields->as_object().size());
    // The keys of the source object are unique already.
    for (const Member& m : fields->as_object()) out.append_new(m.key, KESVO_TRY(evaluate(ctx, m.value)));
  }
  return Value(std::move(out));
}

template <class Ops>
ExprResult form_call(EvalContext& ctx, const Ops& op) {
  const std::string_view name = or_null(op.fn()).string_or_empty();
  // A missing function table, an unknown name and a non-object definition all fail as an unknown
  // function.
  const Value* def = ctx.functions ? ctx.functions->find(name) : nullptr;
  if (!def || !def->is_object()) return fail_msg("unknown function " + std::string(name));
  const Array* exprs = op.args();
  ValueBuffer args(exprs ? exprs->size() : 0);
  if (exprs) {
    // Arguments are evaluated in the caller's scope before the ScopeMark is taken, so they cannot
    // see the parameters.
    for (const Value& e : *exprs) args.push(KESVO_TRY(evaluate(ctx, e)));
  }
  ScopeMark mark(ctx);
  const Value* params = key_member(def->as_object(), "params");
  if (params && params->is_array()) {
    const Array& ps = params->as_array();
    for (size_t i = 0; i < ps.size(); ++i) {
      // Parameters beyond the supplied arguments get null, and surplus arguments are dropped:
      // params ["x", "y"] with one argument binds y to null. A non-string parameter binds under
      // the empty name.
      ctx.bind_stable(ps[i].string_or_empty(), i < args.size() ? std::move(args.data()[i]) : Value());
    }
  }
  const Value* body = key_member(def->as_object(), "body");
  // A definition without a body evaluates null and returns null.
  return evaluate(ctx, body ? *body : Value::null_value());
}

template <class Ops>
ExprResult form_flags(EvalContext& ctx, const Ops& op) {
  // The table is an expression, but each "when" key is a literal flag name. Every condition is
  // evaluated in order, and each truthy one ORs in feature_mask(table, key): masks 1 and 4 both
  // true give 5.
  const Value table = KESVO_TRY(evaluate(ctx, or_null(op.table())));
  const std::string_view table_name = table.string_or_empty();
  uint64_t mask = 0;
  const Value* when = op.when();
  if (when && when->is_object()) {
    for (const Member& m : when->as_object()) {
      const Value cond = KESVO_TRY(evaluate(ctx, m.value));
      if (truthy(cond)) mask |= static_cast<uint64_t>(feature_mask(ctx, table_name, m.key));
    }
  }
  return Value::from_i64(static_cast<int64_t>(mask));
}

// "map", "filter", "find", "count", "any", "all".
template <class Ops>
ExprResult form_iterate(EvalContext& ctx, const Ops& op) {
  const Op code = op.code();
  Value list;
  // Only the first argument is evaluated, as the list. A non-array list runs no body and falls
  // through to each form's empty result: [] for map and filter, null for find, 0 for count, false
  // for any, true for all.
  if (const Array* exprs = op.args(); exprs && !exprs->empty()) list = KESVO_TRY(evaluate(ctx, (*exprs)[0]));
  std::string_view name = "item";
  // Elements are bound as "item" unless "as" names another variable. A non-string "as" binds the
  // empty name.
  if (const Value* as = op.as()) name = as->string_or_empty();
  const Value& body = or_null(op.body());

  Array out;
  uint64_t count = 0;
  if (list.is_array()) {
    Array& elems = list.as_array();
    if (code == Op::Map) out.reserve(elems.size());
    ScopeMark mark(ctx);
    for (Value& elem : elems) {
      // The element is bound by reference: `list` is owned here and stays
      // unchanged while the body runs.
      ctx.bind_stable_ref(name, elem);
      ExprResult r = evaluate(ctx, body);
      // The element binding is dropped after each body, so each element is bound afresh and
      // bindings do not pile up across elements. On a failing body, the failure is returned after
      // this restore.
      mark.restore();
      if (!r.ok()) return std::move(r).failure();
      switch (code) {
        case Op::Map: out.push_back(std::move(r).value()); break;
        case Op::Filter:
          // Moving elem out is allowed: the body has finished with it, its binding is gone, and
          // list is local.
          if (truthy(r.value())) out.push_back(std::move(elem));
          break;
        case Op::Find:
          if (truthy(r.value())) return std::move(elem);
          break;
        // Adds 1 for each truthy result, e.g. results true, null, 3 give 2.
        case Op::Count: count += truthy(r.value()); break;
        case Op::Any:
          if (truthy(r.value())) return Value(true);
          break;
        default:  // Op::All
          if (!truthy(r.value())) return Value(false);
          break;
      }
    }
  }
  switch (code) {
    case Op::Map:
    case Op::Filter: return Value(std::move(out));
    case Op::Find: return Value();
    case Op::Count: return Value::from_u64(count);
    case Op::Any: return Value(false);
    default: return Value(true);
  }
}

template <class Ops>
ExprResult dispatch(EvalContext& ctx, const Value& expr, const Ops& op) {
  const Op code = op.code();
  switch (code) {
    // The "value" member is returned as it stands without being evaluated; a missing one gives
    // null.
    case Op::Literal: return Value(or_null(op.value()));
    case Op::If: {
      const Value cond = KESVO_TRY(evaluate(ctx, or_null(op.condition())));
      const Value* branch = truthy(cond) ? op.then_branch() : op.else_branch();
      // A missing branch gives null, e.g. a false condition with no "else".
      if (!branch) return Value();
      return evaluate(ctx, *branch);
    }
    case Op::And:
    case Op::Or: {
      const bool is_and = code == Op::And;
      if (const Array* exprs = op.args()) {
        for (const Value& e : *exprs) {
          const Value v = KESVO_TRY(evaluate(ctx, e));
          // "and" stops at the first falsy operand, and "or" at the first truthy one. The result
          // is always a boolean, never the operand itself. Empty or missing args give true for
          // "and" and false for "or".
          if (truthy(v) != is_and) return Value(!is_and);
        }
      }
      return Value(is_and);
    }
    case Op::Coalesce: {
      if (const Array* exprs = op.args()) {
        for (const Value& e : *exprs) {
          Value v = KESVO_TRY(evaluate(ctx, e));
          // The first non-null result is returned, and later operands are not evaluated.
          if (!v.is_null()) return v;
        }
      }
      return Value();
    }
    case Op::Get: return form_get(ctx, op);
    case Op::Let: return form_let(ctx, op);
    case Op::Record: return form_record(ctx, op);
    case Op::Error: {
      const Value message = KESVO_TRY(evaluate(ctx, or_null(op.message())));
      // A message that does not evaluate to a string gives an empty failure text.
      return fail_msg(std::string(message.string_or_empty()));
    }
    case Op::Call: return form_call(ctx, op);
    case Op::Map:
    case Op::Filter:
    case Op::Find:
    case Op::Count:
    case Op::Any:
    case Op::All: return form_iterate(ctx, op);
    case Op::Flags: return form_flags(ctx, op);
    default: break;
  }
  // A function operation: the arguments are evaluated first, even when the
  // name turns out to be unknown.
  const Array* exprs = op.args();
  ValueBuffer buf(exprs ? exprs->size() : 0);
  if (exprs) {
    for (const Value& e : *exprs) buf.push(KESVO_TRY(evaluate(ctx, e)));
  }
  if (code == Op::Unknown) return fail_msg("unknown expression op " + std::string(op.name()));
  // call_builtin gets the evaluated values as Args and the operation object as expr, for functions
  // that read more of the operation.
  Args args(buf.data(), buf.size());
  return call_builtin(code, ctx, args, expr);
}

// An operation under a tracer: reported on entry and with its result. Kept
// out of line so that the untraced path stays as it is.
template <class Ops>
[[gnu::noinline]] ExprResult traced(EvalContext& ctx, const Value& expr, const Ops& op) {
  // depth is raised around dispatch just as on the untraced path. A charge failure replaces the
  // result before leave, so the tracer sees the same failure the caller gets.
  ctx.tracer->enter(expr);
  ++ctx.depth;
  ExprResult r = dispatch(ctx, expr, op);
  --ctx.depth;
  if (r.ok()) {
    if (auto charged = charge(ctx, r.value()); !charged.ok()) r = std::move(charged).failure();
  }
  ctx.tracer->leave(expr, r);
  return r;
}

}  // namespace

Operands decode_operands(const Object& op, std::string_view name) { return decode(op, name); }

}  // namespace expr

namespace {

ExprResult literal(EvalContext& ctx, const Value& expr) {
  // A plain value is charged for its size before it is copied, so a large literal counts against
  // the same limits as a computed value.
  KESVO_CHECK(charge(ctx, expr));
  return Value(expr);
}

template <class Ops>
inline ExprResult operation(EvalContext& ctx, const Value& expr, const Ops& op) {
  using namespace expr;
  // Every operation spends one step before any other check, so traced, failing and over-deep
  // operations all consume budget. The depth check runs before depth is raised, so an operation at
  // depth kMaxDepth - 1 still dispatches.
  if (ctx.steps == 0) return fail_limit(kEvalLimit);
  --ctx.steps;
  if (ctx.depth >= kMaxDepth) return fail_limit(kNestingLimit);
  if (ctx.tracer) [[unlikely]] return traced(ctx, expr, op);
  ++ctx.depth;
  ExprResult r = dispatch(ctx, expr, op);
  --ctx.depth;
  // Only successful results are charged; a failure passes through as it is.
  if (r.ok()) KESVO_CHECK(charge(ctx, r.value()));
  return r;
}

// A planned operation, out of line.
[[gnu::noinline]] ExprResult planned_operation(EvalContext& ctx, const Value& expr, const expr::Operands& op) {
  return operation(ctx, expr, expr::PlannedOperands{op});
}

}  // namespace

ExprResult evaluate(EvalContext& ctx, const Value& expr) {
  using namespace expr;
  if (!expr.is_object()) return literal(ctx, expr);
  // The operands come from the plans when the operation lies in a planned
  // document, otherwise from the object itself.
  if (ctx.plans) {
    // Plans are found by the address of the expression object, so an expression copied elsewhere
    // no longer matches its plan and falls back to reading the object.
    if (const Operands* planned = ctx.plans->find(&expr)) return planned_operation(ctx, expr, *planned);
  }
  const Value* name = key_member(expr.as_object(), "op");
  // An object without a string "op" member is data, returned as itself after charging.
  if (!name || !name->is_string()) return literal(ctx, expr);
  return operation(ctx, expr, ObjectOperands{expr.as_object(), lookup_op(name->as_string()), name->as_string()});
}

ExprResult evaluate_member(EvalContext& ctx, const Value& holder, std::string_view name) {
  const Value* v = holder.find(name);
  // A missing member evaluates as null and gives null.
  return evaluate(ctx, v ? *v : Value::null_value());
}

}  // namespace kesvo
