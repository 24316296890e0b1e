// The Node host around the module: what it exports and imports, and how
// KesvoEngine hands buffers to it and takes them back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { compileEngine, instantiateEngine, KesvoEngine } from '../kesvo.mjs';

const module = await compileEngine();

test('the module exports its memory, _initialize and the four functions, and imports only WASI', () => {
  const exports = WebAssembly.Module.exports(module).map((e) => `${e.kind} ${e.name}`).sort();
  assert.deepEqual(exports, [
    'function _initialize', 'function kesvo_engine_alloc', 'function kesvo_engine_dealloc',
    'function kesvo_engine_eval', 'function kesvo_engine_free', 'memory memory',
  ]);
  for (const i of WebAssembly.Module.imports(module)) assert.equal(i.module, 'wasi_snapshot_preview1', i.name);
});

test('instances are separate engines', async () => {
  const a = await instantiateEngine(module);
  const b = await instantiateEngine(module);
  const pack = '{"version":1,"platforms":{},"entities":{},"unused":{"role":"unused","variants":[]},"templates":{},"functions":{},"quirks":{},"units":{},"host_units":{},"maps":{},"features":{},"constants":{},"cover_defaults":{},"cover_switches":{},"motion_property":{},"strategies":[]}';
  assert.equal(a.eval(`{"op":"install_rules","rules_id":"p","rules":${pack}}`), '{"ok":true,"value":true}');
  const lookup = '{"op":"on_update","rules_id":"p","plan":{"platform":"meter","key":"k","identity":{},"roles":{},"depends_on":[],"slot_kind":"delta","update_all":false,"config":{}},"slot":{},"changed":[],"status":{},"timestamps":{}}';
  assert.match(a.eval(lookup), /^\{"ok":true,/);
  assert.doesNotMatch(b.eval(lookup), /^\{"ok":true,/);
});

// The host side: what never reaches the engine is refused before a block
// is taken, and a null block is reported instead of written through.
test('the host refuses requests with a NUL byte and reports a null block', async () => {
  const engine = await instantiateEngine(module);
  assert.throws(() => engine.eval('{"op":"merge"}\u0000{"x":1}'), /NUL byte/);
  assert.throws(() => engine.eval(42), TypeError);
  assert.equal(engine.eval(new TextEncoder().encode('{"op":"merge","mappings":[]}')), '{"ok":true,"value":{}}');

  const calls = [];
  const fake = new KesvoEngine({
    memory: new WebAssembly.Memory({ initial: 1 }),
    kesvo_engine_alloc: (size) => (calls.push(['alloc', size]), 0),
    kesvo_engine_dealloc: (...args) => calls.push(['dealloc', ...args]),
    kesvo_engine_eval: (...args) => calls.push(['eval', ...args]),
    kesvo_engine_free: (...args) => calls.push(['free', ...args]),
  });
  assert.throws(() => fake.eval(Uint8Array.of(0x7b, 0x7d)), /out of memory/);
  assert.deepEqual(calls, [['alloc', 3]]);
});

test('every block and reply goes back with the right size and pointer', async () => {
  // A stand-in module: blocks above 2 GiB read as negative numbers from
  // WebAssembly and must be taken unsigned.
  const memory = new WebAssembly.Memory({ initial: 1 });
  const heap = new Uint8Array(memory.buffer);
  const calls = [];
  const high = 0x8000_0100 | 0; // as a wasm i32 result reaches JavaScript
  const fake = new KesvoEngine({
    memory,
    kesvo_engine_alloc: (size) => (calls.push(['alloc', size]), high),
    kesvo_engine_dealloc: (p, len) => calls.push(['dealloc', p >>> 0, len]),
    kesvo_engine_eval: (p) => {
      calls.push(['eval', p >>> 0]);
      heap.set(new TextEncoder().encode('{"ok":true,"value":"ü"}\0'), 64);
      return 64;
    },
    kesvo_engine_free: (p) => calls.push(['free', p >>> 0]),
  });
  // The block lies past this small memory: writing it must fail loudly and
  // still give the block back.
  assert.throws(() => fake.eval(Uint8Array.of(0x7b, 0x7d)), /outside the memory/);
  assert.deepEqual(calls, [['alloc', 3], ['dealloc', 0x8000_0100, 3]]);

  calls.length = 0;
  const low = new KesvoEngine({
    memory,
    kesvo_engine_alloc: (size) => (calls.push(['alloc', size]), 16),
    kesvo_engine_dealloc: (p, len) => calls.push(['dealloc', p >>> 0, len]),
    kesvo_engine_eval: (p) => {
      calls.push(['eval', p >>> 0, new TextDecoder().decode(heap.subarray(p, heap.indexOf(0, p)))]);
      heap.set(new TextEncoder().encode('{"ok":true,"value":"ü"}\0'), 64);
      return 64;
    },
    kesvo_engine_free: (p) => calls.push(['free', p >>> 0]),
  });
  // A string gets a block for its longest UTF-8 form (3 bytes per UTF-16
  // unit, and the NUL); given bytes get exactly their size.
  assert.equal(low.eval('{"a":"é"}'), '{"ok":true,"value":"ü"}');
  assert.deepEqual(calls, [['alloc', 28], ['eval', 16, '{"a":"é"}'], ['free', 64], ['dealloc', 16, 28]]);
  calls.length = 0;
  assert.equal(low.eval(new TextEncoder().encode('{"a":"é"}')), '{"ok":true,"value":"ü"}');
  assert.deepEqual(calls, [['alloc', 11], ['eval', 16, '{"a":"é"}'], ['free', 64], ['dealloc', 16, 11]]);
});

test('an instance that trapped refuses further calls', () => {
  const memory = new WebAssembly.Memory({ initial: 1 });
  let evals = 0;
  const engine = new KesvoEngine({
    memory,
    kesvo_engine_alloc: () => 16,
    kesvo_engine_dealloc: () => {},
    kesvo_engine_eval: () => {
      ++evals;
      throw new WebAssembly.RuntimeError('unreachable');
    },
    kesvo_engine_free: () => {},
  });
  assert.throws(() => engine.eval('{}'), WebAssembly.RuntimeError);
  assert.throws(() => engine.eval('{}'), /trapped earlier/);
  assert.equal(evals, 1);
});
