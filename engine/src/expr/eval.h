// The expression and program language of rule packs.
//
// An expression is any JSON value: an object whose member "op" is a string is
// an operation (a special form or a built-in function, see expr/functions.h);
// everything else is a literal that evaluates to a copy of itself. A program
// is an array of statement objects (null is the empty program); the three
// built-in statements are "if", "$use" and "let", every other statement goes
// to the caller's handler.
//
// Every evaluation runs in an EvalContext: the variables in scope, the rule
// pack's function table and the budgets that bound the work of one context
// (operations, nesting, produced value nodes and text bytes, statements).
// Failures are plain message strings that propagate unchanged to the caller.
//
// Typical use:
//
//   EvalContext ctx(&rules["functions"]);
//   ctx.bind_ref("rules", rules);      // caller-owned, not copied
//   ctx.bind_ref("status", status);
//   ExprResult r = evaluate(ctx, expr);
//
//   FlowResult f = run_program(ctx, program, [&](EvalContext& c, const Value& stmt) -> FlowResult {
//     ... the caller's own statements ...
//     return ProgramFlow::Continue;
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// The value of an expression, or the message of the failure.
using ExprResult = Result<Value, std::string>;

// How a program run ended: normally, or by a statement that stops the whole
// run (enclosing programs included).
enum class ProgramFlow { Continue, Stop };
using FlowResult = Result<ProgramFlow, std::string>;

// Watches evaluations, for tools that explain one (kesvo trace). Every
// operation (not literals) is reported on entry and with its result; the
// statement handlers of classification report why a variant or role did not
// match. Tracing is off unless a tracer is set for the thread; then each
// context made on that thread takes it at construction. Off, it costs one
// null check per operation.
class EvalTracer {
 public:
  virtual ~EvalTracer() = default;
  // `op` is the operation object, where the rule pack holds it.
  virtual void enter(const Value& op) = 0;
  virtual void leave(const Value& op, const Result<Value, std::string>& result) = 0;
  // A decision of a statement handler: `where` is the statement or
  // expression that decided, `what` says what it decided.
  virtual void note(const Value& where, std::string_view what) = 0;
};

// Sets the tracer of the contexts made from now on by this thread (null:
// none, the default). The caller keeps it alive while they are used.
void set_eval_tracer(EvalTracer* tracer);
EvalTracer* eval_tracer();

// Budgets every context starts with.
inline constexpr uint32_t kStepBudget = 1'000'000;       // operations
inline constexpr uint32_t kMaxDepth = 64;                // nested operations, value levels, programs
inline constexpr uint32_t kAllocNodeBudget = 1'000'000;  // value nodes produced
inline constexpr uint32_t kAllocByteBudget = 16'777'216; // text bytes produced
inline constexpr uint32_t kInstructionBudget = 10'000;   // statements of one program run
// Limits of a single value.
inline constexpr uint64_t kMaxValueNodes = 100'000;
inline constexpr uint64_t kMaxValueBytes = 1'048'576;

class ExprPlans;  // expr/expr_plan.h
const ExprPlans* expr_plans();

class EvalContext {
 public:
  // `functions` is the rule pack's "functions" object (or null / nullptr for
  // none); the caller keeps it alive as long as the context.
  explicit EvalContext(const Value* functions = nullptr)
      : functions(functions), tracer(eval_tracer()), plans(expr_plans()) {}
  EvalContext(const EvalContext&) = delete;
  EvalContext& operator=(const EvalContext&) = delete;
  ~EvalContext() {
    truncate_scope(0);
    if (vars_ != reinterpret_cast<Variable*>(inline_)) ::operator delete(vars_);
  }

  // Pushes a variable that owns its value.
  void bind(std::string_view name, Value value);
  // Pushes a variable that refers to a caller-owned value (a rule pack, a
  // device status, an entity state); it is neither copied nor charged until
  // an operation copies part of it out. The caller guarantees the value
  // outlives the context and does not change while the context uses it.
  void bind_ref(std::string_view name, const Value& value);
  // Replaces the value of the newest variable named `name`, or pushes a new
  // variable when there is none.
  void assign(std::string_view name, Value value);
  // The value of the newest variable named `name`, or nullptr. The pointer
  // stays valid until the scope changes.
  const Value* lookup(std::string_view name) const {
    const Variable* v = find(name);
    if (!v) return nullptr;
    return v->ref ? v->ref : &v->owned;
  }
  // Whether the newest variable named `name` refers to a caller-owned value.
  bool is_reference(std::string_view name) const;

  // Scope marks: everything pushed after a mark is removed by restoring it.
  size_t scope_size() const { return size_; }
  void truncate_scope(size_t size) {
    while (size_ > size) vars_[--size_].~Variable();
  }

  // Pushes variables whose name text outlives the binding (a key of the
  // expression being evaluated, a static text): the name is not copied.
  void bind_stable(std::string_view name, Value value) {
    if (size_ == capacity_) grow();
    new (&vars_[size_]) Variable{name, nullptr, std::move(value), {}};
    ++size_;
  }
  void bind_stable_ref(std::string_view name, const Value& value) {
    if (size_ == capacity_) grow();
    new (&vars_[size_]) Variable{name, &value, Value(), {}};
    ++size_;
  }

