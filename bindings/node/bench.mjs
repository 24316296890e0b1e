// The WebAssembly module against the native library on the tiny "merge"
// request and on one driver step: time per call, and the ratio wasm /
// native.
//
//   scripts/wasm.sh --bench          builds both, then runs this
//   node bindings/node/bench.mjs [--native PATH] [--module PATH]
//
// Native: the Google Benchmark program eval_bench (bench/eval_bench.cpp,
// built with -DKESVO_BENCH=ON; default build-bench/bench/eval_bench), which
// calls kesvo_engine_eval and kesvo_engine_free of the static library in a
// loop. Wasm, in this process:
//   engine call      kesvo_engine_eval + kesvo_engine_free, the request
//                    already in the module's memory: what the ratio goal
//                    (at most 2x) is about;
//   host round trip  KesvoEngine.eval: encoding, copying in, the call,
//                    decoding the reply and giving both buffers back.
// Wasm batches run after a warm-up that lets the JavaScript engine's
// optimising compiler take over. Native and wasm take turns for a few
// rounds and each figure is the best batch of all rounds: on a shared
// machine other work only ever adds time, so the minimum is the figure
// least disturbed by it, and taking turns exposes both sides to the same
// spells of load.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { buildModuleUrl, compileEngine, instantiateEngine, instantiateReactor, KesvoEngine } from './kesvo.mjs';

const { values: opts } = parseArgs({
  options: {
    native: { type: 'string', default: new URL('../../build-bench/bench/eval_bench', import.meta.url).pathname },
    module: { type: 'string', default: buildModuleUrl.pathname },
  },
});

const kTinyMerge = '{"op":"merge","mappings":[{"a":1},{"b":2}]}';
const kCallsPerBatch = 50_000;
const kBatches = 5;
const kRounds = 3;

// Best time of one call of `fn` over a few batches, in nanoseconds.
function timePerCall(fn) {
  for (let i = 0; i < 2 * kCallsPerBatch; ++i) fn();
  let best = Infinity;
  for (let b = 0; b < kBatches; ++b) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < kCallsPerBatch; ++i) fn();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / kCallsPerBatch);
  }
  return best;
}

// Best repetition of the native benchmark `name`, in nanoseconds per call.
function nativePerCall(path, name) {
  const out = execFileSync(
    path,
    [`--benchmark_filter=^${name}$`, '--benchmark_format=json', `--benchmark_repetitions=${kBatches}`],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] },
  );
  const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === 'iteration');
  const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 };
  return Math.min(...runs.map((b) => b.real_time * scale[b.time_unit]));
}

const module = await compileEngine(opts.module);

// The engine call alone: one request block filled once.
const raw = (await instantiateReactor(module)).exports;
const request = new TextEncoder().encode(kTinyMerge + '\0');
const block = raw.kesvo_engine_alloc(request.length) >>> 0;
if (block === 0) throw new Error('kesvo_engine_alloc: out of memory');
new Uint8Array(raw.memory.buffer).set(request, block);
const engine = await instantiateEngine(module);

const haveNative = existsSync(opts.native);
let native = Infinity;
let engineCall = Infinity;
let roundTrip = Infinity;
for (let round = 0; round < kRounds; ++round) {
  if (haveNative) native = Math.min(native, nativePerCall(opts.native, 'BM_EvalTinyMerge'));
  engineCall = Math.min(engineCall, timePerCall(() => raw.kesvo_engine_free(raw.kesvo_engine_eval(block))));
  roundTrip = Math.min(roundTrip, timePerCall(() => engine.eval(kTinyMerge)));
}
raw.kesvo_engine_dealloc(block, request.length);
if (!haveNative) native = null;

const row = (name, ns) =>
  `  ${name.padEnd(34)} ${ns.toFixed(0).padStart(7)} ns` + (native ? `   ${(ns / native).toFixed(2)}x native` : '');
console.log(`tiny "merge" request ${kTinyMerge}, best time per call:`);
if (native) console.log(row('native  eval + free', native));
else console.log(`  native: ${opts.native} not found (build it with scripts/wasm.sh --bench)`);
console.log(row('wasm    eval + free (engine call)', engineCall));
console.log(row('wasm    host round trip', roundTrip));
if (native) console.log(`engine-call ratio ${(engineCall / native).toFixed(2)}x (goal: at most 2x)`);

// One driver step, as BM_EvalDriveStep of bench/eval_bench.cpp takes it
// (the driver-step ratio, goal at most 1.5x):
// "drive" on an open handle with a report that changes one DP of the
// fixture device, the two reports taken in turn, each request in its own
// block.
const fixture = (name) =>
  JSON.stringify(JSON.parse(readFileSync(new URL(`../../tests/fixtures/${name}`, import.meta.url), 'utf8')));
const stepEngine = (await instantiateReactor(module)).exports;
const host = new KesvoEngine(stepEngine);
host.eval(`{"op":"install_rules","rules_id":"step","rules":${fixture('driver_rules.json')}}`);
const opened = JSON.parse(host.eval(`{"op":"open","rules_id":"step","device":${fixture('driver_device.json')}}`));
if (!opened.ok) throw new Error(`open: ${opened.error}`);
const drive = (input) => `{"op":"drive","handle":${opened.value.handle},"now":1700000000,"input":${input}}`;
host.eval(drive('{"type":"connected"}'));
host.eval(drive('{"type":"message","channel":"active","json":{"20":true,"22":500,"21":"white","26":0,"101":"stop","102":40,"103":40}}'));
const stepBlocks = ['{"22":501}', '{"22":500}'].map((json) => {
  const bytes = new TextEncoder().encode(drive(`{"type":"message","channel":"passive","json":${json}}`) + '\0');
  const at = stepEngine.kesvo_engine_alloc(bytes.length) >>> 0;
  if (at === 0) throw new Error('kesvo_engine_alloc: out of memory');
  new Uint8Array(stepEngine.memory.buffer).set(bytes, at);
  return { at, size: bytes.length };
});
let stepNative = Infinity;
let stepWasm = Infinity;
let turn = 0;
for (let round = 0; round < kRounds; ++round) {
  if (haveNative) stepNative = Math.min(stepNative, nativePerCall(opts.native, 'BM_EvalDriveStep'));
  stepWasm = Math.min(
    stepWasm,
    timePerCall(() => stepEngine.kesvo_engine_free(stepEngine.kesvo_engine_eval(stepBlocks[turn++ & 1].at))),
  );
}
for (const b of stepBlocks) stepEngine.kesvo_engine_dealloc(b.at, b.size);
console.log('one driver step ("drive", a report changing one DP), best time per call:');
if (haveNative) console.log(`  native  eval + free                ${stepNative.toFixed(0).padStart(7)} ns`);
console.log(
  `  wasm    eval + free (engine call)  ${stepWasm.toFixed(0).padStart(7)} ns` +
    (haveNative ? `   ${(stepWasm / stepNative).toFixed(2)}x native` : ''),
);
if (haveNative) console.log(`driver-step ratio ${(stepWasm / stepNative).toFixed(2)}x (goal: at most 1.5x)`);
