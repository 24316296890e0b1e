// Operations decoded once. Evaluating an operation from its JSON finds the
// member "op", looks its name up and searches the object for each operand
// it reads; an expression plan does that once for every operation of a
// document (a rule pack) and keeps the result by the operation's address.
// The evaluator takes an operation's operands from the plan when there is
// one, and decodes them from the JSON otherwise: the outcome is the same.
//
// A plan refers into the document it was made from: it stays valid while
// that document lives and does not change. It never changes after it was
// made, so threads share it freely.
//
//   ExprPlans plans(pack);               // once per rule pack
//   ExprPlanScope scope(&plans);         // while `pack` is alive
//   ... contexts made on this thread use the plans ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "expr/op_table.h"
#include "json/json.h"

namespace kesvo {

namespace expr {

// The operation named by an operation object and the members it reads; a
// member the object lacks is nullptr. Which member each of `a`, `b` and
// `c` is depends on the operation:
//   literal   a "value"
//   if        a "condition", b "then", c "else"
//   get       a "path", b "default"
//   let       a "bind", b "in"
//   record    a "fields"
//   error     a "message"
//   call      a "fn"
//   map ...   a "as", b "do"
//   flags     a "table", b "when"
// `args` is the "args" array, when it is one (and/or/coalesce, call, the
// iteration forms and the functions).
struct Operands {
  Op code = Op::Unknown;
  std::string_view name;  // the operation's name
  const Array* args = nullptr;
  const Value* a = nullptr;
  const Value* b = nullptr;
  const Value* c = nullptr;
};

// The operation name of `expr`: its member "op" when that is a string.
const Value* operation_name(const Value& expr);

// Decodes the operation object `op` whose "op" member is `name`.
Operands decode_operands(const Object& op, std::string_view name);

}  // namespace expr

class ExprPlans {
 public:
  ExprPlans() = default;
  // Plans every operation found anywhere in `root`.
  explicit ExprPlans(const Value& root);

  // The operands of the operation at `expr`, when it lies in the planned
  // document; nullptr otherwise.
  const expr::Operands* find(const Value* expr) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t s = slot_of(expr) & mask;; s = (s + 1) & mask) {
      const uint32_t e = slots_[s];
      if (e == 0) return nullptr;
      if (keys_[e - 1] == expr) return &nodes_[e - 1];
    }
  }
  size_t size() const { return nodes_.size(); }

 private:
  static size_t slot_of(const Value* p) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 32);
  }
  void add(const Value& v, unsigned level);

  std::vector<const Value*> keys_;
  std::vector<expr::Operands> nodes_;
  std::vector<uint32_t> slots_;  // node index + 1, 0 for an empty slot
};

// Sets the plans the contexts made from now on by this thread take (null:
// none, the default); returns the previous ones. The caller keeps them
// alive, and their document too, while those contexts are used.
const ExprPlans* set_expr_plans(const ExprPlans* plans);
const ExprPlans* expr_plans();

// Sets the thread's plans for the lifetime of the scope.
class ExprPlanScope {
 public:
  explicit ExprPlanScope(const ExprPlans* plans) : previous_(set_expr_plans(plans)) {}
  ~ExprPlanScope() { set_expr_plans(previous_); }
  ExprPlanScope(const ExprPlanScope&) = delete;
  ExprPlanScope& operator=(const ExprPlanScope&) = delete;

 private:
  const ExprPlans* previous_;
};

}  // namespace kesvo
