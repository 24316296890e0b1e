// The shipped rule-pack schema, read by a standard JSON Schema validator
// (ajv, strict mode, the schema's draft): it compiles, and every rule pack
// of examples/ and docs/examples/ is valid against it. The rule packs are
// the *-pack.json files and the "rules" of every request in the sessions
// (*.jsonl) there.
//   node tests/schema/ajv_check.mjs NODE_MODULES_DIR
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative } from 'node:path';

const root = new URL('../..', import.meta.url).pathname;
const require = createRequire(join(process.argv[2] ?? join(root, 'build-npm', 'node_modules'), 'ajv', 'package.json'));
const Ajv2020 = require('ajv/dist/2020').default;

const schemaPath = join(root, 'engine/schema/rule-pack.schema.json');
const schema = JSON.parse(readFileSync(schemaPath, 'utf8'));
if (schema.$schema !== 'https://json-schema.org/draft/2020-12/schema') {
  throw new Error(`the schema's draft changed (${schema.$schema}): load ajv's class for it`);
}
// strict: true turns every strict-mode check into an error (unknown
// keywords, ambiguous types, required members that are not described, ...).
const ajv = new Ajv2020({ strict: true, allErrors: true });
const validate = ajv.compile(schema);

const packs = [];
for (const folder of ['examples', 'docs/examples']) {
  for (const name of readdirSync(join(root, folder)).sort()) {
    const path = join(root, folder, name);
    if (name.endsWith('-pack.json')) {
      packs.push([relative(root, path), JSON.parse(readFileSync(path, 'utf8'))]);
    } else if (name.endsWith('.jsonl')) {
      readFileSync(path, 'utf8').split('\n').forEach((line, i) => {
        if (!line.trim() || line.trimStart().startsWith('//')) return;
        const request = JSON.parse(line);
        if (request.rules !== undefined) packs.push([`${relative(root, path)}:${i + 1}`, request.rules]);
      });
    }
  }
}
if (packs.length === 0) throw new Error('no rule packs found');

let failures = 0;
for (const [where, pack] of packs) {
  if (validate(pack)) {
    console.log(`ok: ${where}`);
  } else {
    failures++;
    console.log(`FAIL: ${where}: ${ajv.errorsText(validate.errors, { separator: '; ' })}`);
  }
}
console.log(`${schema.$id}: compiled; ${packs.length - failures} of ${packs.length} rule packs valid`);
process.exitCode = failures ? 1 : 0;
