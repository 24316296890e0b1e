// Memory of one module instance stays bounded over many calls: every
// request block and every reply is given back, and the engine keeps nothing
// of a call but what the registry holds. Linear memory never shrinks, so a
// leak shows as growth; after the first rounds have warmed the allocator
// up, the memory must not grow any more.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { compileEngine, instantiateEngine } from '../kesvo.mjs';

const module = await compileEngine();

const kMinimalRules = {
  version: 1, platforms: {}, entities: {}, unused: { role: 'unused', variants: [] }, templates: {}, functions: {},
  quirks: {}, units: {}, host_units: {}, maps: {}, features: {}, constants: {}, cover_defaults: {},
  cover_switches: {}, motion_property: {}, strategies: [],
};

// Cheap requests along the main paths and the error paths: plain
// operations, replies of some size, bad JSON, unknown operations, a
// rule-pack installation replacing the same entry each time and a
// rule-bound operation naming it.
const kRequests = [
  '{"op":"merge","mappings":[{"a":1},{"b":2}]}',
  `{"op":"merge","mappings":[{"text":"${'é'.repeat(2000)}","list":[${Array.from({ length: 200 }, (_, i) => i / 4).join(',')}]}]}`,
  '{"op":"merge","mappings":[{"a":1}',
  '{"op":"no_such_op"}',
  Uint8Array.of(0x7b, 0xff, 0x7d), // not UTF-8
  `{"op":"install_rules","rules_id":"m","rules":${JSON.stringify(kMinimalRules)}}`,
  '{"op":"on_update","rules_id":"m","plan":{"platform":"meter","key":"k","identity":{},"roles":{},"depends_on":["energy"],"slot_kind":"delta","update_all":false,"config":{}},"slot":{"total":1.5,"last_ts":null},"changed":["energy"],"status":{"energy":2},"timestamps":{"energy":1}}',
  '{"op":"drive","handle":7}',
];

test('memory stops growing over 100,000 calls in one instance', async () => {
  const engine = await instantiateEngine(module);
  const kRounds = 10;
  const kCallsPerRound = 10_000;
  const sizes = [];
  for (let round = 0; round < kRounds; ++round) {
    for (let i = 0; i < kCallsPerRound; ++i) {
      const reply = engine.eval(kRequests[i % kRequests.length]);
      if (!reply.startsWith('{"ok":')) assert.fail(`not an envelope: ${reply.slice(0, 200)}`);
    }
    sizes.push(engine.memoryBytes);
  }
  // The first two rounds may still grow the heap; none after them.
  const settled = sizes.slice(2);
  assert.deepEqual(settled, settled.map(() => sizes[1]), `memory per round: ${sizes.join(', ')}`);
});

test('one reply per kind of request, as the native library gives it', async () => {
  const engine = await instantiateEngine(module);
  const replies = kRequests.map((r) => engine.eval(r));
  assert.equal(replies[0], '{"ok":true,"value":{"a":1,"b":2}}');
  assert.equal(replies[2], '{"ok":false,"error":"EOF while parsing a list at line 1 column 33"}');
  assert.equal(replies[3], '{"ok":false,"error":"unknown engine operation"}');
  assert.equal(replies[4], '{"ok":false,"error":"invalid UTF-8"}');
  assert.equal(replies[5], '{"ok":true,"value":true}');
  assert.ok(replies[6].startsWith('{"ok":true,'), replies[6]);
  assert.ok(replies[1].includes('é'.repeat(2000)));
});
