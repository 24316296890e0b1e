// Packs this folder with `npm pack` (its prepack puts the built module
// beside the binding) and installs the package into an empty folder, offline,
// as a user of the package would: { tarball, app } where app is the folder,
// with node_modules/kesvo-engine in it.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const packageDir = fileURLToPath(new URL('..', import.meta.url));

function npm(args, cwd) {
  try {
    return execFileSync('npm', args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (err) {
    throw new Error(`npm ${args.join(' ')} failed (status ${err.status}):\n${err.stdout}\n${err.stderr}`);
  }
}

export function packAndInstall(dir) {
  const packed = join(dir, 'packed');
  const app = join(dir, 'app');
  mkdirSync(packed, { recursive: true });
  mkdirSync(app, { recursive: true });
  npm(['pack', '--pack-destination', packed, '--loglevel', 'error'], packageDir);
  const tarballs = readdirSync(packed).filter((name) => name.endsWith('.tgz'));
  if (tarballs.length !== 1) throw new Error(`npm pack made ${tarballs.length} tarballs`);
  const tarball = join(packed, tarballs[0]);
  writeFileSync(join(app, 'package.json'), `${JSON.stringify({ name: 'kesvo-try', private: true, type: 'module' }, null, 2)}\n`);
  npm(['install', '--offline', '--no-audit', '--no-fund', '--loglevel', 'error', tarball], app);
  return { tarball, app };
}
