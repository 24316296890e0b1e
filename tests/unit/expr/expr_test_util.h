// Helpers for the expression language tests: parsing JSON literals, running
// an expression in a fresh context, and running tables of cases.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "expr/eval.h"
#include "expr/expr_plan.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "support/table.h"
#include "support/test_json.h"

namespace kesvo::expr_test {

using kesvo::J;

// The outcome of an evaluation as one comparable text: the compact JSON of
// the value (so 2 and 2.0 differ), or "error: " and the message.
inline std::string outcome(const ExprResult& r) {
  return r.ok() ? to_json(r.value()) : "error: " + r.error();
}

// Evaluates `expr` in a fresh context. `functions` becomes the function
// table, `rules` is bound by reference as "rules" when not null, and every
// member of `vars` is bound as a variable.
inline std::string eval_text(const Value& expr, const Value& vars = Value(), const Value& functions = Value(),
                             const Value& rules = Value()) {
  EvalContext ctx(&functions);
  if (!rules.is_null()) ctx.bind_ref("rules", rules);
  if (vars.is_object()) {
    for (const Member& m : vars.as_object()) ctx.bind(m.key, m.value);
  }
  return outcome(evaluate(ctx, expr));
}

inline std::string eval_text(std::string_view expr, std::string_view vars = "null") {
  return eval_text(J(expr), J(vars));
}

// Runs a table of expression cases, one JSON object per line ("//" lines are
// comments), each twice: with its operations decoded as they are evaluated,
// and with the plans of the whole case (expression, functions, rule pack)
// made ahead:
//   "expr"       the expression
//   "vars"       optional object: variables bound before evaluation
//   "functions"  optional: the function table
//   "rules"      optional: the rule pack, bound by reference as "rules"
//   "value"      the expected value (compared as compact JSON), or
//   "error"      the expected failure message
//   "note"       optional description
inline void run_table(const std::string& file) {
  const std::string path = std::string(KESVO_TEST_DATA) + "/unit/expr/tables/" + file;
  auto table = test::read_table(path);
  ASSERT_TRUE(table) << "cannot open " << path;
  int cases = 0;
  for (const test::TableLine& line : *table) {
    auto parsed = read_json(line.text);
    ASSERT_TRUE(parsed.ok()) << file << ":" << line.number << ": " << parsed.error();
    const Value& c = parsed.value();
    // The expected value is compared with its text as written in the table.
    std::string expected;
    if (auto v = test::member_text(line.text, "value")) {
      expected = test::drop_insignificant_whitespace(*v);
    } else {
      ASSERT_TRUE(c["error"].is_string()) << file << ":" << line.number << ": case without value or error";
      expected = "error: " + std::string(c["error"].as_string());
    }
    const std::string got = eval_text(c["expr"], c["vars"], c["functions"], c["rules"]);
    const ExprPlans plans(c);
    std::string planned;
    {
      const ExprPlanScope scope(&plans);
      planned = eval_text(c["expr"], c["vars"], c["functions"], c["rules"]);
    }
    // Long outcomes are clipped so a failure stays readable.
    auto clip = [](const std::string& s) { return s.size() > 300 ? s.substr(0, 300) + "..." : s; };
    EXPECT_TRUE(got == expected) << file << ":" << line.number << " " << c["note"].string_or_empty()
                                 << "\n  expr: " << clip(to_json(c["expr"])) << "\n  got: " << clip(got)
                                 << "\n  expected: " << clip(expected);
    EXPECT_TRUE(planned == expected) << file << ":" << line.number << " (planned) " << c["note"].string_or_empty()
                                     << "\n  expr: " << clip(to_json(c["expr"])) << "\n  got: " << clip(planned)
                                     << "\n  expected: " << clip(expected);
    ++cases;
  }
  EXPECT_GT(cases, 0) << file;
}

}  // namespace kesvo::expr_test
