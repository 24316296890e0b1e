#!/usr/bin/env bash
# Builds the kesvo tool and runs the bundled example session through it:
# installs the rule pack of examples/home-pack.json, opens live drivers for a
# dimmable light and a curtain, feeds them connected, report, command and
# timer inputs and closes them. Prints each request and its reply, marks the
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

echo "== Configuring the build in build/"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "== Building the kesvo tool (the first build compiles the whole engine: a few minutes)"
cmake --build "$root/build" --target kesvo
echo
echo "== Running $(realpath --relative-to="$PWD" "$session")"
echo
cd "$root"
exec python3 scripts/show_session.py build/kesvo "$session" "$expected" --file examples/home-pack.json
