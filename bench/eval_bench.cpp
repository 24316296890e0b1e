// One call through the C interface with the smallest useful request: the
// fixed cost of a request (reading, dispatch, the envelope, the reply
// buffer); and one driver step. bindings/node/bench.mjs runs the same
// requests through the WebAssembly module and compares the two.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kesvo_engine.h"

namespace {

constexpr const char* kTinyMerge = R"({"op":"merge","mappings":[{"a":1},{"b":2}]})";

void BM_EvalTinyMerge(benchmark::State& state) {
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(kTinyMerge);
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
}
BENCHMARK(BM_EvalTinyMerge);

// One driver step: "drive" on an open handle with a report that changes one
// DP of the device of tests/fixtures/driver_device.json (rules:
// tests/fixtures/driver_rules.json), the two reports taken in turn.
// bindings/node/bench.mjs runs the same steps through the WebAssembly module.
std::string fixture(const char* name) {
  std::ifstream in(std::string(KESVO_TEST_FIXTURES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string eval(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  std::string text(reply);
  kesvo_engine_free(reply);
  return text;
}

void BM_EvalDriveStep(benchmark::State& state) {
  eval(R"({"op":"install_rules","rules_id":"step","rules":)" + fixture("driver_rules.json") + "}");
  const std::string opened = eval(R"({"op":"open","rules_id":"step","device":)" + fixture("driver_device.json") + "}");
  const std::string prefix = R"({"ok":true,"value":{"handle":)";
  if (opened.compare(0, prefix.size(), prefix) != 0) {
    state.SkipWithError(opened.c_str());
    return;
  }
  const std::string handle = opened.substr(prefix.size(), opened.size() - prefix.size() - 2);
  auto drive = [&](const char* input) {
    return R"({"op":"drive","handle":)" + handle + R"(,"now":1700000000,"input":)" + input + "}";
  };
  eval(drive(R"({"type":"connected"})"));
  eval(drive(R"({"type":"message","channel":"active","json":{"20":true,"22":500,"21":"white","26":0,"101":"stop","102":40,"103":40}})"));
  const std::string steps[2] = {drive(R"({"type":"message","channel":"passive","json":{"22":501}})"),
                                drive(R"({"type":"message","channel":"passive","json":{"22":500}})")};
  size_t i = 0;
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(steps[i++ & 1].c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  eval(R"({"op":"close","handle":)" + handle + "}");
}
BENCHMARK(BM_EvalDriveStep);

}  // namespace
