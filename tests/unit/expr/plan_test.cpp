// Expression plans: which parts of a document they decode, and that an
// evaluation only takes operands from them for the operations they hold.
#include <gtest/gtest.h>

#include "expr/eval.h"
#include "expr/expr_plan.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

TEST(ExprPlans, DecodeEveryOperationOfTheDocument) {
  // Operations anywhere: nested in arrays, in members of plain objects, in
  // literals; objects whose "op" is not a string are no operations.
  const Value doc = J(R"({"a":[{"op":"get","path":"x"},{"b":{"op":"if","condition":true,"then":1}}],
      "c":{"op":"literal","value":{"op":"add","args":[1,2]}},"d":{"op":5},"e":"op"})");
  const ExprPlans plans(doc);
  EXPECT_EQ(plans.size(), 4u);
  const Array& a = doc["a"].as_array();

  const expr::Operands* get = plans.find(&a[0]);
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(get->code, expr::Op::Get);
  EXPECT_EQ(get->name, "get");
  EXPECT_EQ(get->a, &a[0]["path"]);
  EXPECT_EQ(get->b, nullptr);
  const expr::Operands* cond = plans.find(&a[1]["b"]);
  ASSERT_NE(cond, nullptr);
  EXPECT_EQ(cond->code, expr::Op::If);
  EXPECT_EQ(cond->c, nullptr);
  const expr::Operands* add = plans.find(&doc["c"]["value"]);
  ASSERT_NE(add, nullptr);
  ASSERT_NE(add->args, nullptr);
  EXPECT_EQ(add->args, &doc["c"]["value"]["args"].as_array());

  EXPECT_EQ(plans.find(&doc["d"]), nullptr);
  EXPECT_EQ(plans.find(&doc), nullptr);
  const Value copy = a[0];
  EXPECT_EQ(plans.find(&copy), nullptr);
  EXPECT_EQ(ExprPlans().find(&a[0]), nullptr);
}

TEST(ExprPlans, ContextsTakeTheThreadsPlansAtConstruction) {
  const Value doc = J(R"({"op":"add","args":[{"op":"get","path":"x"},1]})");
  const ExprPlans plans(doc);
  EXPECT_EQ(expr_plans(), nullptr);
  {
    const ExprPlanScope scope(&plans);
    EvalContext ctx;
    EXPECT_EQ(ctx.plans, &plans);
    ctx.bind("x", Value(2));
    // The planned expression, and a copy of it the plans do not hold.
    const Value copy = doc;
    ExprResult planned = evaluate(ctx, doc);
    ExprResult decoded = evaluate(ctx, copy);
    ASSERT_TRUE(planned.ok() && decoded.ok());
    EXPECT_EQ(to_json(planned.value()), "3");
    EXPECT_EQ(to_json(decoded.value()), "3");
    EXPECT_EQ(ctx.steps, kStepBudget - 4);
    {
      const ExprPlanScope none(nullptr);
      EXPECT_EQ(EvalContext().plans, nullptr);
    }
    EXPECT_EQ(expr_plans(), &plans);
  }
  EXPECT_EQ(expr_plans(), nullptr);
  EXPECT_EQ(EvalContext().plans, nullptr);
}

}  // namespace
}  // namespace kesvo
