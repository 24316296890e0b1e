// Puts the WebAssembly modules (the engine and the linter) beside the
// binding while `npm pack` (or `npm publish`) packs this folder, and takes
// them away again afterwards, so that a checkout keeps loading the modules of
// its build folder (build-wasm/, made by scripts/wasm.sh).
//   node stage.mjs copy     before packing (npm's prepack)
//   node stage.mjs remove   after packing (npm's postpack)
import { copyFileSync, existsSync, rmSync } from 'node:fs';

const modules = ['kesvo_engine.wasm', 'kesvo_lint.wasm'];
const built = (name) => new URL(`../../build-wasm/${name}`, import.meta.url);
const staged = (name) => new URL(`./${name}`, import.meta.url);

switch (process.argv[2]) {
  case 'copy':
    for (const name of modules) {
      if (!existsSync(built(name))) {
        console.error(`${built(name).pathname} is missing: build it with scripts/wasm.sh first`);
        process.exit(1);
      }
    }
    for (const name of modules) copyFileSync(built(name), staged(name));
    break;
  case 'remove':
    for (const name of modules) rmSync(staged(name), { force: true });
    break;
  default:
    console.error('usage: node stage.mjs copy|remove');
    process.exit(2);
}
