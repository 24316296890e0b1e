// The playground in headless Chromium: the page is loaded from a local
// server and the example session (examples/session.jsonl) is run through the
// page's own controls: install, open, the drive buttons and report forms of
// the cards, the cards' command controls, a timer's Fire button, the request
// field for the requests that fail on purpose. The requests the page sent
// must be the session's, its replies those of the native engine (the kesvo
// tool of build/) for the same requests, and the cards must show what those
// replies say. The page is also loaded from the npm package installed into an
// empty folder, and a session is restored from its link and from a saved
// file. A screenshot after the session goes to build-wasm/playground.png, one
// mid-session (drivers live, a timer armed) to build-wasm/playground-live.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { packAndInstall } from '../../bindings/node/test/npm_package.mjs';
import { Browser, chromiumPath, serveFolder } from './browser.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const kesvoTool = process.env.KESVO_TOOL ?? join(root, 'build/kesvo');
const screenshotPath = join(root, 'build-wasm/playground.png');
const liveScreenshotPath = join(root, 'build-wasm/playground-live.png');
const sessionLines = readFileSync(join(root, 'examples/session.jsonl'), 'utf8').split('\n')
  .filter((line) => line.trim() && !line.startsWith('//'));

for (const [what, path] of [['the module (scripts/wasm.sh)', join(root, 'build-wasm/kesvo_engine.wasm')],
  ['the native kesvo tool (cmake --build build --target kesvo)', kesvoTool], ['chromium', chromiumPath]]) {
  if (!existsSync(path)) throw new Error(`${path} is missing: build or install ${what}; scripts/browser.sh does all of it`);
}

let browser;
let repoServer;
let packageServer;
let scratch;

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'kesvo-browser-'));
  repoServer = await serveFolder(root);
  // A site made of the installed package: the playground's files, the
  // examples, and node_modules/kesvo-engine, which the page's import map
  // names instead of the checkout's binding and build folder.
  const { app } = packAndInstall(scratch);
  cpSync(join(root, 'web/playground'), join(app, 'web/playground'), { recursive: true });
  cpSync(join(root, 'examples'), join(app, 'examples'), { recursive: true });
  const index = join(app, 'web/playground/index.html');
  const html = readFileSync(index, 'utf8')
    .replace('"../../bindings/node/kesvo.mjs"', '"../../node_modules/kesvo-engine/kesvo.mjs"')
    .replace('"../../build-wasm/kesvo_engine.wasm"', '"../../node_modules/kesvo-engine/kesvo_engine.wasm"')
    .replace('"../../bindings/node/lint.mjs"', '"../../node_modules/kesvo-engine/lint.mjs"')
    .replace('"../../build-wasm/kesvo_lint.wasm"', '"../../node_modules/kesvo-engine/kesvo_lint.wasm"');
  assert.ok(!html.includes('bindings/') && !html.includes('build-wasm/'));
  writeFileSync(index, html);
  packageServer = await serveFolder(app);
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  await repoServer?.close();
  await packageServer?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function openPlayground(url) {
  const page = await browser.newPage({ width: 1400, height: 1000 });
  await page.goto(url);
  await page.waitFor('document.body?.dataset.ready');
  assert.equal(await page.evaluate('document.body.dataset.ready'), 'true', page.problems.join('\n'));
  return page;
}

// Each step is one action through the page's controls.
const steps = [
  ['install'],
  ['open', 'lamp-1'],
  ['open', 'curtain-1'],
  ['drive', 1, '0', 'connected'],
  ['report', 1, '1', 'active', { 20: 'true', 22: '500', 21: 'white' }],
  ['command', 1, '2', 'brightness', '750'],
  ['report', 1, '3', 'active', { 22: '750' }],
  ['command', 1, '4', 'brightness', '5000'],
  ['raw', '{"op":"drive","handle":1,"now":"soon","input":{"type":"command","prop":"power","value":false}}'],
  ['raw', '{"op":"drive","handle":1,"now":5,"input":{"type":"reboot"}}'],
  ['drive', 2, '10', 'connected'],
  ['report', 2, '11', 'active', { 1: 'stop', 2: '30', 3: '30' }],
  ['command', 2, '12', 'set_position', '80'],
  ['report', 2, '13', 'active', { 2: '80' }],
  ['report', 2, '15', 'passive', { 3: '55' }],
  ['report', 2, '17', 'passive', { 3: '70' }],
  ['fire', 2, '22', 'c0:settle'],
  ['drive', 2, null, 'view'],
  ['drive', 1, '30', 'disconnected'],
  ['command', 1, '31', 'power', 'true'],
  ['drive', 1, null, 'close'],
  ['drive', 2, null, 'close'],
  ['raw', '{"op":"view","handle":1}'],
];

