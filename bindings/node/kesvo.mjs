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
import { Buffer } from 'node:buffer';
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

export const defaultModuleUrl = new URL('../../build-wasm/kesvo_engine.wasm', import.meta.url);

// Largest block kesvo_engine_alloc can give: its size is a signed 32-bit
// integer.
const kMaxBlock = 0x7fffffff;

export class KesvoEngine {
  #memory;
  #alloc;
  #dealloc;
  #eval;
  #free;
  #view = Buffer.alloc(0);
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
    let size;
    if (typeof request === 'string') {
      if (request.includes('\0')) throw new TypeError('request contains a NUL byte');
      // Encoded straight into the block: UTF-8 takes at most three bytes
      // per UTF-16 code unit (counted exactly only for huge texts).
      size = request.length * 3 + 1;
      if (size > kMaxBlock) size = Buffer.byteLength(request, 'utf8') + 1;
    } else if (request instanceof Uint8Array) {
      if (request.indexOf(0) !== -1) throw new TypeError('request contains a NUL byte');
      size = request.length + 1;
    } else {
      throw new TypeError('request must be a string or a Uint8Array');
    }
    if (size > kMaxBlock) throw new RangeError('request too large');
    try {
      // Pointers come back as signed 32-bit numbers: read them unsigned.
      const block = this.#alloc(size) >>> 0;
      if (block === 0) throw new RangeError('kesvo_engine_alloc: out of memory');
      try {
        let heap = this.#heap();
        if (block + size > heap.length) throw new RangeError('kesvo_engine_alloc: block outside the memory');
        let length = request.length;
        if (typeof request === 'string') length = heap.write(request, block, size - 1, 'utf8');
        else heap.set(request, block);
        heap[block + length] = 0;
        const reply = this.#eval(block) >>> 0;
        try {
          heap = this.#heap();
          return heap.toString('utf8', reply, heap.indexOf(0, reply));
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

  // A view of the whole linear memory (a Buffer: its searching, encoding
  // and decoding are the fastest Node has for short texts). Growing the
  // memory (any call into the module may) detaches the buffer under the
  // previous view, which then reads as empty.
  #heap() {
    if (this.#view.byteLength === 0) this.#view = Buffer.from(this.#memory.buffer);
    return this.#view;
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

// A fresh, initialised instance of a compiled module, for hosts that call
// the exports themselves.
export async function instantiateReactor(module) {
  // The engine reads no files, clock or arguments; WASI only supplies the
  // reactor start-up and whatever the C library imports.
  const wasi = new WASI({ version: 'preview1', args: [], env: {}, returnOnExit: true });
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
  wasi.initialize(instance);
  return instance;
}

// A fresh engine from a compiled module: empty registry, no drivers.
export async function instantiateEngine(module) {
  return new KesvoEngine((await instantiateReactor(module)).exports);
}

export async function loadEngine(source = defaultModuleUrl) {
  return instantiateEngine(await compileEngine(source));
}
