// The rule-pack linter of `kesvo lint` in Node or a browser: the module
// kesvo_lint.wasm (made by scripts/wasm.sh into build-wasm/; shipped beside
// this file in the npm package kesvo-engine, as kesvo-engine/lint).
//
//   import { loadLinter } from 'kesvo-engine/lint';
//   const linter = await loadLinter();
//   linter.lint(packText);
//   // -> [{file, line, column, pointer, severity, rule, message}, ...]
//
// Findings come sorted by place: line and column (which counts bytes of the
// line's UTF-8 from 1), and the RFC 6901 pointer of the value at fault. A
// text that is not JSON throws an EngineError with the reader's message.
import { compileModule, EngineError, instantiateReactor } from './kesvo.mjs';

export const packagedLintModuleUrl = new URL('./kesvo_lint.wasm', import.meta.url);
export const buildLintModuleUrl = new URL('../../build-wasm/kesvo_lint.wasm', import.meta.url);

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Compiles the linter module at `source` (bytes, a path or a URL); without
// one, the packaged module, else the one of a checkout's build folder.
export async function compileLinter(source) {
  return compileModule(source, packagedLintModuleUrl, buildLintModuleUrl);
}

export class Linter {
  #exports;
  #broken = null;

  constructor(exports) {
    for (const name of ['kesvo_lint', 'kesvo_engine_alloc', 'kesvo_engine_dealloc', 'kesvo_engine_free']) {
      if (typeof exports[name] !== 'function') throw new TypeError(`module does not export ${name}`);
    }
    this.#exports = exports;
  }

  // The findings of a rule-pack text.
  lint(text) {
    if (this.#broken) throw new Error('the linter instance trapped earlier and is unusable', { cause: this.#broken });
    if (typeof text !== 'string') throw new TypeError('the pack must be a string');
    if (text.includes('\0')) throw new TypeError('the pack contains a NUL character');
    const bytes = encoder.encode(text);
    const { kesvo_lint: lint, kesvo_engine_alloc: alloc, kesvo_engine_dealloc: dealloc, kesvo_engine_free: free, memory } = this.#exports;
    let reply;
    try {
      const block = alloc(bytes.length + 1) >>> 0;
      if (block === 0) throw new RangeError('kesvo_engine_alloc: out of memory');
      try {
        const heap = new Uint8Array(memory.buffer);
        heap.set(bytes, block);
        heap[block + bytes.length] = 0;
        const at = lint(block) >>> 0;
        try {
          const after = new Uint8Array(memory.buffer);
          reply = decoder.decode(after.subarray(at, after.indexOf(0, at)));
        } finally {
          free(at);
        }
      } finally {
        dealloc(block, bytes.length + 1);
      }
    } catch (err) {
      if (err instanceof WebAssembly.RuntimeError) this.#broken = err;
      throw err;
    }
    const parsed = JSON.parse(reply);
    if (parsed.ok === true) return parsed.value;
    throw new EngineError(parsed.error);
  }
}

export async function instantiateLinter(module, options) {
  return new Linter((await instantiateReactor(module, options)).exports);
}

export async function loadLinter(source) {
  return instantiateLinter(await compileLinter(source));
}
