// Host for the engine's WebAssembly module (build-wasm/kesvo_engine.wasm,
// made by scripts/wasm.sh; shipped beside this file in the npm package
// kesvo-engine), in Node or in a browser, from the same code.
//
//   import { loadEngine } from './kesvo.mjs';
//   const engine = await loadEngine();
//   engine.eval('{"op":"merge","mappings":[{"a":1},{"b":2}]}');
//   // -> '{"ok":true,"value":{"a":1,"b":2}}'
//   engine.call({ op: 'merge', mappings: [{ a: 1 }, { b: 2 }] });  // -> { a: 1, b: 2 }
//
//   engine.installRules('home', pack);
//   const lamp = engine.open(device, { rulesId: 'home' });
//   lamp.drive(0, { type: 'connected' });  // -> { linked, synced, timers, outputs }
//   lamp.close();
//
// The module is a WASI reactor exporting its memory, `_initialize` and the
// engine's four C functions. It reads no files, clock or arguments: the few
// WASI functions its C library imports are provided here (wasiImports), so
// neither Node's experimental WASI nor any other runtime is needed. A
// request is copied into a block from kesvo_engine_alloc (text and
// terminating NUL), run by kesvo_engine_eval and given back with
// kesvo_engine_dealloc; the reply is read up to its NUL and given back with
// kesvo_engine_free. Each instance is one engine with its own rule-pack
// registry and driver table; compile the module once and instantiate it as
// often as needed (`compileEngine`, `instantiateEngine`). An instance is
// single-threaded: use it from one thread (worker) only.

// Where the module is looked for when no source is given: beside this file
// (as the npm package ships it), then in the build folder of a checkout
// (scripts/wasm.sh writes it there).
export const packagedModuleUrl = new URL('./kesvo_engine.wasm', import.meta.url);
export const buildModuleUrl = new URL('../../build-wasm/kesvo_engine.wasm', import.meta.url);
export const defaultModuleUrl = packagedModuleUrl;

// Largest block kesvo_engine_alloc can give: its size is a signed 32-bit
// integer.
const kMaxBlock = 0x7fffffff;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The UTF-8 length of a string, without encoding it.
function utf8Length(text) {
  let length = 0;
  for (let i = 0; i < text.length; ++i) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) length += 1;
    else if (unit < 0x800) length += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length &&
             (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      length += 4;
      ++i;
    } else length += 3;
  }
  return length;
}

// The error of a reply {"ok":false,"error":message}: `message` is the
// engine's text; `category` is "override" or "unsupported" when the message
// starts with that prefix, else null.
export class EngineError extends Error {
  constructor(message) {
    super(message);
    this.name = 'EngineError';
    const prefix = /^(override|unsupported): /.exec(message);
    this.category = prefix ? prefix[1] : null;
  }
}

// What the module's C library asks of WASI (preview 1), for a program with no
// files, arguments or environment. Writes to standard output and error (an
// abort message, say) go to `log(fd, text)`; proc_exit throws a WasiExit.
// Any other function the module imports answers ENOSYS.
export class WasiExit extends Error {
  constructor(code) {
    super(`the module exited with status ${code}`);
    this.name = 'WasiExit';
    this.code = code;
  }
}

const kErrnoBadf = 8;
const kErrnoInval = 28;
const kErrnoNosys = 52;
const kErrnoSpipe = 70;

