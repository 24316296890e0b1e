// Node host for the engine's WebAssembly module (build-wasm/kesvo_engine.wasm,
// made by scripts/wasm.sh).
//
//   import { loadEngine } from './kesvo.mjs';
//   const engine = await loadEngine();
//   engine.eval('{"op":"merge","mappings":[{"a":1},{"b":2}]}');
//   // -> '{"ok":true,"value":{"a":1,"b":2}}'
//
// The module is a WASI reactor exporting its memory, `_initialize` and the
// engine's four C functions. A request is copied into a block from
// kesvo_engine_alloc (text and terminating NUL), run by kesvo_engine_eval and
// given back with kesvo_engine_dealloc; the reply is read up to its NUL and
// given back with kesvo_engine_free. Each instance is one engine with its own
// rule-pack registry and driver table; compile the module once and
// instantiate it as often as needed (`compileEngine`, `instantiateEngine`).
// An instance is single-threaded: use it from one thread (worker) only.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

export const defaultModuleUrl = new URL('../../build-wasm/kesvo_engine.wasm', import.meta.url);

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

// Largest request the engine accepts: kesvo_engine_alloc takes a signed
// 32-bit size, which must also hold the terminating NUL.
const kMaxRequestBytes = 0x7fffffff - 1;

export class KesvoEngine {
  #memory;
  #alloc;
  #dealloc;
  #eval;
  #free;
  #trapped = null;

  // `exports`: the instance's exports (initialised already).
  constructor(exports) {
    for (const name of ['kesvo_engine_alloc', 'kesvo_engine_dealloc', 'kesvo_engine_eval', 'kesvo_engine_free']) {
      if (typeof exports[name] !== 'function') throw new TypeError(`module does not export ${name}`);
    }
    if (!(exports.memory instanceof WebAssembly.Memory)) throw new TypeError('module does not export its memory');
    this.#memory = exports.memory;
    this.#alloc = exports.kesvo_engine_alloc;
    this.#dealloc = exports.kesvo_engine_dealloc;
    this.#eval = exports.kesvo_engine_eval;
    this.#free = exports.kesvo_engine_free;
  }

  // Runs one request (a string, or the request's UTF-8 bytes) and returns
  // the reply text. Throws only for what never reaches the engine: a request
  // holding a NUL byte (the engine would see only the text before it), one
  // too large, memory the module cannot grow, or an instance that trapped.
  eval(request) {
    if (this.#trapped) throw new Error('the engine instance trapped earlier and is unusable', { cause: this.#trapped });
    const bytes = typeof request === 'string' ? encoder.encode(request) : request;
    if (!(bytes instanceof Uint8Array)) throw new TypeError('request must be a string or a Uint8Array');
    if (bytes.length > kMaxRequestBytes) throw new RangeError('request too large');
    if (bytes.indexOf(0) !== -1) throw new TypeError('request contains a NUL byte');
    const size = bytes.length + 1;
    try {
      // Pointers come back as signed 32-bit numbers: read them unsigned.
      const block = this.#alloc(size) >>> 0;
      if (block === 0) throw new RangeError('kesvo_engine_alloc: out of memory');
      try {
        // Take the view after each call into the module: growing the memory
        // detaches the previous buffer.
        const heap = new Uint8Array(this.#memory.buffer);
        heap.set(bytes, block);
        heap[block + bytes.length] = 0;
        const reply = this.#eval(block) >>> 0;
        try {
          const out = new Uint8Array(this.#memory.buffer);
          return decoder.decode(out.subarray(reply, out.indexOf(0, reply)));
        } finally {
          this.#free(reply);
        }
      } finally {
        this.#dealloc(block, size);
      }
    } catch (err) {
      // A trap leaves the module's heap in an unknown state.
      if (err instanceof WebAssembly.RuntimeError) this.#trapped = err;
      throw err;
    }
  }

  // Bytes of linear memory the instance holds now (it only ever grows).
  get memoryBytes() {
    return this.#memory.buffer.byteLength;
  }
}

// Compiles the module at `source` (a path, file URL, or the module's bytes).
export async function compileEngine(source = defaultModuleUrl) {
  const bytes = source instanceof Uint8Array ? source : await readFile(source);
  return WebAssembly.compile(bytes);
}

// A fresh engine from a compiled module: empty registry, no drivers.
export async function instantiateEngine(module) {
  // The engine reads no files, clock or arguments; WASI only supplies the
  // reactor start-up and whatever the C library imports.
  const wasi = new WASI({ version: 'preview1', args: [], env: {}, returnOnExit: true });
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  wasi.initialize(instance);
  return new KesvoEngine(instance.exports);
}

export async function loadEngine(source = defaultModuleUrl) {
  return instantiateEngine(await compileEngine(source));
}