  const Value* functions = nullptr;
  uint32_t steps = kStepBudget;
  uint32_t depth = 0;
  uint32_t alloc_nodes = kAllocNodeBudget;
  uint32_t alloc_bytes = kAllocByteBudget;
  // Program runs: statements left in the current run, and the number of
  // programs currently running (0 outside any run).
  uint32_t instructions = kInstructionBudget;
  uint32_t program_level = 0;
  // Null unless a tool traces this evaluation (set_eval_tracer).
  EvalTracer* tracer = nullptr;
  // The operations decoded ahead (expr/expr_plan.h), or null: taken from
  // the thread at construction.
  const ExprPlans* plans = nullptr;

 private:
  struct Variable {
    std::string_view name;  // refers to `name_text` or to text that outlives the binding
    const Value* ref;       // caller-owned value, or nullptr when `owned` holds it
    Value owned;
    std::string name_text;  // the name's own copy, for names bound through bind / bind_ref / assign
  };
  // The newest variable named `name`, or nullptr. Names are compared by
  // length and first byte before their text.
  const Variable* find(std::string_view name) const {
    const size_t n = name.size();
    for (size_t i = size_; i-- > 0;) {
      const std::string_view vn = vars_[i].name;
      if (vn.size() != n) continue;
      if (n == 0 || (vn[0] == name[0] && __builtin_memcmp(vn.data(), name.data(), n) == 0)) return &vars_[i];
    }
    return nullptr;
  }
  Variable* find(std::string_view name) {
    return const_cast<Variable*>(static_cast<const EvalContext*>(this)->find(name));
  }
  // Moves the variables to a block twice as large; a move relocates the
  // names the variables hold themselves, so their views are renewed.
  void grow();
  void push_owned_name(std::string_view name, const Value* ref, Value value);

  // A context usually holds a handful of variables: they live in the
  // context itself, and only a deeper scope takes a block of its own.
  static constexpr uint32_t kInlineVariables = 16;
  Variable* vars_ = reinterpret_cast<Variable*>(inline_);
  uint32_t size_ = 0;
  uint32_t capacity_ = kInlineVariables;
  alignas(Variable) unsigned char inline_[kInlineVariables * sizeof(Variable)];
};

// Restores the scope to its size at construction when leaving a block.
class ScopeMark {
 public:
  explicit ScopeMark(EvalContext& ctx) : ctx_(ctx), size_(ctx.scope_size()) {}
  ~ScopeMark() { ctx_.truncate_scope(size_); }
  ScopeMark(const ScopeMark&) = delete;
  ScopeMark& operator=(const ScopeMark&) = delete;
  void restore() { ctx_.truncate_scope(size_); }

 private:
  EvalContext& ctx_;
  size_t size_;
};

inline void bind(EvalContext& ctx, std::string_view name, Value value) { ctx.bind(name, std::move(value)); }
inline void assign(EvalContext& ctx, std::string_view name, Value value) { ctx.assign(name, std::move(value)); }

// Evaluates an expression. Literals are copied (and charged); operations
// consume one step each, may nest at most 64 deep, and their results are
// charged against the context's node and byte budgets.
ExprResult evaluate(EvalContext& ctx, const Value& expr);

// Evaluates member `name` of a statement or record (null when absent).
ExprResult evaluate_member(EvalContext& ctx, const Value& holder, std::string_view name);

// Charges a value produced in the context: fails with the nesting, value
// size, text size or allocation limit message.
Result<void, std::string> charge(EvalContext& ctx, const Value& v);

// A non-owning reference to a callable, for statement handlers.
template <class Sig>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
 public:
  template <class F, std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                          std::is_invocable_r_v<R, F&, A...>,
                                      int> = 0>
  FunctionRef(F&& f) noexcept  // NOLINT: implicit by design
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* obj, A... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(obj))(std::forward<A>(args)...);
        }) {}
  R operator()(A... args) const { return call_(obj_, std::forward<A>(args)...); }

 private:
  void* obj_;
  R (*call_)(void*, A...);
};

// The caller's statements: offered every statement that is not "if",
// "$use" or "let"; returns Continue, Stop or a failure message.
using StatementHandler = FunctionRef<FlowResult(EvalContext&, const Value& statement)>;

// Runs a program. Called outside a run it starts one (10,000 statements for
// the run, level 0); called from a statement handler during a run it runs a
// nested program that shares the run's statement budget one level deeper.
// Programs may nest up to level 63. Variables assigned by "let" statements
// stay in scope until the context is discarded.
FlowResult run_program(EvalContext& ctx, const Value& program, StatementHandler handler);

// Follows template references: while `value` is an object with a string
// member "$use", replaces it by rules["templates"][name] (null when
// missing), at most 8 times. The result refers into `rules` or is `value`.
const Value& resolve_use(const Value& rules, const Value& value);

}  // namespace kesvo
