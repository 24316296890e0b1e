// Every request/reply table of tests/cases through the WebAssembly module:
// the replies must be the ones the native library gives, byte for byte.
// Each file runs in a fresh instance, as each runs in a fresh process
// natively, so the registry and the driver table start empty.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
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

// One long live-driver session in one instance: the fixture device
// (tests/fixtures/driver_device.json, rules tests/fixtures/driver_rules.json)
// opened live and created carried, then stepped with the same few hundred
// inputs (connection changes, reports on every channel, commands, the
// timers it arms firing): every "drive" must answer the outputs of the
// matching "handle", and the live driver's snapshot must be the carried
// state. The tables above compare single steps with the native library.
test('one long live-driver session', async () => {
  const engine = await instantiateEngine(module);
  const fixture = (name) =>
    JSON.stringify(JSON.parse(readFileSync(new URL(`../../../tests/fixtures/${name}`, import.meta.url), 'utf8')));
  const device = fixture('driver_device.json');
  assert.equal(
    engine.eval(`{"op":"install_rules","rules_id":"long","rules":${fixture('driver_rules.json')}}`),
    '{"ok":true,"value":true}',
  );
  const options = '{"device_settings":true}';
  const opened = JSON.parse(engine.eval(`{"op":"open","rules_id":"long","device":${device},"options":${options}}`));
  assert.ok(opened.ok, opened.error);
  const handle = opened.value.handle;
  // The carried state travels as text: parsing it would turn 5.0 into 5.
  const created = engine.eval(`{"op":"create","rules_id":"long","device":${device},"options":${options}}`);
  const createdPrefix = '{"ok":true,"value":{"driver":';
  assert.ok(created.startsWith(createdPrefix), created);
  let carried = created.slice(createdPrefix.length, -2);

  // A small deterministic generator of inputs.
  let seed = 12345;
  const next = (n) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 16) % n;
  };
  const pick = (items) => items[next(items.length)];
  const report = () => {
    const dps = {};
    if (next(2)) dps['20'] = next(2) === 1;
    if (next(2)) dps['22'] = 10 + next(991);
    if (next(4) === 0) dps['21'] = pick(['white', 'colour', 'scene', 'disco']);
    if (next(4) === 0) dps['26'] = next(100);
    if (next(3) === 0) dps['101'] = pick(['open', 'stop', 'close']);
    if (next(3) === 0) dps['102'] = next(101);
    if (next(2)) dps['103'] = next(101);
    if (next(5) === 0) dps.t = next(3) ? 1000 + next(50) : 1.5;
    return { type: 'message', channel: pick(['active', 'passive', 'state']), json: dps };
  };
  const command = () =>
    pick([
      () => ({ type: 'command', prop: 'power', value: pick([true, false, 'on', 2]) }),
      () => ({ type: 'command', prop: 'brightness', value: pick([10, 500, 1000, 5, 250.5]) }),
      () => ({ type: 'command', prop: 'mode', value: pick(['white', 'scene', 'disco']) }),
      () => ({ type: 'command', prop: 'timer', value: 60 }),
      () => ({ type: 'command', prop: 'curtain_set_position', value: next(101) }),
      () => ({ type: 'command', prop: 'curtain_control', value: pick(['open', 'stop', 'close']) }),
      () => ({ type: 'command', prop: 'curtain_cover_settle', value: pick([0, 2, 7.5]) }),
      () => ({ type: 'command', prop: 'curtain_cover_invert_position', value: pick([true, false]) }),
      () => ({ type: 'command', prop: 'nothing', value: 1 }),
    ])();

  const live = (input, now) =>
    engine.eval(`{"op":"drive","handle":${handle},"now":${now},"input":${JSON.stringify(input)}}`);
  const outputsOf = (reply) => reply.slice(reply.lastIndexOf(',"outputs":'));
  let armed = [];
  for (let step = 0; step < 400; ++step) {
    const roll = next(20);
    let input;
    if (roll === 0) input = { type: 'disconnected' };
    else if (roll === 1) input = { type: 'connected' };
    else if (roll === 2) input = { type: 'describe', seed: [report()] };
    else if (roll < 6 && armed.length > 0) input = { type: 'timer', name: pick(armed) };
    else if (roll < 10) input = command();
    else input = report();
    const now = 1000 + step;
    const driven = live(input, now);
    const handled = engine.eval(
      `{"op":"handle","rules_id":"long","driver":${carried},"now":${now},"input":${JSON.stringify(input)}}`,
    );
    assert.ok(driven.startsWith('{"ok":true'), `step ${step}: ${driven}`);
    assert.ok(handled.startsWith(createdPrefix), `step ${step}: ${handled.slice(0, 300)}`);
    assert.equal(outputsOf(driven), outputsOf(handled), `step ${step}: ${JSON.stringify(input)}`);
    carried = handled.slice(createdPrefix.length, handled.lastIndexOf(',"outputs":'));
    armed = JSON.parse(driven).value.timers;
  }
  assert.equal(engine.eval(`{"op":"snapshot","handle":${handle}}`), `{"ok":true,"value":${carried}}`);
  assert.equal(engine.eval(`{"op":"close","handle":${handle}}`), '{"ok":true,"value":true}');
  assert.equal(
    engine.eval(`{"op":"view","handle":${handle}}`),
    `{"ok":false,"error":"handle: no open driver ${handle}"}`,
  );
});
