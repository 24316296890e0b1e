#!/usr/bin/env bash
# The Python binding installs with pip from a clone, offline (no build
# isolation: the system's setuptools and wheel; no package index), taking
# the engine's library of the tree's build into the package; the installed
# package then finds it there, from any folder, and is typed (py.typed).
#   check_pip.sh PYTHON LIBRARY
set -euo pipefail
python=$1 library=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$python" -m pip --version >/dev/null 2>&1 || fail "$python has no pip (Debian: python3-pip)"

# A copy of the tree's binding, with the library where the build puts it:
# pip builds in the source folder, which stays clean this way.
tree=$work/tree
mkdir -p "$tree/bindings" "$tree/build/engine"
cp -r "$here/../../bindings/python" "$tree/bindings/python"
rm -rf "$tree/bindings/python/build" "$tree/bindings/python"/*.egg-info
cp "$library" "$tree/build/engine/libkesvo_engine.so.0"

env -u KESVO_LIBRARY PIP_ROOT_USER_ACTION=ignore "$python" -m pip install --quiet --disable-pip-version-check \
  --no-build-isolation --no-index --no-cache-dir --target "$work/site" "$tree/bindings/python" \
  >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; fail "pip install"; }
for file in __init__.py py.typed libkesvo_engine.so.0; do
  [ -f "$work/site/kesvo/$file" ] || fail "the installed package lacks kesvo/$file"
done

cd "$work"
out=$(env -u KESVO_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$work/site" "$python" -c '
import kesvo
engine = kesvo.Engine()
print(engine.path)
print(engine.call({"op": "merge", "mappings": [{"a": 1}, {"b": 2}]}))
') || fail "the installed package does not run"
expected="$work/site/kesvo/libkesvo_engine.so.0
{'a': 1, 'b': 2}"
[ "$out" = "$expected" ] || fail "the installed package printed: $out"
echo "ok: pip install --no-build-isolation"
