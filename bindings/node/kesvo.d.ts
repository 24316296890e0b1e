// Types of the kesvo-engine package: the engine's WebAssembly module, its
// host (KesvoEngine), live drivers (Driver) and the replies they give.

/** A JSON value as the engine reads and writes it. */
export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/** Where the module is looked for by default: beside kesvo.mjs, as the package ships it. */
export const defaultModuleUrl: URL;
export const packagedModuleUrl: URL;
/** The module of a checkout's build folder (build-wasm/kesvo_engine.wasm). */
export const buildModuleUrl: URL;

/** An error reply {"ok":false,"error":message}; `message` is the engine's text. */
export class EngineError extends Error {
  constructor(message: string);
  readonly name: 'EngineError';
  /** "override" or "unsupported" when the message starts with that prefix, else null. */
  readonly category: 'override' | 'unsupported' | null;
}

/** The module called proc_exit. */
export class WasiExit extends Error {
  constructor(code: number);
  readonly name: 'WasiExit';
  readonly code: number;
}

/** Receives the lines the module writes on standard output (1) or error (2). */
export type LogFunction = (fd: number, line: string) => void;

export interface InstantiateOptions {
  log?: LogFunction;
}

/** A module source: its bytes, or where it is (a path in Node, or a URL). */
export type ModuleSource = Uint8Array | ArrayBuffer | URL | string;

/** The WASI preview 1 functions the module imports, as stubs. */
export function wasiImports(
  module: WebAssembly.Module,
  getMemory: () => WebAssembly.Memory | null,
  log?: LogFunction,
): { wasi_snapshot_preview1: Record<string, (...args: number[]) => number> };

/** Compiles the module; without a source, the packaged one (else a checkout's build folder). */
export function compileEngine(source?: ModuleSource): Promise<WebAssembly.Module>;
/** Compiles a module; without a source, the one at `packaged` (else the one at `built`). */
export function compileModule(source: ModuleSource | undefined, packaged: URL, built: URL): Promise<WebAssembly.Module>;
/** A fresh, initialised instance, for hosts that call the exports themselves. */
export function instantiateReactor(module: WebAssembly.Module, options?: InstantiateOptions): Promise<WebAssembly.Instance>;
/** A fresh engine (empty registry, no drivers) from a compiled module. */
export function instantiateEngine(module: WebAssembly.Module, options?: InstantiateOptions): Promise<KesvoEngine>;
/** compileEngine, then instantiateEngine. */
export function loadEngine(source?: ModuleSource): Promise<KesvoEngine>;

/** The reply envelope of every request. */
export type Reply<T = Json> = { ok: true; value: T } | { ok: false; error: string };

export class KesvoEngine {
  constructor(exports: WebAssembly.Exports);
  /** Runs one request and returns the reply text, byte for byte as the native library writes it. */
  eval(request: string | Uint8Array): string;
  /** Runs one request and returns the reply's value; an error reply throws an EngineError. */
  call<T = Json>(request: string | Uint8Array | { op: string; [member: string]: unknown }): T;
  /** Validates and installs a rule pack under an id: true. */
  installRules(rulesId: string, rules: Json): true;
  /** Removes an installed pack: true when there was one. */
  removeRules(rulesId: string): boolean;
  /** Opens a live driver for a device. */
  open(device: Json, options?: OpenOptions): Driver;
  /** Bytes of linear memory the instance holds now. */
  readonly memoryBytes: number;
}

export interface OpenOptions {
  /** The id of an installed rule pack ... */
  rulesId?: string;
  /** ... or the rule pack itself. */
  rules?: Json;
  /** The driver options ("dpmap", "device_settings", ...); absent for the defaults. */
  options?: { [member: string]: Json };
  /** Receives the warning about reported DPs that produce no output; null for none. */
  warn?: ((message: string) => void) | null;
}

// Driver inputs.
export type Input =
  | { type: 'connected' }
  | { type: 'disconnected' }
  | { type: 'message'; channel: 'active' | 'passive' | 'state'; json: { [dp: string]: Json } }
  | { type: 'command'; prop: string; value: Json }
  | { type: 'timer'; name: string }
  | { type: 'describe'; seed?: Input[] };

/** A property descriptor: what the pack's layout row defines, and the entity's primary DP. */
export interface PropertyDescriptor {
  type: 'binary' | 'number' | 'select' | 'text' | 'event' | string;
  role?: string;
  category?: string;
  label?: string;
  rw?: boolean;
  min?: number;
  max?: number;
  step?: number;
  unit?: string;
  options?: string[];
  requires?: string;
  group?: string;
  src?: string;
  [member: string]: Json | undefined;
}

/** The device descriptor: the device's properties and identity. */
export interface Descriptor {
  il: 0;
  id: string;
  source: 'kesvo';
  props: { [prop: string]: PropertyDescriptor };
  identifiers: { kesvo_id: string; kesvo_product_id?: string };
  kind?: string;
  class?: string;
  label?: string;
  vendor?: string;
  model?: string;
  groups?: { [group: string]: { kind: string; class?: string } };
}

// Driver outputs.
export type Output =
  | { type: 'descriptor'; desc: Descriptor }
  | { type: 'value'; prop: string; value: Json }
  | { type: 'absent'; prop: string }
  | { type: 'event'; prop: string; kind: string }
  | { type: 'send_message'; channel: 'set'; json: { dps: { [dp: string]: Json } } }
  | {
      type: 'reject';
      prop: string;
      code:
        | 'unknown_property'
        | 'read_only'
        | 'requires_unmet'
        | 'invalid_value'
        | 'out_of_range'
        | 'bad_step'
        | 'unsupported'
        | 'unavailable';
      reason: string;
    }
  | { type: 'set_timer'; name: string; after: number }
  | { type: 'cancel_timer'; name: string }
  | { type: 'settings_changed'; block: Json };

/** The value of a "drive" reply. */
export interface DriveResult {
  linked: boolean;
  synced: boolean;
  /** The names of the armed timers. */
  timers: string[];
  outputs: Output[];
}

/** The value of a "view" reply. */
export interface ViewResult {
  linked: boolean;
  synced: boolean;
  timers: string[];
  descriptor: Descriptor;
  dps: { [dp: string]: Json };
}

/** A live driver: the engine keeps the device's state under a handle. */
export class Driver {
  constructor(engine: KesvoEngine, handle: number, options?: { warn?: ((message: string) => void) | null });
  static open(engine: KesvoEngine, device: Json, options?: OpenOptions): Driver;
  /** The engine's handle; null once closed. */
  readonly handle: number | null;
  readonly closed: boolean;
  /** Steps the driver with one input at the host's time `now`. */
  drive(now: number, input: Input): DriveResult;
  view(): ViewResult;
  /** The driver's state in the carried form. */
  snapshot(): Json;
  /** Takes over the state of another live driver: true. */
  carry(old: Driver): true;
  /** true when this call removed the driver, false when it was closed already. */
  close(): boolean;
}
