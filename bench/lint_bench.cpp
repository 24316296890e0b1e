// kesvo lint against installing: the lint of a rule pack of about 200 KB
// (reading, every schema problem, the checks after the schema, the rules
// beyond installation) against "install_rules" of the same text through the
// C interface (reading, validation, fingerprint, registration). The lint of
// a clean pack should take at most three times the install.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "json/json_writer.h"
#include "kesvo_engine.h"
#include "lint.h"
#include "sample_pack.h"

namespace {

const std::string& pack_text() {
  static const std::string text = kesvo::to_json(kesvo_bench::pack());
  return text;
}

void BM_InstallRulePack(benchmark::State& state) {
  const std::string request = "{\"op\":\"install_rules\",\"rules_id\":\"bench\",\"rules\":" + pack_text() + "}";
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(request.c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  state.counters["pack_bytes"] = static_cast<double>(pack_text().size());
}
BENCHMARK(BM_InstallRulePack)->Unit(benchmark::kMicrosecond);

void BM_LintRulePack(benchmark::State& state) {
  const kesvo::tool::LintReport first = kesvo::tool::lint_text(pack_text());
  size_t errors = 0;
  for (const auto& f : first.findings) errors += f.severity == kesvo::tool::Severity::Error;
  state.counters["findings"] = static_cast<double>(first.findings.size());
  state.counters["errors"] = static_cast<double>(errors);
  for (auto _ : state) {
    kesvo::tool::LintReport report = kesvo::tool::lint_text(pack_text());
    benchmark::DoNotOptimize(report);
  }
  state.counters["pack_bytes"] = static_cast<double>(pack_text().size());
}
BENCHMARK(BM_LintRulePack)->Unit(benchmark::kMicrosecond);

}  // namespace
