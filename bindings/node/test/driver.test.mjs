// The host API over eval: call, the rule-pack helpers and Driver, with
// error replies thrown as EngineErrors; and the binding itself: no Node
// built-in is needed to load it (it runs in a browser), and nothing is
// written on standard error.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { compileEngine, Driver, EngineError, instantiateEngine, instantiateReactor, wasiImports } from '../kesvo.mjs';

const module = await compileEngine();
const json = (path) => JSON.parse(readFileSync(new URL(`../../../${path}`, import.meta.url), 'utf8'));

test('call answers values and throws EngineErrors with the engine\'s message and category', async () => {
  const engine = await instantiateEngine(module);
  assert.deepEqual(engine.call({ op: 'merge', mappings: [{ a: 1 }, { b: 2 }] }), { a: 1, b: 2 });
  assert.deepEqual(engine.call('{"op":"merge","mappings":[{"a":1}]}'), { a: 1 });
  const cases = [
    [{ op: 'frobnicate' }, 'unknown engine operation', null],
    ['{} x', 'trailing characters at line 1 column 4', null],
    [{ op: 'strategy_write', name: 'db_v1_params', value: 'x', config: {} },
      'unsupported: this dp\'s value conversion has no inverse', 'unsupported'],
  ];
  for (const [request, message, category] of cases) {
    assert.throws(() => engine.call(request), (error) => {
      assert.ok(error instanceof EngineError);
      assert.equal(error.message, message);
      assert.equal(error.category, category);
      return true;
    });
  }
});

test('a Driver opens, drives, views, snapshots and closes a live driver', async () => {
  const engine = await instantiateEngine(module);
  assert.equal(engine.installRules('home', json('examples/home-pack.json')), true);
  assert.equal(engine.installRules('home', json('examples/home-pack.json')), true);
  assert.throws(() => engine.installRules('home', { ...json('examples/home-pack.json'), constants: { x: 1 } }),
    /rule id already registered with different content/);
  const lamp = engine.open(json('examples/lamp.json'), { rulesId: 'home' });
  assert.ok(lamp instanceof Driver);
  assert.equal(lamp.handle, 1);
  assert.equal(lamp.drive(0, { type: 'connected' }).outputs[0].type, 'descriptor');
  lamp.drive(1, { type: 'message', channel: 'active', json: { 20: true, 22: 500 } });
  const step = lamp.drive(2, { type: 'command', prop: 'brightness', value: 750 });
  assert.deepEqual(step.outputs, [{ type: 'send_message', channel: 'set', json: { dps: { 22: 750 } } }]);
  const view = lamp.view();
  assert.deepEqual(Object.keys(view), ['linked', 'synced', 'timers', 'descriptor', 'dps']);
  assert.equal(view.linked, true);
  assert.equal(typeof lamp.snapshot(), 'object');
  assert.throws(() => lamp.drive('later', { type: 'connected' }),
    (error) => error instanceof EngineError && error.message === 'now must be a finite number supplied by the host');

  // Built from an inline pack, then taking over the first driver's state.
  const again = Driver.open(engine, json('examples/lamp.json'), { rules: json('examples/home-pack.json') });
  assert.equal(again.carry(lamp), true);
  assert.equal(again.close(), true);
  assert.equal(lamp.close(), true);
  assert.equal(lamp.close(), false);
  assert.equal(lamp.closed, true);
  assert.equal(lamp.handle, null);
  assert.throws(() => lamp.view(), /the driver is closed/);
  assert.throws(() => engine.call({ op: 'view', handle: 1 }), /handle: no open driver 1/);
  assert.equal(engine.removeRules('home'), true);
});

