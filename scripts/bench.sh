#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs one of them with
# the remaining arguments, for example:
#   scripts/bench.sh json_peers --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#   scripts/bench.sh rules_bench
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kesvo_deps --bench
name=${1:?usage: scripts/bench.sh BENCHMARK [benchmark options]}
shift
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESVO_BENCH=ON -DKESVO_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" --target "$name" >/dev/null
"$root/build-bench/bench/$name" "$@"
