// Puts the WebAssembly module beside the binding while `npm pack` (or
// `npm publish`) packs this folder, and takes it away again afterwards, so
// that a checkout keeps loading the module of its build folder
// (build-wasm/kesvo_engine.wasm, made by scripts/wasm.sh).
//   node stage.mjs copy     before packing (npm's prepack)
//   node stage.mjs remove   after packing (npm's postpack)
import { copyFileSync, existsSync, rmSync } from 'node:fs';

const built = new URL('../../build-wasm/kesvo_engine.wasm', import.meta.url);
const staged = new URL('./kesvo_engine.wasm', import.meta.url);

switch (process.argv[2]) {
  case 'copy':
    if (!existsSync(built)) {
      console.error(`${built.pathname} is missing: build it with scripts/wasm.sh first`);
      process.exit(1);
    }
    copyFileSync(built, staged);
    break;
  case 'remove':
    rmSync(staged, { force: true });
    break;
  default:
    console.error('usage: node stage.mjs copy|remove');
    process.exit(2);
}