test('a report whose DPs produce no output is passed to warn once per DP', async () => {
  const engine = await instantiateEngine(module);
  engine.installRules('home', json('examples/home-pack.json'));
  const warned = [];
  const lamp = engine.open(json('examples/lamp.json'), { rulesId: 'home', warn: (text) => warned.push(text) });
  lamp.drive(0, { type: 'connected' });
  const report = { type: 'message', channel: 'active', json: { 20: true, 22: 500 } };
  lamp.drive(1, report);
  lamp.drive(2, report); // nothing new, but these DPs spoke before
  assert.deepEqual(warned, []);
  assert.deepEqual(lamp.drive(3, { type: 'message', channel: 'active', json: { 999: 1, switch_led: false, t: 4 } }).outputs, []);
  lamp.drive(4, { type: 'message', channel: 'active', json: { 999: 2 } });
  assert.equal(warned.length, 1);
  assert.match(warned[0], /^kesvo driver 1: the reported DPs 999, switch_led produced no output;/);
  lamp.close();
});

// A module that imports three WASI functions and does nothing else.
function wasiUser(names) {
  const bytes = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x60, 0x00, 0x00];
  const text = (s) => [s.length, ...new TextEncoder().encode(s)];
  const imports = [names.length];
  for (const name of names) imports.push(...text('wasi_snapshot_preview1'), ...text(name), 0x00, 0x00);
  return new WebAssembly.Module(Uint8Array.from([...bytes, 0x02, imports.length, ...imports]));
}

test('the WASI functions are the binding\'s own: writes are logged, exit throws, the rest answer ENOSYS', async () => {
  // The engine's module imports none of them today; whatever it imports comes from wasiImports.
  const imported = WebAssembly.Module.imports(module).map((i) => i.name).sort();
  assert.deepEqual(Object.keys(wasiImports(module, () => null).wasi_snapshot_preview1).sort(), imported);

  const memory = new WebAssembly.Memory({ initial: 1 });
  const logged = [];
  const user = wasiUser(['fd_write', 'proc_exit', 'path_open']);
  const { wasi_snapshot_preview1: wasi } = wasiImports(user, () => memory, (fd, line) => logged.push([fd, line]));
  assert.deepEqual(Object.keys(wasi), ['fd_write', 'proc_exit', 'path_open']);
  assert.equal(wasi.path_open(), 52);
  {
    const heap = new Uint8Array(memory.buffer);
    heap.set(new TextEncoder().encode('abort\nhalf'), 100);
    const view = new DataView(memory.buffer);
    view.setUint32(16, 100, true);
    view.setUint32(20, 10, true);
    assert.equal(wasi.fd_write(2, 16, 1, 32), 0);
    assert.equal(view.getUint32(32, true), 10);
    assert.deepEqual(logged, [[2, 'abort']]);
    assert.equal(wasi.fd_write(7, 16, 1, 32), 8);
  }
  assert.throws(() => wasi.proc_exit(3), { name: 'WasiExit', code: 3 });
  await WebAssembly.instantiate(user, wasiImports(user, () => memory));
  const instance = await instantiateReactor(module, { log: (fd, line) => logged.push([fd, line]) });
  assert.equal(typeof instance.exports.kesvo_engine_eval, 'function');
});

test('the binding loads without Node built-ins and writes nothing on standard error', () => {
  const source = readFileSync(new URL('../kesvo.mjs', import.meta.url), 'utf8');
  // Only a dynamic import of the file system, taken in Node alone.
  assert.deepEqual(source.match(/^import .*$/gm), null);
  assert.deepEqual(source.match(/import\(['"][^'"]+['"]\)/g), ["import('node:fs/promises')"]);
  const script = `
    const { loadEngine } = await import(${JSON.stringify(new URL('../kesvo.mjs', import.meta.url).href)});
    const engine = await loadEngine();
    console.log(engine.eval('{"op":"merge","mappings":[{"a":1},{"b":2}]}'));`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
  assert.equal(run.stderr, '');
  assert.equal(run.status, 0);
  assert.equal(run.stdout, '{"ok":true,"value":{"a":1,"b":2}}\n');
});
