#!/usr/bin/env bash
# Serves the playground (web/playground/) from this checkout on this machine
# only, and prints its address. Builds the WebAssembly module first when it
# is missing (scripts/wasm.sh). The page runs the engine in the browser: the
# server only hands out files.
#   scripts/playground.sh [PORT]     default port 8000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8000}
case "$port" in
  ''|*[!0-9]*) echo "usage: scripts/playground.sh [PORT]" >&2; exit 2 ;;
esac

if [ ! -f "$root/build-wasm/kesvo_engine.wasm" ]; then
  echo "== Building the WebAssembly module (build-wasm/kesvo_engine.wasm)"
  "$root/scripts/wasm.sh"
fi
. "$root/scripts/deps.sh"
command -v python3 >/dev/null || kesvo_install python3

echo "Playground: http://127.0.0.1:$port/web/playground/   (Ctrl-C stops the server)"
cd "$root"
# Python's file server, with the types a browser insists on for modules and
# WebAssembly whatever the machine's MIME table says.
exec python3 - "$port" <<'PY'
import http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.mjs': 'text/javascript', '.js': 'text/javascript', '.wasm': 'application/wasm',
                      '.json': 'application/json', '.jsonl': 'text/plain'}
    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Handler).serve_forever()
PY