export function wasiImports(module, getMemory, log = (fd, text) => (fd === 2 ? console.error : console.log)(text)) {
  const view = () => new DataView(getMemory().buffer);
  const bytes = () => new Uint8Array(getMemory().buffer);
  const pending = { 1: '', 2: '' };
  const stdio = (fd) => fd === 0 || fd === 1 || fd === 2;
  const known = {
    args_get: () => 0,
    args_sizes_get: (count, size) => (view().setUint32(count, 0, true), view().setUint32(size, 0, true), 0),
    environ_get: () => 0,
    environ_sizes_get: (count, size) => (view().setUint32(count, 0, true), view().setUint32(size, 0, true), 0),
    clock_res_get: (id, resolution) => (view().setBigUint64(resolution, 1000n, true), 0),
    clock_time_get: (id, precision, time) => {
      const ms = id === 0 ? Date.now() : globalThis.performance.now();
      view().setBigUint64(time, BigInt(Math.round(ms * 1e6)), true);
      return 0;
    },
    random_get: (buffer, length) => {
      const target = bytes().subarray(buffer, buffer + length);
      // getRandomValues fills at most 64 KiB at once.
      for (let at = 0; at < length; at += 65536) globalThis.crypto.getRandomValues(target.subarray(at, at + 65536));
      return 0;
    },
    sched_yield: () => 0,
    proc_exit: (code) => {
      throw new WasiExit(code);
    },
    fd_write: (fd, iovs, count, written) => {
      if (fd !== 1 && fd !== 2) return kErrnoBadf;
      const memory = view();
      let total = 0;
      for (let i = 0; i < count; ++i) {
        const base = memory.getUint32(iovs + i * 8, true);
        const length = memory.getUint32(iovs + i * 8 + 4, true);
        pending[fd] += decoder.decode(bytes().subarray(base, base + length));
        total += length;
      }
      // Whole lines are logged; the rest waits for its end.
      const end = pending[fd].lastIndexOf('\n');
      if (end >= 0) {
        for (const line of pending[fd].slice(0, end).split('\n')) log(fd, line);
        pending[fd] = pending[fd].slice(end + 1);
      }
      memory.setUint32(written, total, true);
      return 0;
    },
    fd_read: (fd) => (stdio(fd) ? kErrnoInval : kErrnoBadf),
    fd_close: (fd) => (stdio(fd) ? 0 : kErrnoBadf),
    fd_seek: (fd) => (stdio(fd) ? kErrnoSpipe : kErrnoBadf),
    fd_fdstat_get: (fd, stat) => {
      if (!stdio(fd)) return kErrnoBadf;
      const memory = view();
      memory.setUint8(stat, 2); // a character device
      memory.setUint16(stat + 2, 0, true); // no flags
      memory.setBigUint64(stat + 8, 0xffffffffffffffffn, true);
      memory.setBigUint64(stat + 16, 0xffffffffffffffffn, true);
      return 0;
    },
    fd_prestat_get: () => kErrnoBadf, // no folders opened for the module
    fd_prestat_dir_name: () => kErrnoBadf,
  };
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (from !== 'wasi_snapshot_preview1' || kind !== 'function') continue;
    imports[name] = known[name] ?? (() => kErrnoNosys);
  }
  return { wasi_snapshot_preview1: imports };
}

export class KesvoEngine {
  #memory;
  #alloc;
  #dealloc;
  #eval;
  #free;
  #view = new Uint8Array(0);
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
      if (size > kMaxBlock) size = utf8Length(request) + 1;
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
        if (typeof request === 'string') length = encoder.encodeInto(request, heap.subarray(block, block + size - 1)).written;
        else heap.set(request, block);
        heap[block + length] = 0;
        const reply = this.#eval(block) >>> 0;
        try {
          heap = this.#heap();
          return decoder.decode(heap.subarray(reply, heap.indexOf(0, reply)));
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

  // A view of the whole linear memory. Growing the memory (any call into
  // the module may) detaches the buffer under the previous view, which then
  // reads as empty.
  #heap() {
    if (this.#view.byteLength === 0) this.#view = new Uint8Array(this.#memory.buffer);
    return this.#view;
  }

  // Runs one request, a value (an object) or a JSON text, and returns the
  // reply's value; an error reply throws an EngineError. Numbers go through
  // JSON.parse: integers beyond 2**53 lose digits, and 1.0 reads as 1 (eval
  // returns the reply text as it is).
  call(request) {
    const reply = JSON.parse(this.eval(typeof request === 'string' || request instanceof Uint8Array
      ? request : JSON.stringify(request)));
    if (reply.ok === true) return reply.value;
    throw new EngineError(typeof reply.error === 'string' ? reply.error : `malformed reply: ${JSON.stringify(reply)}`);
  }

  // Validates the rule pack `rules` and installs it under `rulesId`: true.
  // The same pack again under the same id changes nothing; another pack
  // under a taken id is refused (remove it first).
  installRules(rulesId, rules) {
    return this.call({ op: 'install_rules', rules_id: rulesId, rules });
  }

  // Removes the pack installed under `rulesId`: true when there was one.
  removeRules(rulesId) {
    return this.call({ op: 'remove_rules', rules_id: rulesId });
  }

  // Opens a live driver for `device` (see Driver.open).
  open(device, options) {
    return Driver.open(this, device, options);
  }

  // Bytes of linear memory the instance holds now (it only ever grows).
  get memoryBytes() {
    return this.#memory.buffer.byteLength;
  }
}

// Compiles the module at `source`: its bytes (a Uint8Array or an
// ArrayBuffer), or where it is (a path or a URL: read from the file system
// in Node, fetched in a browser).
// Without a source: the packaged module, else the one of the build folder.
export async function compileEngine(source) {
  return compileModule(source, packagedModuleUrl, buildModuleUrl);
}

// Compiles the module at `source` (bytes, a path or a URL); without one,
// the module at `packaged`, else the one at `built` (a checkout's build
// folder). For the engine and for the other modules shipped beside it.
export async function compileModule(source, packaged, built) {
  if (source === undefined) {
    try {
      return await compileModule(packaged);
    } catch (err) {
      try {
        return await compileModule(built);
      } catch {
        throw err;
      }
    }
  }
  if (source instanceof Uint8Array || source instanceof ArrayBuffer) return WebAssembly.compile(source);
  const url = source instanceof URL ? source : null;
  if (globalThis.process?.versions?.node && (url === null || url.protocol === 'file:')) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(source));
  }
  const response = await fetch(source);
  if (!response.ok) throw new Error(`cannot fetch ${source}: ${response.status} ${response.statusText}`);
  return WebAssembly.compile(await response.arrayBuffer());
}

