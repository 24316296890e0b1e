// The linter module (kesvo_lint.wasm) on the lint table of the native tool,
// tests/tool/lint_cases.jsonl: each row edits a copy of a pack and lists
// what `kesvo lint` prints; the module must find the same, at the same
// places.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { EngineError } from '../kesvo.mjs';
import { loadLinter } from '../lint.mjs';

const root = new URL('../../../', import.meta.url);
const linter = await loadLinter();
const rows = readFileSync(new URL('tests/tool/lint_cases.jsonl', root), 'utf8').split('\n')
  .map((line, i) => ({ line, number: i + 1 }))
  .filter(({ line }) => line.trim() && !line.startsWith('//'));

test('the lint table is found', () => assert.ok(rows.length > 10));

for (const { line, number } of rows) {
  const c = JSON.parse(line);
  test(`lint_cases.jsonl:${number} ${c.rule}`, () => {
    let text = readFileSync(new URL(c.base ?? 'docs/examples/two-gang-pack.json', root), 'utf8');
    for (const [from, to] of c.edits ?? []) {
      assert.ok(text.includes(from), `the base has the text ${from}`);
      text = text.replace(from, () => to);
    }
    if (c.not_json !== undefined) {
      assert.throws(() => linter.lint(text), (err) => err instanceof EngineError && err.message === c.not_json);
      return;
    }
    const findings = linter.lint(text);
    if (c.format === 'json') {
      // The array as `--format json` prints it, one finding a line.
      const expected = JSON.parse(c.expect.join('\n'));
      assert.deepEqual(findings.map((f) => ({ ...f, file: 'pack.json' })), expected);
    } else {
      const printed = findings.map((f) => `pack.json:${f.line}:${f.column}: ${f.severity}: ${f.message} [${f.rule}]`);
      assert.deepEqual(printed, c.expect);
    }
  });
}

test('a pack that is not a string is refused before the module sees it', () => {
  assert.throws(() => linter.lint({}), TypeError);
  assert.throws(() => linter.lint('{"version":1}\0'), TypeError);
});
