// The tracer hook of the evaluator: every operation is reported on entry and
// with its result, nested, by the contexts made while a tracer is set, and
// the results are those of an untraced evaluation.
#include <gtest/gtest.h>

#include <string>

#include "expr/eval.h"
#include "expr/expr_plan.h"
#include "expr_test_util.h"

namespace kesvo {
namespace {

class Recorder final : public EvalTracer {
 public:
  void enter(const Value& op) override { log += "(" + std::string(op["op"].string_or_empty()); }
  void leave(const Value&, const Result<Value, std::string>& r) override {
    log += r.ok() ? " " + to_json(r.value()) + ")" : " error " + r.error() + ")";
  }
  void note(const Value&, std::string_view what) override { log += "#" + std::string(what); }
  std::string log;
};

TEST(EvalTracer, ReportsEveryOperationNestedWithItsResult) {
  const Value expr = J(R"({"op":"add","args":[{"op":"get","path":"x"},{"op":"num","args":["2"]}]})");
  Recorder rec;
  set_eval_tracer(&rec);
  const std::string traced = expr_test::eval_text(expr, J(R"({"x":1})"));
  set_eval_tracer(nullptr);
  EXPECT_EQ(traced, "3");
  EXPECT_EQ(rec.log, "(add(get 1)(num 2) 3)");

  // Errors are reported as the result of every operation they pass through;
  // a context made after the tracer is reset reports nothing.
  rec.log.clear();
  set_eval_tracer(&rec);
  const std::string failed = expr_test::eval_text(J(R"({"op":"not","args":[{"op":"error","message":"no"}]})"));
  set_eval_tracer(nullptr);
  EXPECT_EQ(failed, "error: no");
  EXPECT_EQ(rec.log, "(not(error error no) error no)");
  rec.log.clear();
  EXPECT_EQ(expr_test::eval_text(expr, J(R"({"x":1})")), "3");
  EXPECT_EQ(rec.log, "");
}

TEST(EvalTracer, PlannedOperationsAreReportedAlike) {
  const Value expr = J(R"({"op":"let","bind":{"y":{"op":"add","args":[{"op":"get","path":"x"},1]}},
      "in":{"op":"map","args":[{"op":"list","args":[{"op":"get","path":"y"},{"op":"literal","value":{"op":"x"}}]}],
            "do":{"op":"if","condition":{"op":"is_number","args":[{"op":"get","path":"item"}]},
                  "then":{"op":"mul","args":[{"op":"get","path":"item"},2]},"else":{"op":"oops"}}}})");
  const std::string expected_log =
      "(let(add(get 1) 2)(map(list(get 2)(literal {\"op\":\"x\"}) [2,{\"op\":\"x\"}])"
      "(if(is_number(get 2) true)(mul(get 2) 4) 4)"
      "(if(is_number(get {\"op\":\"x\"}) false)(oops error unknown expression op oops) "
      "error unknown expression op oops) error unknown expression op oops) error unknown expression op oops)";
  const ExprPlans plans(expr);
  for (const ExprPlans* p : {static_cast<const ExprPlans*>(nullptr), &plans}) {
    const ExprPlanScope scope(p);
    Recorder rec;
    set_eval_tracer(&rec);
    const std::string traced = expr_test::eval_text(expr, J(R"({"x":1})"));
    set_eval_tracer(nullptr);
    EXPECT_EQ(traced, "error: unknown expression op oops") << (p ? "planned" : "decoded");
    EXPECT_EQ(rec.log, expected_log) << (p ? "planned" : "decoded");
  }
}

}  // namespace
}  // namespace kesvo
