// Type-checked (tsc --strict, never run) against the declarations of the
// installed package by test/package.test.mjs: the engine, a driver, its
// inputs and replies, errors and the linter, as a TypeScript user writes them.
import { loadEngine, EngineError, Driver, type DriveResult, type Output, type Descriptor } from 'kesvo-engine';
import { loadLinter, type Finding } from 'kesvo-engine/lint';

async function main(): Promise<void> {
  const engine = await loadEngine();
  const text: string = engine.eval('{"op":"merge","mappings":[]}');
  engine.installRules('home', { version: 1 });
  const d: Driver = engine.open({ id: 'x' }, { rulesId: 'home', options: { device_settings: true } });
  const step: DriveResult = d.drive(0, { type: 'connected' });
  for (const o of step.outputs as Output[]) {
    if (o.type === 'descriptor') { const desc: Descriptor = o.desc; console.log(desc.props.available.type); }
    else if (o.type === 'reject') console.log(o.code, o.reason);
  }
  d.drive(1, { type: 'message', channel: 'active', json: { '20': true } });
  // @ts-expect-error an unknown input type
  d.drive(2, { type: 'reboot' });
  try { d.view(); } catch (e) { if (e instanceof EngineError) console.log(e.category); }
  const findings: Finding[] = (await loadLinter()).lint('{}');
  console.log(text, findings.length, d.close(), d.handle);
}
void main();
