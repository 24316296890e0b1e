// One call through the C interface with the smallest useful request: the
// fixed cost of a request (reading, dispatch, the envelope, the reply
// buffer). bindings/node/bench.mjs runs the same request through the
// WebAssembly module and compares the two.
#include <benchmark/benchmark.h>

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

// One driver step ("drive" on an open handle) belongs here once the driver
// lands, with the same step in bindings/node/bench.mjs.

}  // namespace
