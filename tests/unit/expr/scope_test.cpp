// The scope of a context past the variables it keeps inside itself: names
// the context copied itself must still be found after the variables moved
// to a larger block, and marks, assignments and references keep working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/eval.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

std::string get_text(EvalContext& ctx, const std::string& path) {
  const Value expr = J(R"({"op":"get","path":")" + path + R"(","default":"missing"})");
  ExprResult r = evaluate(ctx, expr);
  return r.ok() ? to_json(r.value()) : "error: " + r.error();
}

TEST(ExprScope, ManyVariablesOfEveryKindStayFound) {
  const Value shared = J(R"({"deep":{"x":7}})");
  // Short names fit a string's own buffer, long ones do not: both kinds of
  // copied name must be renewed when the variables move.
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) {
    names.push_back(i % 2 ? "v" + std::to_string(i) : "a_rather_long_variable_name_number_" + std::to_string(i));
  }
  const std::string stable_name = "stable";
  EvalContext ctx;
  for (int i = 0; i < 70; ++i) {
    switch (i % 4) {
      case 0: ctx.bind(names[i], Value(i)); break;
      case 1: ctx.bind_ref(names[i], shared); break;
      case 2: ctx.bind_stable(names[i], Value(i)); break;
      default: ctx.bind_stable_ref(names[i], shared); break;
    }
    if (i == 20) ctx.bind_stable(stable_name, Value("s"));
  }
  EXPECT_EQ(ctx.scope_size(), 71u);
  for (int i = 0; i < 70; ++i) {
    const bool ref = i % 2 == 1;
    EXPECT_EQ(get_text(ctx, names[i] + (ref ? ".deep.x" : "")), ref ? "7" : std::to_string(i)) << names[i];
    EXPECT_EQ(ctx.is_reference(names[i]), ref) << names[i];
  }
  EXPECT_EQ(get_text(ctx, stable_name), R"("s")");

  {
    ScopeMark mark(ctx);
    ctx.bind("v1", Value("shadow"));  // the newest of two variables named v1
    for (int i = 0; i < 40; ++i) ctx.bind("extra_name_long_enough_to_leave_the_string_" + std::to_string(i), Value(i));
    EXPECT_EQ(get_text(ctx, "v1"), R"("shadow")");
    EXPECT_FALSE(ctx.is_reference("v1"));
    EXPECT_EQ(get_text(ctx, "extra_name_long_enough_to_leave_the_string_39"), "39");
  }
  EXPECT_EQ(ctx.scope_size(), 71u);
  EXPECT_EQ(get_text(ctx, "v1.deep.x"), "7");
  EXPECT_TRUE(ctx.is_reference("v1"));
  EXPECT_EQ(get_text(ctx, "extra_name_long_enough_to_leave_the_string_39"), R"("missing")");

  // Assigning replaces the newest variable of that name, reference or not.
  ctx.assign(names[3], Value("now owned"));
  EXPECT_FALSE(ctx.is_reference(names[3]));
  EXPECT_EQ(get_text(ctx, names[3]), R"("now owned")");
  ctx.assign("brand_new", Value(1));
  EXPECT_EQ(ctx.scope_size(), 72u);
  EXPECT_EQ(get_text(ctx, "brand_new"), "1");
  EXPECT_EQ(to_json(shared), R"({"deep":{"x":7}})");  // the referenced value is untouched
}

TEST(ExprScope, EmptyAndSimilarNames) {
  EvalContext ctx;
  ctx.bind("", Value("empty"));
  ctx.bind("ab", Value(1));
  ctx.bind("ac", Value(2));
  ctx.bind("abc", Value(3));
  EXPECT_EQ(get_text(ctx, ""), R"("empty")");
  EXPECT_EQ(get_text(ctx, "ab"), "1");
  EXPECT_EQ(get_text(ctx, "ac"), "2");
  EXPECT_EQ(get_text(ctx, "abc"), "3");
  EXPECT_EQ(get_text(ctx, "a"), R"("missing")");
  EXPECT_EQ(get_text(ctx, "bb"), R"("missing")");
}

}  // namespace
}  // namespace kesvo