// Runs in the page: one step through its controls.
function pageStep([kind, ...args]) {
  const $ = (selector, node = document) => {
    const found = node.querySelector(selector);
    if (!found) throw new Error(`no ${selector}`);
    return found;
  };
  const set = (input, value) => {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  };
  const card = (handle) => $(`#cards .card[data-handle="${handle}"]`);
  const before = document.querySelectorAll('#log > li').length;
  if (kind === 'install') $('#install').click();
  else if (kind === 'open') {
    $(`#device-tabs button[data-device="${args[0]}"]`).click();
    $('#open').click();
  } else if (kind === 'raw') {
    set($('#raw'), args[0]);
    $('#raw-form button[type=submit]').click();
  } else {
    const [handle, now, ...rest] = args;
    if (now !== null) set($('#now'), now);
    const c = card(handle);
    if (kind === 'drive') $(`[data-action="${rest[0]}"]`, c).click();
    else if (kind === 'fire') $(`[data-timer="${rest[0]}"] button.fire`, c).click();
    else if (kind === 'report') {
      const [channel, dps] = rest;
      const form = $('form.report', c);
      set($('select.channel', form), channel);
      for (const [dp, value] of Object.entries(dps)) {
        const row = $(`tr[data-dp="${dp}"]`, form);
        set($('.dp-value', row), value);
        if (!$('.include', row).checked) throw new Error(`DP ${dp} not included after editing its value`);
      }
      $('button.send-report', form).click();
    } else if (kind === 'command') {
      const [prop, value] = rest;
      const row = $(`tr[data-prop="${prop}"]`, c);
      const button = row.querySelector(`button.set[data-value="${value}"]`);
      if (button) button.click();
      else {
        set($('td.control input, td.control select', row), value);
        $('td.control button.set', row).click();
      }
    } else throw new Error(`unknown step ${kind}`);
  }
  return document.querySelectorAll('#log > li').length - before;
}

// The page's log: [{request, reply}] as rendered.
function pageLog() {
  return [...document.querySelectorAll('#log > li')].map((li) => ({
    request: li.querySelector('pre.request').textContent,
    reply: li.querySelector('pre.reply').textContent,
  }));
}

// The cards as rendered: handle -> {id, closed, props: {name: {type, rw, value}}}.
function pageCards() {
  const cards = {};
  for (const card of document.querySelectorAll('#cards .card')) {
    const props = {};
    for (const row of card.querySelectorAll('tr[data-prop]')) {
      const cells = row.querySelectorAll('td');
      props[row.dataset.prop] = {
        type: cells[1].textContent,
        rw: cells[3].textContent === 'writable',
        value: row.querySelector('td.value').dataset.value,
      };
    }
    cards[card.dataset.handle] = { id: card.dataset.device, closed: card.classList.contains('closed'), props };
  }
  return cards;
}

function nativeReplies(requests) {
  return execFileSync(kesvoTool, ['-q'], { input: `${requests.join('\n')}\n`, encoding: 'utf8' }).split('\n').filter(Boolean);
}

// What the native replies say the cards show: each driver's descriptor and
// the last value of each property (an absent one has none).
function expectedCards(requests, replies) {
  const cards = {};
  requests.forEach((text, i) => {
    const request = JSON.parse(text);
    const reply = JSON.parse(replies[i]);
    if (!reply.ok) return;
    if (request.op === 'open') cards[reply.value.handle] = { id: request.device.id, closed: false, desc: null, values: {} };
    const card = cards[request.handle];
    if (!card) return;
    if (request.op === 'drive') {
      for (const o of reply.value.outputs) {
        if (o.type === 'descriptor') card.desc = o.desc;
        else if (o.type === 'value') card.values[o.prop] = JSON.stringify(o.value);
        else if (o.type === 'absent') delete card.values[o.prop];
      }
    } else if (request.op === 'view') card.desc = reply.value.descriptor;
    else if (request.op === 'close') card.closed = true;
  });
  const shown = {};
  for (const [handle, card] of Object.entries(cards)) {
    shown[handle] = {
      id: card.id,
      closed: card.closed,
      props: Object.fromEntries(Object.entries(card.desc.props).map(([name, p]) =>
        [name, { type: p.type, rw: p.rw === true, value: card.values[name] ?? '' }])),
    };
  }
  return shown;
}

