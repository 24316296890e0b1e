#!/usr/bin/env bash
# Runs the engine's and RapidJSON's halves of json_peers at the same moment,
# one on each of two cores, and prints their ratios:
#   scripts/bench_side_by_side.sh [ROUNDS]
# On a shared machine the speed swings for seconds at a time, so runs made
# one after the other are compared across different conditions. Here both
# halves see the same conditions; the cores are swapped each round (default
# 4) and the fastest time of each benchmark is kept. Each pair of halves also
# shares the caches and memory of the machine, as two busy programs do.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-4}
"$root/scripts/bench.sh" json_peers --benchmark_list_tests=true >/dev/null
bin="$root/build-bench/bench/json_peers"
cores=$(nproc)
if [ "$cores" -lt 2 ]; then
  echo "needs two cores" >&2
  exit 2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One half: the given benchmarks on the given core, "name nanoseconds" lines.
half() {
  taskset -c "$1" "$bin" --benchmark_filter="$2" --benchmark_min_time=0.3 2>/dev/null |
    sed 's/\x1b\[[0-9;]*m//g' |
    awk '$1 ~ /\// && ($5 == "ns" || $5 == "us" || $5 == "ms") {
      t = $4; if ($5 == "us") t *= 1e3; if ($5 == "ms") t *= 1e6; print $1, t }'
}

for r in $(seq "$rounds"); do
  a=$(( r % 2 )); b=$(( 1 - a ))
  half "$a" '/engine$|^inline/call$' >"$tmp/engine.$r" &
  half "$b" '/rapidjson$|^inline/read$' >"$tmp/peer.$r" &
  wait
done

cat "$tmp"/engine.* "$tmp"/peer.* |
  awk '{ if (!($1 in best) || $2 < best[$1]) best[$1] = $2 }
       END { for (k in best) print k, best[k] }' >"$tmp/best"

awk '
  { t[$1] = $2 }
  END {
    printf "%-34s %12s %12s %7s  %s\n", "work (fastest of the rounds)", "engine", "peer", "ratio", "goal"
    n = split("pack strings doubles tiny", inputs, " ")
    for (op = 1; op <= 2; ++op) {
      verb = op == 1 ? "parse" : "write"
      for (i = 1; i <= n; ++i) {
        e = t[verb "/" inputs[i] "/engine"]; p = t[verb "/" inputs[i] "/rapidjson"]
        if (e > 0 && p > 0)
          printf "%-34s %9.0f ns %9.0f ns %6.2fx  >= 1.0 (speed)\n", verb "/" inputs[i], e, p, p / e
      }
    }
    e = t["merge/engine"]; p = t["merge/rapidjson"]
    if (e > 0 && p > 0) printf "%-34s %9.0f ns %9.0f ns %6.2fx  <= 1.0 (time)\n", "merge call vs peer parse+write", e, p, e / p
    e = t["inline/call"]; p = t["inline/read"]
    if (e > 0 && p > 0) printf "%-34s %9.0f ns %9.0f ns %6.2fx  <= 2.0 (time)\n", "inline pack call vs reading it", e, p, e / p
  }' "$tmp/best"
