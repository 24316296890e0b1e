// The npm package: `npm pack`, installed into an empty folder (offline), is
// what a user gets: a Node script there imports the engine by the package's
// name and runs the example session, and the replies are those of the native
// library (examples/session.replies.jsonl, which scripts/example.sh checks
// against the native tool).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { packageDir, packAndInstall } from './npm_package.mjs';

const examples = fileURLToPath(new URL('../../../examples/', import.meta.url));
let dir;
let installed;

before(() => {
  dir = mkdtempSync(join(tmpdir(), 'kesvo-npm-'));
  installed = packAndInstall(dir);
});
after(() => rmSync(dir, { recursive: true, force: true }));

test('the package holds the binding, its declarations and the module, and nothing is left behind', () => {
  const listing = execFileSync('tar', ['-tzf', installed.tarball], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
  assert.deepEqual(listing, ['package/README.md', 'package/kesvo.d.ts', 'package/kesvo.mjs', 'package/kesvo_engine.wasm',
    'package/kesvo_lint.wasm', 'package/lint.d.ts', 'package/lint.mjs', 'package/package.json']);
  for (const name of ['kesvo_engine.wasm', 'kesvo_lint.wasm']) {
    // postpack took the staged modules away again: a checkout keeps loading
    // the ones of its build folder.
    assert.equal(existsSync(join(packageDir, name)), false);
    const shipped = readFileSync(join(installed.app, 'node_modules/kesvo-engine', name));
    assert.deepEqual(shipped, readFileSync(new URL(`../../../build-wasm/${name}`, import.meta.url)));
  }
});

// The script a user would write, run in the folder the package was
// installed into.
const sessionScript = `
import { readFileSync } from 'node:fs';
import { EngineError, loadEngine } from 'kesvo-engine';
import { loadLinter } from 'kesvo-engine/lint';

const engine = await loadEngine();
const lines = readFileSync(process.argv[2], 'utf8').split('\\n').filter((l) => l.trim() && !l.startsWith('//'));
const replies = lines.map((request) => engine.eval(request));

// The same through the Driver class: values and errors as exceptions.
const pack = JSON.parse(readFileSync(process.argv[3], 'utf8'));
const lamp = JSON.parse(readFileSync(process.argv[4], 'utf8'));
const other = await loadEngine(new URL(import.meta.resolve('kesvo-engine/kesvo_engine.wasm')));
other.installRules('home', pack);
const driver = other.open(lamp, { rulesId: 'home' });
const steps = [driver.drive(0, { type: 'connected' }),
  driver.drive(1, { type: 'message', channel: 'active', json: { 20: true, 22: 500, 21: 'white' } })];
let error = null;
try {
  driver.drive(2, { type: 'reboot' });
} catch (err) {
  error = { name: err.name, isEngineError: err instanceof EngineError, message: err.message };
}
driver.close();
const linter = await loadLinter();
const findings = linter.lint(readFileSync(process.argv[3], 'utf8').replace('"table": "covers"', '"table": "covers", "tabel": 1'));
process.stdout.write(JSON.stringify({ replies, steps, error, closed: driver.closed, findings }));
`;

test('a Node script in an empty folder runs the example session from the package, as the native library does', () => {
  writeFileSync(join(installed.app, 'session.mjs'), sessionScript);
  const out = JSON.parse(execFileSync(process.execPath,
    ['session.mjs', join(examples, 'session.jsonl'), join(examples, 'home-pack.json'), join(examples, 'lamp.json')],
    { cwd: installed.app, encoding: 'utf8' }));
  const expected = readFileSync(join(examples, 'session.replies.jsonl'), 'utf8').split('\n').filter(Boolean);
  assert.equal(out.replies.length, expected.length);
  out.replies.forEach((reply, i) => assert.equal(reply, expected[i], `reply ${i + 1}`));
  // The lamp's first steps: the same values as in the session's replies.
  assert.deepEqual(out.steps[0], JSON.parse(expected[3]).value);
  assert.deepEqual(out.steps[1], JSON.parse(expected[4]).value);
  assert.deepEqual(out.error, { name: 'EngineError', isEngineError: true, message: 'input: unknown input type "reboot"' });
  assert.equal(out.closed, true);
  // The linter of the package, on the pack with a member too many.
  assert.deepEqual(out.findings, [{ file: '', line: 5, column: 34, pointer: '/platforms/cover/tabel', severity: 'error',
    rule: 'schema', message: 'rules /platforms/cover: unknown field tabel' }]);
});

test('the package declares its entry points and types', () => {
  const manifest = JSON.parse(readFileSync(join(installed.app, 'node_modules/kesvo-engine/package.json'), 'utf8'));
  assert.equal(manifest.exports['.'].types, './kesvo.d.ts');
  assert.equal(manifest.exports['./kesvo_engine.wasm'], './kesvo_engine.wasm');
  assert.equal(manifest.exports['./lint'].types, './lint.d.ts');
  const types = readFileSync(join(installed.app, 'node_modules/kesvo-engine/kesvo.d.ts'), 'utf8');
  for (const name of ['class KesvoEngine', 'class Driver', 'class EngineError', 'type Output', 'type Input', 'interface DriveResult', 'interface Descriptor']) {
    assert.ok(types.includes(name), `kesvo.d.ts declares ${name}`);
  }
});

// TypeScript (a devDependency, pinned in package-lock.json: `npm ci` here,
// which scripts/wasm.sh --test runs) checks a user's program against the
// installed package's declarations, strictly.
test('the declarations type-check a TypeScript user of the package', () => {
  const tsc = join(packageDir, 'node_modules/typescript/bin/tsc');
  assert.ok(existsSync(tsc), `${tsc} is missing: run npm ci in bindings/node (scripts/wasm.sh --test does)`);
  copyFileSync(new URL('./types/use.ts', import.meta.url), join(installed.app, 'use.ts'));
  writeFileSync(join(installed.app, 'tsconfig.json'), JSON.stringify({
    compilerOptions: {
      strict: true, noEmit: true, module: 'nodenext', moduleResolution: 'nodenext', target: 'es2022', lib: ['es2022', 'dom'], types: [],
    },
    files: ['use.ts'],
  }));
  try {
    execFileSync(process.execPath, [tsc, '-p', installed.app], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (err) {
    assert.fail(`tsc found errors:\n${err.stdout}${err.stderr}`);
  }
  // And it does find a wrong use.
  writeFileSync(join(installed.app, 'use.ts'), "import { loadEngine } from 'kesvo-engine';\n" +
    "const engine = await loadEngine();\nengine.open({}).drive('now', { type: 'connected' });\nexport {};\n");
  assert.throws(() => execFileSync(process.execPath, [tsc, '-p', installed.app], { encoding: 'utf8', stdio: 'pipe' }),
    (err) => /use\.ts\(3,\d+\): error TS2345: Argument of type 'string' is not assignable to parameter of type 'number'/.test(err.stdout));
});