async function runSession(page, afterStep = async () => {}) {
  for (const step of steps) {
    const added = await page.call(pageStep, step);
    assert.equal(added, 1, `step ${JSON.stringify(step)} sent one request`);
    await afterStep(step);
  }
  return page.call(pageLog);
}

// The page's replies against the native engine's, and its cards against
// what those replies say.
async function checkAgainstNative(page, log) {
  const requests = log.map((entry) => entry.request);
  assert.deepEqual(requests, sessionLines, 'the page sent the requests of examples/session.jsonl');
  const native = nativeReplies(requests);
  assert.equal(native.length, requests.length);
  log.forEach((entry, i) => assert.equal(entry.reply, native[i], `reply ${i + 1} to ${entry.request.slice(0, 80)}`));
  const cards = await page.call(pageCards);
  assert.deepEqual(cards, expectedCards(requests, native));
  return cards;
}

test('the example session through the playground\'s controls: replies and cards as the native engine\'s', async () => {
  const page = await openPlayground(`${repoServer.url}/web/playground/index.html`);
  const log = await runSession(page, async (step) => {
    // Mid-session, while the curtain's settle timer is armed: both drivers
    // live, with their controls.
    if (step[0] === 'report' && step[2] === '17') {
      assert.equal(await page.evaluate(`document.querySelectorAll('[data-timer="c0:settle"] button.fire').length`), 1);
      writeFileSync(liveScreenshotPath, await page.screenshot());
    }
  });
  const cards = await checkAgainstNative(page, log);
  // What the session leaves: the lamp offline, the curtain stopped at 70 %.
  assert.equal(cards[1].id, 'lamp-1');
  assert.equal(cards[1].props.available.value, 'false');
  assert.equal(cards[1].props.brightness.value, '');
  assert.equal(cards[2].id, 'curtain-1');
  assert.equal(cards[2].props.position.value, '70');
  assert.equal(cards[2].props.set_position.value, '80');
  assert.equal(cards[2].props.cover_state.value, '"stopped"');
  // The outputs as the log lists them, e.g. the command's DP write.
  const outputs = await page.evaluate(`[...document.querySelectorAll('#log > li')][5].querySelector('ul.outputs').textContent`);
  assert.equal(outputs, 'send_message set {"dps":{"22":750}}');
  await page.evaluate('window.scrollTo(0, 0)');
  writeFileSync(screenshotPath, await page.screenshot());
  assert.deepEqual(page.problems, []);

  // The link to the session brings it back in a new page: the same replies
  // and cards.
  await page.evaluate(`document.querySelector('#share').click()`);
  const link = await page.waitFor(`!document.querySelector('#share-url').hidden && document.querySelector('#share-url').value`);
  assert.match(link, /#session=[A-Za-z0-9_-]+$/);
  const linked = await openPlayground(link);
  assert.deepEqual(await linked.call(pageLog), log);
  assert.deepEqual(await linked.call(pageCards), cards);

  // So does a saved session file, loaded through the page's file field.
  const saved = await page.evaluate('JSON.stringify(window.kesvoPlayground.currentSession())');
  const file = join(scratch, 'session.json');
  writeFileSync(file, saved);
  await linked.evaluate(`document.querySelector('#reset').click()`);
  await linked.waitFor(`document.querySelectorAll('#log > li').length === 0`);
  await linked.setFiles('#load', [file]);
  await linked.waitFor(`document.querySelectorAll('#log > li').length === ${log.length}`);
  assert.deepEqual(await linked.call(pageLog), log);
  assert.deepEqual(page.problems.concat(linked.problems), []);
  await linked.close();
  await page.close();
});

test('the example link restores the whole example session', async () => {
  const page = await openPlayground(`${repoServer.url}/web/playground/index.html`);
  await page.evaluate(`document.querySelector('#example-link').click()`);
  await page.waitFor(`document.querySelectorAll('#log > li').length === ${sessionLines.length}`);
  const log = await page.call(pageLog);
  await checkAgainstNative(page, log);
  assert.deepEqual(page.problems, []);
  await page.close();
});

// The messages the page shows for a pack text: [{text, line, column}] and
// the marked lines of the editor's gutter.
async function packMessagesFor(page, edit) {
  const checks = await page.call(([from, to]) => {
    const area = document.querySelector('#pack-editor textarea');
    if (!area.value.includes(from)) throw new Error(`the pack has no ${from}`);
    const before = Number(document.querySelector('#pack-messages').dataset.checks);
    area.value = area.value.replace(from, to);
    area.dispatchEvent(new Event('input'));
    return before;
  }, edit);
  // The page checks the text a moment after the last keystroke.
  await page.waitFor(`Number(document.querySelector('#pack-messages').dataset.checks) > ${checks}`);
  return page.call(() => ({
    messages: [...document.querySelectorAll('#pack-messages li')].map((li) => ({
      text: li.textContent, line: Number(li.dataset.line), column: Number(li.dataset.column),
    })),
    marked: [...document.querySelectorAll('#pack-editor .gutter .marked')].map((m) => Number(m.textContent)),
    status: document.querySelector('#pack-status').textContent,
  }));
}

// What `kesvo lint --format json` says of a text, as the page shows it.
function nativeLint(text) {
  const file = join(scratch, 'pack.json');
  writeFileSync(file, text);
  let out;
  try {
    out = execFileSync(kesvoTool, ['lint', '--format', 'json', file], { encoding: 'utf8' });
  } catch (err) {
    out = err.stdout; // status 1: errors found
  }
  return JSON.parse(out).map((f) => ({ text: `${f.line}:${f.column}${f.message} [${f.rule}]`, line: f.line, column: f.column }));
}

test('the pack\'s mistakes are shown at their place, as the engine and its linter find them', async () => {
  const page = await openPlayground(`${repoServer.url}/web/playground/index.html`);
  const pack = readFileSync(join(root, 'examples/home-pack.json'), 'utf8');
  // A member too many: installing refuses the pack.
  const schema = ['"table": "covers"', '"table": "covers", "tabel": 1'];
  const broken = pack.replace(...schema);
  const shown = await packMessagesFor(page, schema);
  const native = nativeReplies([JSON.stringify({ op: 'classify', rules: JSON.parse(broken), device: null })]);
  assert.equal(JSON.parse(native[0]).error, 'rules /platforms/cover: unknown field tabel');
  const line = broken.split('\n').findIndex((l) => l.includes('"tabel"')) + 1;
  const column = broken.split('\n')[line - 1].indexOf('"tabel"') + 1;
  assert.deepEqual(shown, {
    messages: [{ text: `${line}:${column}rules /platforms/cover: unknown field tabel [schema]`, line, column }],
    marked: [line],
    status: 'does not install',
  });
  assert.deepEqual(shown.messages, nativeLint(broken));

  // Mistakes that installing lets through: only the linter finds them.
  await packMessagesFor(page, schema.slice().reverse());
  const runtime = ['"path": "values.power"', '"path": "values.powr"'];
  const typo = await packMessagesFor(page, runtime);
  const expected = nativeLint(pack.replace(...runtime));
  assert.ok(expected.length > 0);
  assert.deepEqual(typo.messages, expected);
  assert.deepEqual(typo.marked, [...new Set(expected.map((m) => m.line))]);
  assert.equal(typo.status, 'installs, with warnings');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the page loads the engine from the installed npm package and runs the example session', async () => {
  const page = await openPlayground(`${packageServer.url}/web/playground/index.html`);
  const loaded = await page.evaluate(`performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname)`);
  assert.ok(loaded.includes('/node_modules/kesvo-engine/kesvo.mjs'), loaded.join(' '));
  assert.ok(loaded.includes('/node_modules/kesvo-engine/kesvo_engine.wasm'), loaded.join(' '));
  assert.ok(loaded.includes('/node_modules/kesvo-engine/kesvo_lint.wasm'), loaded.join(' '));
  assert.ok(!loaded.some((path) => path.includes('build-wasm') || path.includes('bindings')), loaded.join(' '));
  const log = await runSession(page);
  await checkAgainstNative(page, log);
  assert.deepEqual(page.problems, []);
  await page.close();
});
