// Expression evaluation: the engine's hottest path. Each iteration builds a
// fresh context (as every caller does) and evaluates one rule expression
// against a device status of 50 members bound by reference.
#include <benchmark/benchmark.h>

#include <string>

#include "expr/eval.h"
#include "expr/expr_plan.h"
#include "json/json_reader.h"

namespace {

using kesvo::EvalContext;
using kesvo::Value;

// Unwraps the read result with value(), so every text given here must be valid JSON; all callers
// pass fixed literals or text built below.
Value parse(const std::string& text) { return kesvo::read_json(text).value(); }

// Keys run "1" to "50" and the kind follows i % 4: 0 gives true, 1 an integer i*10, 2 the string
// "mode_i", 3 the fraction i.5. So "4" is true, "21" is 210, "22" is "mode_22", "33" is 330 and
// "37" is 370.
Value status_object() {
  std::string s = "{";
  for (int i = 1; i <= 50; ++i) {
    if (i > 1) s += ',';
    s += "\"" + std::to_string(i) + "\":";
    switch (i % 4) {
      case 0: s += "true"; break;
      case 1: s += std::to_string(i * 10); break;
      case 2: s += "\"mode_" + std::to_string(i) + "\""; break;
      default: s += std::to_string(i) + ".5"; break;
    }
  }
  return parse(s + "}");
}

// A typical state expression: read a few DPs, scale one, fall back on a
// default.
const char* kTypical = R"({"op":"let",
  "bind":{"on":{"op":"get","path":"status.4"},
          "raw":{"op":"get","path":"status.21","default":0},
          "mode":{"op":"get","path":"status.22"}},
  "in":{"op":"if",
        "condition":{"op":"and","args":[{"op":"get","path":"on"},{"op":"gt","args":[{"op":"get","path":"raw"},10]}]},
        "then":{"op":"record","fields":{
            "brightness":{"op":"round_half_even","args":[{"op":"remap","args":[{"op":"get","path":"raw"},10,1000,0,255]}]},
            "mode":{"op":"get","path":"mode"},
            "level":{"op":"add","args":[{"op":"get","path":"status.33"},1]}}},
        "else":null}})";

// The typical expression, planned ahead (as the expressions of an
// installed rule pack are) or not.
void typical_expression(benchmark::State& state, bool planned) {
  const Value status = status_object();
  const Value expr = parse(kTypical);
  // An empty ExprPlans with a null scope is the unplanned case; plans is declared first so it
  // outlives the scope that holds its address.
  const kesvo::ExprPlans plans = planned ? kesvo::ExprPlans(expr) : kesvo::ExprPlans();
  const kesvo::ExprPlanScope scope(planned ? &plans : nullptr);
  for (auto _ : state) {
    EvalContext ctx;
    ctx.bind_ref("status", status);
    // With status.4 true and status.21 at 210 (more than 10), the condition holds each time, so
    // the "then" record is built: brightness is 210 remapped from 10..1000 onto 0..255, and level
    // is 330 + 1.
    auto r = kesvo::evaluate(ctx, expr);
    benchmark::DoNotOptimize(r);
  }
}

void BM_TypicalExpression(benchmark::State& state) { typical_expression(state, false); }
BENCHMARK(BM_TypicalExpression);
void BM_TypicalExpressionPlanned(benchmark::State& state) { typical_expression(state, true); }
BENCHMARK(BM_TypicalExpressionPlanned);

// Single operations, to see the per-operation overhead.
void BM_GetMember(benchmark::State& state) {
  const Value status = status_object();
  // status.37 is present (370), so the default of 0 is never taken.
  const Value expr = parse(R"({"op":"get","path":"status.37","default":0})");
  for (auto _ : state) {
    EvalContext ctx;
    ctx.bind_ref("status", status);
    auto r = kesvo::evaluate(ctx, expr);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetMember);

void BM_AddLiterals(benchmark::State& state) {
  const Value expr = parse(R"({"op":"add","args":[1,2.5]})");
  for (auto _ : state) {
    // No status is bound: the expression uses only literals, so this measures the context and the
    // add alone.
    EvalContext ctx;
    auto r = kesvo::evaluate(ctx, expr);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_AddLiterals);

// A rule-pack function called from a "map" over the status values,
// planned ahead or not.
void map_with_function(benchmark::State& state, bool planned) {
  const Value status = status_object();
  const Value pack = parse(R"({"functions":{"scale":{"params":["v"],"body":{"op":"if",
      "condition":{"op":"is_number","args":[{"op":"get","path":"v"}]},
      "then":{"op":"mul","args":[{"op":"get","path":"v"},2]},"else":{"op":"get","path":"v"}}}},
      "expr":{"op":"map","args":[{"op":"values","args":[{"op":"get","path":"status"}]}],
      "do":{"op":"call","fn":"scale","args":[{"op":"get","path":"item"}]}}})");
  const kesvo::ExprPlans plans = planned ? kesvo::ExprPlans(pack) : kesvo::ExprPlans();
  const kesvo::ExprPlanScope scope(planned ? &plans : nullptr);
  for (auto _ : state) {
    // The context is given the pack's "functions" member, which is where "call" finds "scale";
    // pack outlives the loop, so the pointer stays valid.
    EvalContext ctx(&pack["functions"]);
    ctx.bind_ref("status", status);
    // Of the 50 values, the 25 integers and fractions are doubled by "scale" and the 13 strings
    // are returned as they are.
    auto r = kesvo::evaluate(ctx, pack["expr"]);
    benchmark::DoNotOptimize(r);
  }
}

void BM_MapWithFunction(benchmark::State& state) { map_with_function(state, false); }
BENCHMARK(BM_MapWithFunction);
void BM_MapWithFunctionPlanned(benchmark::State& state) { map_with_function(state, true); }
BENCHMARK(BM_MapWithFunctionPlanned);

// A short program with the caller's own statements.
void BM_Program(benchmark::State& state) {
  const Value status = status_object();
  const Value program = parse(R"([
      {"let":"target","value":{"op":"get","path":"status.21"}},
      {"if":{"op":"gt","args":[{"op":"get","path":"target"},100]},
       "then":[{"set":"level","value":{"op":"sub","args":[{"op":"get","path":"target"},100]}}],
       "else":[{"set":"level","value":0}]},
      {"set":"mode","value":{"op":"lower","args":[{"op":"get","path":"status.22"}]}}])");
  for (auto _ : state) {
    EvalContext ctx;
    ctx.bind_ref("status", status);
    int sets = 0;
    // The callback evaluates each statement's "value" and counts it. A failed evaluation is
    // returned as the flow result instead of being counted.
    auto r = kesvo::run_program(ctx, program, [&](EvalContext& c, const Value& stmt) -> kesvo::FlowResult {
      auto v = kesvo::evaluate(c, stmt["value"]);
      if (!v.ok()) return std::move(v).failure();
      ++sets;
      return kesvo::ProgramFlow::Continue;
    });
    benchmark::DoNotOptimize(r);
    // Passing sets as well keeps the counting from being optimized away.
    benchmark::DoNotOptimize(sets);
  }
}
BENCHMARK(BM_Program);

}  // namespace
