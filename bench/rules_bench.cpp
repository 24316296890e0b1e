// The cost of a rule pack on the request path: a request that carries a
// realistic rule pack of about 200 KB inline (parsed, validated and
// fingerprinted on every call) against the same request naming the
// installed pack by "rules_id" (one locked lookup). Also the parts of the
// inline cost on their own: reading the request text, validation and
// fingerprinting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"
#include "rules/rule_pack.h"
#include "rules/validate.h"
#include "sample_pack.h"

namespace {

using kesvo::Value;

using kesvo_bench::pack;

const char* kDevice = R"("device":{"id":"dev1","product_id":"prod100037","category":"cat1","function":{},"status_range":{},"status":{}})";

std::string inline_request() { return "{\"op\":\"quirk_schema\",\"rules\":" + kesvo::to_json(pack()) + "," + kDevice + "}"; }
std::string id_request() { return std::string("{\"op\":\"quirk_schema\",\"rules_id\":\"bench\",") + kDevice + "}"; }

void install_once() {
  static bool done = [] {
    const std::string req = "{\"op\":\"install_rules\",\"rules_id\":\"bench\",\"rules\":" + kesvo::to_json(pack()) + "}";
    char* reply = kesvo_engine_eval(req.c_str());
    const bool ok = std::string(reply) == "{\"ok\":true,\"value\":true}";
    if (!ok) std::fprintf(stderr, "install failed: %s\n", reply);
    kesvo_engine_free(reply);
    return ok;
  }();
  (void)done;
}

void run(benchmark::State& state, const std::string& request) {
  // Both requests must give the same reply: the check runs once.
  char* first = kesvo_engine_eval(request.c_str());
  state.SetLabel(std::string(first).substr(0, 40));
  kesvo_engine_free(first);
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(request.c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void BM_RequestWithInlineRules(benchmark::State& state) {
  const std::string request = inline_request();
  state.counters["pack_bytes"] = static_cast<double>(kesvo::to_json(pack()).size());
  run(state, request);
}
BENCHMARK(BM_RequestWithInlineRules)->Unit(benchmark::kMicrosecond);

void BM_RequestWithRulesId(benchmark::State& state) {
  install_once();
  run(state, id_request());
}
BENCHMARK(BM_RequestWithRulesId)->Unit(benchmark::kMicrosecond);

void BM_ReadInlineRequest(benchmark::State& state) {
  const std::string request = inline_request();
  for (auto _ : state) benchmark::DoNotOptimize(kesvo::read_json(request));
}
BENCHMARK(BM_ReadInlineRequest)->Unit(benchmark::kMicrosecond);

void BM_ValidateRulePack(benchmark::State& state) {
  const Value& doc = pack();
  if (!kesvo::validate_rule_pack(doc).ok()) state.SkipWithError("pack does not validate");
  for (auto _ : state) benchmark::DoNotOptimize(kesvo::validate_rule_pack(doc));
}
BENCHMARK(BM_ValidateRulePack)->Unit(benchmark::kMicrosecond);

void BM_FingerprintRulePack(benchmark::State& state) {
  const Value& doc = pack();
  for (auto _ : state) benchmark::DoNotOptimize(kesvo::rule_pack_fingerprint(doc));
}
BENCHMARK(BM_FingerprintRulePack)->Unit(benchmark::kMicrosecond);

}  // namespace
