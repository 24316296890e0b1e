// Types of kesvo-engine/lint: the rule-pack linter of `kesvo lint`.
import type { InstantiateOptions, ModuleSource } from './kesvo.js';

export const packagedLintModuleUrl: URL;
export const buildLintModuleUrl: URL;

/** One problem of a pack, as `kesvo lint --format json` gives it. */
export interface Finding {
  file: string;
  /** Line of the pack's text, from 1. */
  line: number;
  /** Column in bytes of the line's UTF-8, from 1. */
  column: number;
  /** RFC 6901 pointer of the value at fault (of the member name, for a member that should not be there). */
  pointer: string;
  severity: 'error' | 'warning';
  rule: string;
  message: string;
}

export class Linter {
  constructor(exports: WebAssembly.Exports);
  /** The findings of a rule-pack text, sorted by place; a text that is not JSON throws an EngineError. */
  lint(text: string): Finding[];
}

export function compileLinter(source?: ModuleSource): Promise<WebAssembly.Module>;
export function instantiateLinter(module: WebAssembly.Module, options?: InstantiateOptions): Promise<Linter>;
export function loadLinter(source?: ModuleSource): Promise<Linter>;
