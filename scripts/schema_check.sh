#!/usr/bin/env bash
# Checks the shipped rule-pack schema with a standard JSON Schema validator:
# ajv (from npm, installed into build-npm/ on first use) compiles it in
# strict mode and validates every rule pack of examples/ and docs/examples/
# against it (tests/schema/ajv_check.mjs).
#   scripts/schema_check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
command -v node >/dev/null || kesvo_install nodejs
command -v npm >/dev/null || kesvo_install npm

ajv_version=8.20.0
modules=$root/build-npm/node_modules
installed=$(node -p "require('$modules/ajv/package.json').version" 2>/dev/null || true)
if [ "$installed" != "$ajv_version" ]; then
  # --prefer-offline: a package already in npm's cache is not fetched again.
  npm install --prefix "$root/build-npm" --no-save --no-audit --no-fund --prefer-offline \
    "ajv@$ajv_version" >/dev/null
fi
node "$root/tests/schema/ajv_check.mjs" "$modules"
