#!/usr/bin/env bash
# Builds the kesvo tool and the shared library (build/engine/, which the
# Python binding finds) and runs the bundled example session through it:
# installs the rule pack of examples/home-pack.json, opens live drivers for a
# dimmable lamp and a curtain (examples/lamp.json, examples/curtain.json),
# feeds them connected, report, command and timer inputs and closes them. Prints each request and its reply, marks the
# errors the session provokes on purpose, compares every reply with
# examples/session.replies.jsonl and ends with one line saying whether all
# replies matched (exit status 1 if not).
#   scripts/example.sh [SESSION [EXPECTED]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
kesvo_deps
session=$(realpath "${1:-$root/examples/session.jsonl}")
expected=$(realpath "${2:-${session%.jsonl}.replies.jsonl}")

echo "== Configuring the build in build/ (the one scripts/test.sh uses)"
kesvo_configure build
echo "== Building the kesvo tool and the shared library (the first build compiles the whole engine: a few minutes)"
cmake --build "$root/build" --target kesvo kesvo_engine
echo
echo "== Running $(realpath --relative-to="$PWD" "$session")"
echo
cd "$root"
# The bundled session holds the documents of these files: shown by name.
files=()
[ $# -eq 0 ] && files=(--file examples/home-pack.json --file examples/lamp.json --file examples/curtain.json)
exec python3 scripts/show_session.py build/kesvo "$session" "$expected" "${files[@]}"
