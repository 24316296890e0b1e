// Every request/reply table of tests/cases through the WebAssembly module:
// the replies must be the ones the native library gives, byte for byte.
// Each file runs in a fresh instance, as each runs in a fresh process
// natively, so the registry and the driver table start empty.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { compileEngine, instantiateEngine } from '../kesvo.mjs';
import { caseFiles, readCases } from './case_table.mjs';

const module = await compileEngine();
const files = caseFiles();

test('the tables are found', () => {
  assert.ok(files.length > 0, 'no tests/cases/**/*.jsonl');
});

const shorten = (text) => (text.length > 2000 ? text.slice(0, 2000) + '...' : text);
const show = (request) => (typeof request === 'string' ? request : `hex ${Buffer.from(request).toString('hex')}`);

for (const file of files) {
  test(`cases/${file}`, async () => {
    const engine = await instantiateEngine(module);
    const failures = [];
    let count = 0;
    for (const c of readCases(file)) {
      if (c.error) {
        failures.push(`${file}:${c.line}: ${c.error}`);
        continue;
      }
      ++count;
      const actual = engine.eval(c.request);
      if (actual !== c.expected) {
        failures.push(
          `${file}:${c.line}: FAILED${c.note ? ': ' + c.note : ''}\n` +
            `  request:  ${shorten(show(c.request))}\n  expected: ${c.expected}\n  actual:   ${actual}`,
        );
      }
    }
    assert.ok(count > 0, `${file}: no cases`);
    assert.equal(failures.length, 0, `${failures.length} of ${count} cases failed\n${failures.join('\n')}`);
  });
}

// One long live-driver session ("open", then many "drive" steps: connect,
// messages, commands, timers, then "close") in one instance, checking every
// reply against the native library's, belongs here once the driver lands.
test('one long live-driver session', { todo: 'the live driver ("open"/"drive") is not built yet' });
