#!/usr/bin/env bash
# Builds the engine as a WebAssembly module, build-wasm/kesvo_engine.wasm
# (and the rule-pack linter of the kesvo tool as build-wasm/kesvo_lint.wasm),
# from the same sources and with the same warnings (as errors) as the native
# build, with clang, wasm-ld, wasi-libc and the wasm32 libc++ of one LLVM
# version (cmake/wasm32-wasi.cmake).
#   scripts/wasm.sh           build the module
#   scripts/wasm.sh --test    build it, then run the Node tests (bindings/node/test:
#                             among them the npm package, packed and installed into
#                             an empty folder), which must write nothing on standard error
#   scripts/wasm.sh --bench   build it and the native benchmark (build-bench/),
#                             then compare the two (bindings/node/bench.mjs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"

mode=${1:-}
case "$mode" in
  ""|--test|--bench) ;;
  *) echo "usage: scripts/wasm.sh [--test|--bench]" >&2; exit 2 ;;
esac

llvm=14
kesvo_install cmake ninja-build libfast-float-dev clang-$llvm lld-$llvm llvm-$llvm wasi-libc \
  libc++-$llvm-dev-wasm32 libc++abi-$llvm-dev-wasm32 libclang-rt-$llvm-dev-wasm32
command -v node >/dev/null || kesvo_install nodejs

cmake -S "$root" -B "$root/build-wasm" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/wasm32-wasi.cmake" \
  -DKESVO_LLVM_VERSION=$llvm -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESVO_WERROR=ON >/dev/null
cmake --build "$root/build-wasm"
for module in kesvo_engine kesvo_lint; do
  echo "built $root/build-wasm/$module.wasm ($(stat -c %s "$root/build-wasm/$module.wasm") bytes)"
done

case "$mode" in
  --test)
    cd "$root"
    # The package's test tools (TypeScript, pinned in package.json and
    # package-lock.json), installed when missing or of another version.
    command -v npm >/dev/null || kesvo_install npm
    wanted=$(node -p "require('./bindings/node/package.json').devDependencies.typescript")
    have=$(node -p "require('./bindings/node/node_modules/typescript/package.json').version" 2>/dev/null || true)
    if [ "$have" != "$wanted" ]; then
      (cd bindings/node && npm ci --no-audit --no-fund --prefer-offline --loglevel error >/dev/null)
    fi
    # The binding writes nothing on standard error (no warnings): anything
    # there fails the run.
    errors=$(mktemp)
    trap 'rm -f "$errors"' EXIT
    node --test bindings/node/test/*.test.mjs 2>"$errors"
    if [ -s "$errors" ]; then
      echo "the Node tests wrote on standard error:" >&2
      cat "$errors" >&2
      exit 1
    fi
    ;;
  --bench)
    kesvo_deps
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESVO_WERROR=ON \
      -DKESVO_BENCH=ON -DKESVO_TESTS=OFF >/dev/null
    cmake --build "$root/build-bench" --target eval_bench
    node "$root/bindings/node/bench.mjs" --native "$root/build-bench/bench/eval_bench"
    ;;
esac
