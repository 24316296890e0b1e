#!/usr/bin/env bash
# Peak memory of installing a generated 24 MB rule pack through the kesvo
# tool, as a multiple of the request's size; fails above 8 times.
#   scripts/peak_memory.sh [SIZE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kesvo_deps
kesvo_configure build
cmake --build "$root/build" --target kesvo >/dev/null
exec python3 "$root/scripts/peak_memory.py" "$root/build/kesvo" "$@"