// A fresh, initialised instance of a compiled module, for hosts that call
// the exports themselves. `log(fd, line)` receives what the module writes
// to standard output (1) or error (2); by default the console.
export async function instantiateReactor(module, { log } = {}) {
  let memory = null;
  const imports = wasiImports(module, () => memory, log);
  const instance = await WebAssembly.instantiate(module, imports);
  memory = instance.exports.memory;
  if (typeof instance.exports._initialize === 'function') instance.exports._initialize();
  return instance;
}

// A fresh engine from a compiled module: empty registry, no drivers.
export async function instantiateEngine(module, options) {
  return new KesvoEngine((await instantiateReactor(module, options)).exports);
}

export async function loadEngine(source) {
  return instantiateEngine(await compileEngine(source));
}

// A live driver: the engine keeps the device's state under a handle, the
// host steps it. Close it when the device goes (close() is safe to repeat).
//
//   const driver = engine.open(device, { rulesId: 'home', options: { dpmap } });
//   try { driver.drive(1, { type: 'connected' }); } finally { driver.close(); }
//
// Errors are EngineErrors; a closed driver throws a plain Error.
//
// A report whose DPs the driver makes nothing of fails no request: keyed by
// DP id to a driver opened without a dpmap, keyed by code where ids are
// expected, or naming DPs the device does not have. Each DP of a report that
// produced no output, and none before, is passed once to `warn` (by default
// console.warn; null for none).
export class Driver {
  #engine;
  #handle;
  #warn;
  #heard = new Set();
  #warned = new Set();

  // Takes over a handle answered by "open": closing this object closes it.
  constructor(engine, handle, { warn = console.warn } = {}) {
    this.#engine = engine;
    this.#handle = handle;
    this.#warn = warn;
  }

  // Builds a live driver for `device` from the rule pack `rules` or the one
  // installed under `rulesId`, with the driver options `options` (absent for
  // the defaults); `warn` as for the constructor.
  static open(engine, device, { rulesId, rules, options, warn } = {}) {
    const request = { op: 'open' };
    if (rules !== undefined) request.rules = rules;
    else request.rules_id = rulesId;
    request.device = device;
    if (options !== undefined) request.options = options;
    return new Driver(engine, engine.call(request).handle, warn === undefined ? {} : { warn });
  }

  #checkReport(input, outputs) {
    const report = input?.type === 'message' ? input.json : null;
    if (!this.#warn || report === null || typeof report !== 'object' || Array.isArray(report)) return;
    const dps = Object.keys(report).filter((key) => key !== 't');
    const said = (outputs ?? []).some((o) => o.prop !== 'available' && ['value', 'absent', 'event'].includes(o.type));
    if (said) {
      for (const key of dps) this.#heard.add(key);
      return;
    }
    const silent = dps.filter((key) => !this.#heard.has(key) && !this.#warned.has(key));
    if (silent.length === 0) return;
    for (const key of silent) this.#warned.add(key);
    this.#warn(`kesvo driver ${this.#handle}: the reported DPs ${silent.join(', ')} produced no output; check the ` +
      'driver\'s dpmap, how reports are keyed and the DPs of the device (view()\'s dps against the descriptor)');
  }

  // The engine's handle of the driver; null once closed.
  get handle() {
    return this.#handle;
  }

  get closed() {
    return this.#handle === null;
  }

  #live(op, members = {}) {
    if (this.#handle === null) throw new Error('the driver is closed');
    return this.#engine.call({ op, handle: this.#handle, ...members });
  }

  // Steps the driver with one input at the host's time `now`:
  // { linked, synced, timers, outputs }.
  drive(now, input) {
    const step = this.#live('drive', { now, input });
    this.#checkReport(input, step?.outputs);
    return step;
  }

  // { linked, synced, timers, descriptor, dps }: the driver's picture.
  view() {
    return this.#live('view');
  }

  // The driver's state in the carried form.
  snapshot() {
    return this.#live('snapshot');
  }

  // Takes over the state of the live driver `old` (a Driver).
  carry(old) {
    if (old.closed) throw new Error('the driver to carry from is closed');
    return this.#live('carry_handle', { old: old.handle });
  }

  // Closes the driver: true when this call removed it from the engine,
  // false when it was closed already.
  close() {
    if (this.#handle === null) return false;
    const handle = this.#handle;
    this.#handle = null;
    return this.#engine.call({ op: 'close', handle });
  }
}
