#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (AddressSanitizer,
# UndefinedBehaviorSanitizer, build-fuzz/) and runs each one for SECONDS
# (default 60) on the seeds of tests/fuzz/make_corpus.py with the dictionary
# tests/fuzz/kesvo.dict.
#   scripts/fuzz.sh [SECONDS]
# Exits non-zero when a harness finds a crash, a malformed reply, a leak, a
# timeout or an out-of-memory input. The inputs that failed are kept in
# build-fuzz/artifacts/, each harness's output in build-fuzz/logs/NAME.log;
# the inputs that found new coverage accumulate in build-fuzz/corpus/NAME.
# Reproduce a failure with: build-fuzz/tests/fuzz/kesvo_fuzz_NAME ARTEFACT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

. "$root/scripts/deps.sh"
kesvo_deps
# clang 14 and its runtime libraries (libFuzzer, the sanitizers).
kesvo_install clang-14 libclang-rt-14-dev

dir=$root/build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESVO_WERROR=ON -DKESVO_FUZZ=ON -DKESVO_TESTS=OFF -DKESVO_TOOL=OFF -DKESVO_INSTALL=OFF >/dev/null
cmake --build "$dir" -j2 --target kesvo_fuzzers

seeds=$dir/seeds
rm -rf "$seeds"
python3 "$root/tests/fuzz/make_corpus.py" "$seeds"
mkdir -p "$dir/artifacts" "$dir/logs"

# Leaks are checked at the end of every input; a failure stops the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# NAME MAX_LEN: runs one harness; the requests of the tables reach 8 KiB, the
# request harness's input is what it changes in them.
status=0
run() {
  local name=$1 max_len=$2
  local corpus=$dir/corpus/$name log=$dir/logs/$name.log
  mkdir -p "$corpus"
  echo "fuzzing $name for ${seconds}s (log: ${log#"$root"/})"
  local rc=0
  "$dir/tests/fuzz/kesvo_fuzz_$name" "$corpus" "$seeds/$name" \
    -dict="$root/tests/fuzz/kesvo.dict" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/${name}-" >"$log" 2>&1 || rc=$?
  # The last status line and the final statistics.
  grep -E '^#[0-9]+.*(DONE|cov:)' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  if [ "$rc" -ne 0 ]; then
    echo "kesvo_fuzz_$name FAILED (exit status $rc): see ${log#"$root"/}" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|malformed reply|.*runtime error|artifact_prefix|Test unit written)' "$log" | head -n 20 >&2 || true
    status=1
  fi
}
run eval 16384
run requests 4096
exit "$status"
