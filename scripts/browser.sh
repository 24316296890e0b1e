#!/usr/bin/env bash
# The playground in a real browser: installs Debian's chromium when it is
# missing, builds the WebAssembly module (build-wasm/) and the native kesvo
# tool (build/) when needed, then runs web/test: headless Chromium, driven
# through its DevTools protocol, runs the example session through the
# page's controls and compares the page's replies and cards with the native
# tool's replies to the same requests; the page is also loaded from the npm
# package installed into an empty folder. A screenshot of the page after the
# session is written to build-wasm/playground.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kesvo_deps
kesvo_install chromium
"$root/scripts/wasm.sh"
kesvo_configure build
cmake --build "$root/build" --target kesvo
cd "$root"
# Each test waits for the page with its own time limit; this one is for a
# browser that stops answering altogether.
node --test --test-timeout=180000 web/test/*.test.mjs
echo "screenshot: $root/build-wasm/playground.png"
