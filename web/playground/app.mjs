// The playground: a rule pack and device descriptions in editors, checked as
// the engine checks them; the device's classification and assembled
// entities; live drivers stepped from the page; every request and reply in a
// log. The engine is the WebAssembly module, run in the page.
//
// The session is the list of requests sent (with the editors' texts): saving
// stores it, a link carries it in the URL fragment, and restoring sends the
// same requests to a fresh engine, which answers the same replies.
import { compileEngine, instantiateEngine } from 'kesvo-engine';
import { compileLinter, instantiateLinter } from 'kesvo-engine/lint';

import { compactJson, JsonSyntaxError, lineColumn, member, nodeValue, pointerTokens, readJson, walk } from './jsontext.mjs';

const $ = (selector, root = document) => root.querySelector(selector);
const examplesUrl = new URL('../../examples/', import.meta.url);

// Builds an element: el('td', {class: 'value'}, 'text', child, ...).
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith('on')) node.addEventListener(key.slice(2), value);
    else if (key === 'class') node.className = value;
    else node.setAttribute(key, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

// ---------------------------------------------------------------------------
// Editors: a textarea with a gutter of line numbers that marks the lines
// holding a message.

class Editor {
  constructor(host, onChange) {
    this.gutter = el('pre', { class: 'gutter', 'aria-hidden': 'true' });
    this.area = el('textarea', { spellcheck: 'false', autocomplete: 'off', wrap: 'off' });
    host.append(this.gutter, this.area);
    this.marks = new Map();
    this.area.addEventListener('input', () => {
      this.#numbers();
      onChange();
    });
    this.area.addEventListener('scroll', () => {
      this.gutter.scrollTop = this.area.scrollTop;
    });
  }

  get text() {
    return this.area.value;
  }

  set text(value) {
    this.area.value = value;
    this.#numbers();
  }

  // marks: [{line, message, severity}]
  mark(marks) {
    this.marks = new Map(marks.map((m) => [m.line, m]));
    this.#numbers();
  }

  #numbers() {
    const lines = this.area.value.split('\n').length;
    this.gutter.replaceChildren();
    for (let i = 1; i <= lines; ++i) {
      const m = this.marks.get(i);
      this.gutter.append(m ? el('span', { class: `marked ${m.severity ?? ''}`, title: m.message }, String(i)) : String(i), '\n');
    }
    this.gutter.scrollTop = this.area.scrollTop;
  }

  // Selects [start, end) and scrolls it into view.
  select(start, end) {
    this.area.focus();
    this.area.setSelectionRange(start, end);
    const line = lineColumn(this.area.value, start).line;
    this.area.scrollTop = Math.max(0, (line - 4) * 17);
  }
}

// Shows messages [{message, start, end}] of an editor's text, each at its
// line and column; a click selects the place.
function showMessages(list, editor, messages, okText) {
  list.replaceChildren();
  const marks = [];
  for (const m of messages) {
    const where = m.start === undefined ? null : lineColumn(editor.text, m.start);
    if (where) marks.push({ line: where.line, message: m.message, severity: m.severity });
    const item = el('li', { class: m.severity ?? 'error', 'data-line': where?.line, 'data-column': where?.column, 'data-pointer': m.pointer },
      where ? el('span', { class: 'place' }, `${m.label ?? ''}${where.line}:${where.column}`) : null, m.message);
    if (where) item.addEventListener('click', () => editor.select(m.start, m.end ?? m.start + 1));
    list.append(item);
  }
  if (messages.length === 0 && okText) list.append(el('li', { class: 'ok' }, okText));
  editor.mark(marks);
}

// A syntax error of a text as a message at its place, or null.
function syntaxMessage(text, what) {
  try {
    readJson(text);
    return null;
  } catch (err) {
    if (!(err instanceof JsonSyntaxError)) throw err;
    return { message: `${what} is not JSON: ${err.message}`, start: err.offset, end: err.offset + 1 };
  }
}

// Where an engine message about a rule pack points: "rules /a/b: text"
// names the value at /a/b, and "unknown field X" the member X inside it.
function placeOfRulesMessage(text, message) {
  const found = /^rules (\/[^:]*|): (.*)$/s.exec(message);
  let root;
  try {
    root = readJson(text);
  } catch {
    return {};
  }
  if (!found) return { start: root.start, end: root.start + 1 };
  const { node, rest } = walk(root, pointerTokens(found[1]));
  const field = /^unknown field (.*)$/s.exec(found[2]);
  const named = rest.length === 0 && field ? member(node, field[1]) : null;
  if (named) return { start: named.keyStart, end: named.keyEnd };
  if (rest.length > 0) {
    // The path leads past what the text holds: the innermost value it has.
    return { start: node.start, end: node.kind === 'object' || node.kind === 'array' ? node.start + 1 : node.end };
  }
  return { start: node.start, end: node.kind === 'object' || node.kind === 'array' ? node.start + 1 : node.end };
}

// ---------------------------------------------------------------------------
// State.

const state = {
  module: null,
  engine: null, // the session's engine: every request of the log
  scratch: null, // checks and previews, which must not use up handles
  linter: null, // the rule-pack linter, when its module loads
  devices: [], // [{device, options}] texts
  selected: 0,
  log: [], // [{request, reply}]
  installed: new Set(),
  drivers: new Map(), // handle -> driver model
};

let packEditor;
let deviceEditor;
let optionsEditor;

const rulesId = () => $('#rules-id').value;

// The now field as a JSON number text (as typed), or null.
function nowText() {
  const text = $('#now').value.trim();
  return /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$/.test(text) ? text : null;
}

function advanceNow() {
  const text = nowText();
  if (text !== null) $('#now').value = String(Number(text) + 1);
}

// ---------------------------------------------------------------------------
// Requests: each one goes to the session's engine, into the log, and its
// reply into the page's picture of the drivers.

function send(request) {
  const reply = state.engine.eval(request);
  state.log.push({ request, reply });
  interpret(request, reply);
  appendLog(state.log.length, request, reply);
  renderDrivers();
  return reply;
}

function parseOrNull(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

// What the reply of a request changes: installed packs, drivers, their
// descriptors, values, timers and links.
function interpret(requestText, replyText) {
  const request = parseOrNull(requestText);
  const reply = parseOrNull(replyText);
  if (!request || typeof request !== 'object' || !reply || reply.ok !== true) return;
  const value = reply.value;
  const driver = state.drivers.get(request.handle);
  switch (request.op) {
    case 'install_rules':
      state.installed.add(request.rules_id);
      break;
    case 'remove_rules':
      state.installed.delete(request.rules_id);
      break;
    case 'open': {
      // The DPs of the report form in the order the device lists them.
      let order = [];
      try {
        const device = member(readJson(requestText), 'device')?.value;
        const strategy = member(device, 'local_strategy')?.value;
        if (strategy?.kind === 'object') order = strategy.members.map((m) => m.key);
      } catch {
        // a request the engine read is JSON
      }
      state.drivers.set(value.handle, {
        handle: value.handle,
        device: request.device,
        dpOrder: order,
        descriptor: null,
        values: new Map(),
        timers: [],
        linked: false,
        synced: false,
        closed: false,
        dom: null,
      });
      break;
    }
    case 'drive':
      if (!driver) break;
      driver.linked = value.linked;
      driver.synced = value.synced;
      driver.timers = value.timers;
      for (const output of value.outputs) {
        if (output.type === 'descriptor') driver.descriptor = output.desc;
        else if (output.type === 'value') driver.values.set(output.prop, output.value);
        else if (output.type === 'absent') driver.values.delete(output.prop);
      }
      break;
    case 'view':
      if (!driver) break;
      driver.linked = value.linked;
      driver.synced = value.synced;
      driver.timers = value.timers;
      driver.descriptor = value.descriptor;
      break;
    case 'close':
      if (driver) driver.closed = true;
      break;
    default:
  }
}

function describeOutput(o) {
  switch (o.type) {
    case 'descriptor':
      return `descriptor ${Object.keys(o.desc.props).join(', ')}`;
    case 'value':
      return `value ${o.prop} = ${JSON.stringify(o.value)}`;
    case 'absent':
      return `absent ${o.prop}`;
    case 'event':
      return `event ${o.prop} ${o.kind}`;
    case 'send_message':
      return `send_message ${o.channel} ${JSON.stringify(o.json)}`;
    case 'reject':
      return `reject ${o.prop} ${o.code}: ${o.reason}`;
    case 'set_timer':
      return `set_timer ${o.name} after ${o.after}`;
    case 'cancel_timer':
      return `cancel_timer ${o.name}`;
    case 'settings_changed':
      return `settings_changed ${JSON.stringify(o.block)}`;
    default:
      return JSON.stringify(o);
  }
}

function appendLog(index, request, reply) {
  const parsed = parseOrNull(reply);
  const ok = parsed?.ok === true;
  const outputs = ok && Array.isArray(parsed.value?.outputs) ? parsed.value.outputs : [];
  const op = parseOrNull(request)?.op;
  const item = el('li', { class: ok ? 'ok' : 'error', 'data-index': index, 'data-op': typeof op === 'string' ? op : '' },
    el('pre', { class: 'request' }, request),
    el('pre', { class: 'reply' }, reply),
    outputs.length ? el('ul', { class: 'outputs' }, outputs.map((o) => el('li', { class: o.type }, describeOutput(o)))) : null);
  const log = $('#log');
  log.append(item);
  log.scrollTop = log.scrollHeight;
}

// ---------------------------------------------------------------------------
// Entity cards: a device's properties with their type, range or options,
// whether they are writable, the current value and, on a live driver, a
// control that sends a command.

function rangeText(p) {
  if (Array.isArray(p.options)) return p.options.join(' | ');
  const parts = [];
  if (p.min !== undefined && p.max !== undefined) parts.push(`${p.min}..${p.max}`);
  else if (p.min !== undefined) parts.push(`≥ ${p.min}`);
  else if (p.max !== undefined) parts.push(`≤ ${p.max}`);
  if (p.step !== undefined) parts.push(`step ${p.step}`);
  if (p.unit) parts.push(p.unit);
  if (p.requires) parts.push(`requires ${p.requires}`);
  return parts.join(', ');
}

function valueText(value) {
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function commandControl(driver, name, p) {
  if (!p.rw || driver.closed) return null;
  const command = (valueJson) => driveInput(driver.handle, `{"type":"command","prop":${JSON.stringify(name)},"value":${valueJson}}`);
  if (p.type === 'binary') {
    return [
      el('button', { type: 'button', class: 'set', 'data-value': 'true', onclick: () => command('true') }, 'On'),
      ' ',
      el('button', { type: 'button', class: 'set', 'data-value': 'false', onclick: () => command('false') }, 'Off'),
    ];
  }
  if (p.type === 'select' && Array.isArray(p.options)) {
    const select = el('select', {}, p.options.map((o) => el('option', { value: o }, o)));
    if (driver.values.has(name)) select.value = driver.values.get(name);
    return [select, ' ', el('button', { type: 'button', class: 'set', onclick: () => command(JSON.stringify(select.value)) }, 'Set')];
  }
  const input = el('input', { type: p.type === 'number' ? 'number' : 'text', step: p.step ?? 'any', 'aria-label': name });
  return [input, ' ', el('button', {
    type: 'button', class: 'set', onclick: () => {
      const text = input.value.trim();
      if (p.type === 'number') {
        if (!/^-?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)?$/.test(text)) return flash(`${name}: enter a number`);
        command(text);
      } else {
        command(parseOrNull(text) !== null || text === 'null' ? text : JSON.stringify(text));
      }
    },
  }, 'Set')];
}

function propsTable(driver, descriptor, live) {
  const rows = Object.entries(descriptor.props).map(([name, p]) => {
    const has = driver?.values.has(name);
    const value = has ? driver.values.get(name) : undefined;
    return el('tr', { 'data-prop': name },
      el('td', {}, el('strong', {}, name), p.label ? el('div', { class: 'hint' }, p.label) : null),
      el('td', {}, p.type ?? ''),
      el('td', { class: 'range' }, rangeText(p)),
      el('td', { class: 'access' }, p.rw ? el('span', { class: 'rw' }, 'writable') : el('span', { class: 'ro' }, 'read-only')),
      live ? el('td', { class: has ? 'value' : 'value absent', 'data-value': has ? JSON.stringify(value) : '' }, has ? valueText(value) : '—') : null,
      live ? el('td', { class: 'control' }, commandControl(driver, name, p)) : null);
  });
  return el('table', { class: 'props' },
    el('tr', {}, ['property', 'type', 'range / options', 'access', live ? 'value' : null, live ? 'command' : null]
      .filter((h) => h !== null).map((h) => el('th', {}, h))),
    rows);
}

function cardHeader(descriptor, extra) {
  const ident = [descriptor.id, descriptor.kind, descriptor.class, [descriptor.vendor, descriptor.model].filter(Boolean).join(' ')]
    .filter(Boolean).join(' · ');
  return el('header', {}, el('h3', {}, descriptor.label ?? descriptor.id), el('span', { class: 'ident' }, ident), extra);
}

// The DPs a report can carry: the device's local_strategy ids (in the order
// written), each with its code and type.
function reportRows(driver) {
  const device = driver.device ?? {};
  const strategy = device.local_strategy;
  const tables = [device.status_range, device.function].filter((t) => t && typeof t === 'object');
  const typeOf = (code) => tables.map((t) => t[code]?.type).find(Boolean) ?? '';
  const rangeOf = (code) => {
    for (const t of tables) {
      let values = t[code]?.values;
      if (typeof values === 'string') values = parseOrNull(values);
      if (values && Array.isArray(values.range)) return values.range;
    }
    return null;
  };
  if (strategy && typeof strategy === 'object') {
    const ids = driver.dpOrder.length ? driver.dpOrder : Object.keys(strategy);
    return ids.map((id) => {
      const code = strategy[id]?.status_code ?? '';
      return { id, code, type: typeOf(code), range: rangeOf(code) };
    });
  }
  const codes = Object.keys(device.status_range ?? device.function ?? {});
  return codes.map((code) => ({ id: code, code, type: typeOf(code), range: rangeOf(code) }));
}

function reportForm(driver) {
  const rows = reportRows(driver).map((dp) => {
    let input;
    if (dp.type === 'Boolean') input = el('select', { class: 'dp-value' }, el('option', { value: 'true' }, 'true'), el('option', { value: 'false' }, 'false'));
    else if (dp.type === 'Enum' && dp.range) input = el('select', { class: 'dp-value' }, dp.range.map((o) => el('option', { value: o }, o)));
    else input = el('input', { class: 'dp-value', type: dp.type === 'Integer' ? 'number' : 'text', size: 8 });
    input.addEventListener('input', () => {
      include.checked = true;
    });
    input.addEventListener('change', () => {
      include.checked = true;
    });
    const include = el('input', { type: 'checkbox', class: 'include', 'aria-label': `include DP ${dp.id}` });
    return el('tr', { 'data-dp': dp.id, 'data-type': dp.type },
      el('td', {}, include), el('td', { class: 'dp-id' }, dp.id), el('td', {}, dp.code), el('td', { class: 'hint' }, dp.type), el('td', {}, input));
  });
  const channel = el('select', { class: 'channel' }, ['active', 'passive', 'state'].map((c) => el('option', { value: c }, c)));
  const form = el('form', { class: 'report' },
    el('div', {}, el('strong', {}, 'Report DPs'), ' channel ', channel, ' ', el('button', { type: 'submit', class: 'send-report' }, 'Send report')),
    el('table', {}, rows));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const parts = [];
    for (const row of form.querySelectorAll('tr[data-dp]')) {
      if (!row.querySelector('.include').checked) continue;
      const raw = row.querySelector('.dp-value').value.trim();
      const type = row.dataset.type;
      let json;
      if (type === 'Boolean') json = raw === 'true' ? 'true' : 'false';
      else if (type === 'Integer') {
        if (!/^-?[0-9]+$/.test(raw)) return flash(`DP ${row.dataset.dp}: enter an integer`);
        json = raw;
      } else if (type === 'Enum' || type === 'String' || type === 'Raw') json = JSON.stringify(raw);
      else json = parseOrNull(raw) !== null || raw === 'null' ? raw : JSON.stringify(raw);
      parts.push(`${JSON.stringify(row.dataset.dp)}:${json}`);
    }
    driveInput(driver.handle, `{"type":"message","channel":${JSON.stringify(channel.value)},"json":{${parts.join(',')}}}`);
    for (const box of form.querySelectorAll('.include')) box.checked = false;
  });
  return form;
}

function driveInput(handle, inputJson) {
  const now = nowText();
  if (now === null) return flash('now: enter a number');
  send(`{"op":"drive","handle":${handle},"now":${now},"input":${inputJson}}`);
  advanceNow();
}

function renderDriver(driver) {
  if (!driver.dom) {
    const bar = el('div', { class: 'drive-bar' },
      el('button', { type: 'button', 'data-action': 'connected', onclick: () => driveInput(driver.handle, '{"type":"connected"}') }, 'Connected'),
      el('button', { type: 'button', 'data-action': 'disconnected', onclick: () => driveInput(driver.handle, '{"type":"disconnected"}') }, 'Disconnected'),
      el('button', { type: 'button', 'data-action': 'view', onclick: () => send(`{"op":"view","handle":${driver.handle}}`) }, 'View'),
      el('button', { type: 'button', 'data-action': 'close', onclick: () => send(`{"op":"close","handle":${driver.handle}}`) }, 'Close'));
    driver.dom = {
      card: el('article', { class: 'card', 'data-handle': driver.handle }),
      head: el('div'),
      props: el('div'),
      bar,
      timers: el('div', { class: 'timers' }),
      form: reportForm(driver),
    };
    driver.dom.card.append(driver.dom.head, driver.dom.props, driver.dom.timers, bar, driver.dom.form);
    $('#cards').append(driver.dom.card);
  }
  const { card, head, props, timers, bar, form } = driver.dom;
  const device = driver.device ?? {};
  const descriptor = driver.descriptor ?? { id: device.id ?? '', label: device.name, props: {} };
  card.dataset.device = descriptor.id;
  card.classList.toggle('closed', driver.closed);
  const badges = [
    el('span', { class: 'badge' }, `handle ${driver.handle}`),
    el('span', { class: driver.linked ? 'badge on' : 'badge', 'data-state': 'linked' }, driver.linked ? 'linked' : 'not linked'),
    el('span', { class: driver.synced ? 'badge on' : 'badge', 'data-state': 'synced' }, driver.synced ? 'synced' : 'not synced'),
    driver.closed ? el('span', { class: 'badge closed' }, 'closed') : null,
  ];
  head.replaceChildren(cardHeader(descriptor, badges));
  props.replaceChildren(driver.descriptor ? propsTable(driver, descriptor, true)
    : el('p', { class: 'hint' }, 'No descriptor yet: the driver announces it when the device connects or reports.'));
  timers.replaceChildren(el('strong', {}, 'Timers'), driver.timers.length === 0 ? el('span', { class: 'hint' }, 'none armed') : '',
    ...driver.timers.map((name) => el('span', { class: 'timer', 'data-timer': name }, el('code', {}, name), ' ',
      el('button', { type: 'button', class: 'fire', disabled: driver.closed, onclick: () => driveInput(driver.handle, `{"type":"timer","name":${JSON.stringify(name)}}`) }, 'Fire'))));
  bar.hidden = driver.closed;
  form.hidden = driver.closed;
}

function renderDrivers() {
  $('#no-drivers').hidden = state.drivers.size > 0;
  for (const driver of state.drivers.values()) renderDriver(driver);
}

// ---------------------------------------------------------------------------
// Checks of the editors' texts, on the scratch engine.

// The offset in `text` of a line and a column that counts UTF-8 bytes.
function offsetOfByteColumn(text, line, column) {
  let start = 0;
  for (let l = 1; l < line; ++l) {
    const next = text.indexOf('\n', start);
    if (next === -1) break;
    start = next + 1;
  }
  let at = start;
  for (let bytes = 1; bytes < column && at < text.length && text[at] !== '\n'; ++at) {
    const unit = text.charCodeAt(at);
    if (unit >= 0xd800 && unit < 0xdc00) {
      bytes += 4;
      ++at;
    } else bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  }
  return at;
}

// The end of the token starting at `start`: a whole string, else up to the
// next delimiter.
function tokenEnd(text, start) {
  if (text[start] === '"') {
    for (let i = start + 1; i < text.length; ++i) {
      if (text[i] === '\\') ++i;
      else if (text[i] === '"') return i + 1;
    }
    return text.length;
  }
  let end = start;
  while (end < text.length && !',]}\n'.includes(text[end])) ++end;
  return Math.max(end, start + 1);
}

// The pack's problems: a syntax error; else what installing it says, and
// with the linter (the module of `kesvo lint`) every schema problem and the
// mistakes the engine meets only at run time, each at its place. `compact`
// is the pack to send when it installs, else null.
function packMessages() {
  const text = packEditor.text;
  const syntax = syntaxMessage(text, 'the pack');
  if (syntax) return { messages: [syntax], compact: null };
  const compact = compactJson(text);
  // An inline pack is validated as installing it would; a device of null
  // yields no plans, so this checks the pack alone.
  const reply = JSON.parse(state.scratch.eval(`{"op":"classify","rules":${compact},"device":null}`));
  let messages;
  if (state.linter) {
    messages = state.linter.lint(text).map((f) => {
      const start = offsetOfByteColumn(text, f.line, f.column);
      return { message: `${f.message} [${f.rule}]`, severity: f.severity, start, end: tokenEnd(text, start), pointer: f.pointer };
    });
    // The linter repeats what installing says; should they ever differ,
    // the engine's word is shown too.
    if (!reply.ok && !messages.some((m) => m.message.startsWith(reply.error))) {
      messages.unshift({ message: reply.error, ...placeOfRulesMessage(text, reply.error) });
    }
  } else {
    messages = reply.ok ? [] : [{ message: reply.error, ...placeOfRulesMessage(text, reply.error) }];
  }
  return { messages, compact: reply.ok ? compact : null };
}

function checkPack() {
  const { messages, compact } = packMessages();
  showMessages($('#pack-messages'), packEditor, messages, 'The pack is valid.');
  const status = $('#pack-status');
  status.textContent = compact === null ? 'does not install' : messages.length ? 'installs, with warnings' : 'installs';
  status.className = compact === null ? 'status error' : 'status ok';
  // How many checks the pack's text has had, for whoever waits for one.
  $('#pack-messages').dataset.checks = String(Number($('#pack-messages').dataset.checks ?? 0) + 1);
  checkDevice();
}

function checkDevice() {
  saveEditedDevice();
  renderTabs();
  const messages = [];
  const deviceSyntax = syntaxMessage(deviceEditor.text, 'the device');
  if (deviceSyntax) messages.push(deviceSyntax);
  const optionsText = optionsEditor.text.trim();
  const optionsSyntax = optionsText ? syntaxMessage(optionsEditor.text, 'the options') : null;
  if (optionsSyntax) messages.push({ ...optionsSyntax, label: 'options ' });
  const plans = $('#plans');
  const preview = $('#preview');
  const { compact: pack } = packMessages();
  if (messages.length || pack === null) {
    showMessages($('#device-messages'), deviceEditor, messages);
    plans.replaceChildren(el('p', { class: 'hint' }, pack === null ? 'Fix the pack first.' : 'Fix the device first.'));
    preview.replaceChildren();
    return;
  }
  const device = compactJson(deviceEditor.text);
  const options = optionsText ? `,"options":${compactJson(optionsEditor.text)}` : '';
  const classified = JSON.parse(state.scratch.eval(`{"op":"classify","rules":${pack},"device":${device}}`));
  const created = JSON.parse(state.scratch.eval(`{"op":"create","rules":${pack}${options},"device":${device}}`));
  for (const reply of [classified, created]) {
    if (!reply.ok && !messages.some((m) => m.message === reply.error)) messages.push({ message: reply.error });
  }
  showMessages($('#device-messages'), deviceEditor, messages, 'The device builds a driver.');
  if (classified.ok) {
    plans.replaceChildren(classified.value.length === 0 ? el('p', { class: 'hint' }, 'No entity of the pack matches this device.')
      : el('table', { class: 'plans' },
        el('tr', {}, ['platform', 'entity', 'roles → DPs', 'depends on'].map((h) => el('th', {}, h))),
        classified.value.map((plan) => el('tr', { 'data-key': plan.key },
          el('td', {}, plan.platform), el('td', {}, plan.key),
          el('td', {}, Object.entries(plan.roles ?? {}).map(([role, r]) => el('div', {}, el('code', {}, role), ` → ${r.code} (${r.kind})`))),
          el('td', {}, (plan.depends_on ?? []).join(', '))))));
  } else {
    plans.replaceChildren();
  }
  const descriptor = created.ok ? created.value.driver?.assembly?.descriptor : null;
  preview.replaceChildren(descriptor ? el('article', { class: 'card preview' },
    cardHeader(descriptor, el('span', { class: 'badge' }, 'assembled device')), propsTable(null, descriptor, false)) : '');
}

// ---------------------------------------------------------------------------
// Devices being edited.

function saveEditedDevice() {
  const d = state.devices[state.selected];
  if (d) {
    d.device = deviceEditor.text;
    d.options = optionsEditor.text;
  }
}

function renderTabs() {
  const tabs = $('#device-tabs');
  tabs.replaceChildren(...state.devices.map((d, i) => {
    let name = `device ${i + 1}`;
    const id = parseOrNull(d.device)?.id;
    if (typeof id === 'string' && id) name = id;
    return el('button', {
      type: 'button', class: i === state.selected ? 'selected' : '', 'data-device': name,
      onclick: () => selectDevice(i),
    }, name);
  }));
}

function selectDevice(index) {
  saveEditedDevice();
  state.selected = index;
  deviceEditor.text = state.devices[index]?.device ?? '';
  optionsEditor.text = state.devices[index]?.options ?? '';
  renderTabs();
  checkDevice();
}

// ---------------------------------------------------------------------------
// Sessions: saved, linked and restored.

function currentSession() {
  saveEditedDevice();
  return {
    kesvo_playground: 1,
    rules_id: rulesId(),
    pack: packEditor.text,
    devices: state.devices.map((d) => ({ device: d.device, options: d.options })),
    now: $('#now').value,
    requests: state.log.map((entry) => entry.request),
  };
}

async function freshEngine() {
  state.engine = await instantiateEngine(state.module);
  state.log = [];
  state.installed.clear();
  state.drivers.clear();
  $('#log').replaceChildren();
  $('#cards').replaceChildren($('#no-drivers'));
}

async function restore(session) {
  if (!session || session.kesvo_playground !== 1) throw new Error('not a playground session');
  await freshEngine();
  $('#rules-id').value = session.rules_id ?? 'home';
  packEditor.text = session.pack ?? '';
  state.devices = (session.devices ?? []).map((d) => ({ device: d.device ?? '', options: d.options ?? '' }));
  if (state.devices.length === 0) state.devices.push({ device: '{}', options: '' });
  state.selected = 0;
  deviceEditor.text = state.devices[0].device;
  optionsEditor.text = state.devices[0].options;
  for (const request of session.requests ?? []) send(request);
  $('#now').value = session.now ?? '0';
  renderTabs();
  checkPack();
}

const toBase64Url = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
};
const fromBase64Url = (text) => Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), (c) => c.charCodeAt(0));

async function streamBytes(bytes, transform) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(transform)).arrayBuffer());
}

// The fragment carrying a session: #session= and the JSON text, compressed
// (deflate) and in base64url.
async function sessionFragment(session) {
  const bytes = new TextEncoder().encode(JSON.stringify(session));
  return `#session=${toBase64Url(await streamBytes(bytes, new CompressionStream('deflate-raw')))}`;
}

async function sessionOfFragment(hash) {
  const found = /^#session=([A-Za-z0-9_-]+)$/.exec(hash);
  if (!found) return null;
  const bytes = await streamBytes(fromBase64Url(found[1]), new DecompressionStream('deflate-raw'));
  return JSON.parse(new TextDecoder().decode(bytes));
}

// The bundled example: the pack, the lamp and the curtain of examples/, and
// the requests of examples/session.jsonl.
async function exampleSession() {
  const fetchText = async (name) => {
    const response = await fetch(new URL(name, examplesUrl));
    if (!response.ok) throw new Error(`cannot load examples/${name}: ${response.status}`);
    return response.text();
  };
  const [pack, lamp, curtain, lines] = await Promise.all(['home-pack.json', 'lamp.json', 'curtain.json', 'session.jsonl'].map(fetchText));
  const requests = lines.split('\n').filter((line) => line.trim() && !line.startsWith('//'));
  const devices = [{ device: lamp, options: '' }, { device: curtain, options: '' }];
  // Each device's options as its open request gives them.
  const opens = requests.filter((r) => r.startsWith('{"op":"open"'));
  opens.forEach((request, i) => {
    const options = member(readJson(request), 'options')?.value;
    if (options && devices[i]) devices[i].options = JSON.stringify(nodeValue(request, options), null, 2);
  });
  return { kesvo_playground: 1, rules_id: 'home', pack, devices, now: '0', requests };
}

function flash(message, ok = false) {
  const status = $('#engine-status');
  status.textContent = message;
  status.className = ok ? 'status ok' : 'status error';
}

function download(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const a = el('a', { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// ---------------------------------------------------------------------------
// Start.

function debounce(fn, ms) {
  let timer = null;
  return () => {
    clearTimeout(timer);
    timer = setTimeout(fn, ms);
  };
}

async function main() {
  packEditor = new Editor($('#pack-editor'), debounce(checkPack, 250));
  deviceEditor = new Editor($('#device-editor'), debounce(checkDevice, 250));
  optionsEditor = new Editor($('#options-editor'), debounce(checkDevice, 250));

  state.module = await compileEngine(import.meta.resolve('kesvo-engine/kesvo_engine.wasm'));
  state.scratch = await instantiateEngine(state.module);
  try {
    state.linter = await instantiateLinter(await compileLinter(import.meta.resolve('kesvo-engine/kesvo_lint.wasm')));
  } catch (err) {
    // Without the linter the page shows what installing says, one problem
    // at a time.
    console.info(`the pack linter is not available: ${err.message}`);
  }
  await freshEngine();

  const example = await exampleSession();
  $('#example-link').href = await sessionFragment(example);
  // The link again while its fragment is the page's: no hashchange, so
  // restore it here.
  $('#example-link').addEventListener('click', (event) => {
    if (new URL($('#example-link').href).hash !== location.hash) return;
    event.preventDefault();
    restoreFromFragment();
  });

  $('#install').addEventListener('click', () => {
    const { compact, messages } = packMessages();
    if (compact === null) {
      showMessages($('#pack-messages'), packEditor, messages);
      return;
    }
    send(`{"op":"install_rules","rules_id":${JSON.stringify(rulesId())},"rules":${compact}}`);
  });
  $('#open').addEventListener('click', () => {
    saveEditedDevice();
    const d = state.devices[state.selected];
    let device;
    let options = '';
    try {
      device = compactJson(d.device);
      if (d.options.trim()) options = `,"options":${compactJson(d.options)}`;
    } catch {
      return flash('fix the device first');
    }
    send(`{"op":"open","rules_id":${JSON.stringify(rulesId())},"device":${device}${options}}`);
  });
  $('#add-device').addEventListener('click', () => {
    saveEditedDevice();
    state.devices.push({ device: '{\n  "id": "",\n  "category": "",\n  "status_range": {}\n}\n', options: '' });
    selectDevice(state.devices.length - 1);
  });
  $('#remove-device').addEventListener('click', () => {
    if (state.devices.length <= 1) return;
    state.devices.splice(state.selected, 1);
    state.selected = Math.min(state.selected, state.devices.length - 1);
    deviceEditor.text = state.devices[state.selected].device;
    optionsEditor.text = state.devices[state.selected].options;
    selectDevice(state.selected);
  });
  $('#raw-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const text = $('#raw').value.trim();
    if (!text) return;
    send(text);
    $('#raw').value = '';
  });
  $('#save').addEventListener('click', () => download('kesvo-session.json', `${JSON.stringify(currentSession(), null, 2)}\n`));
  $('#load').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    try {
      await restore(JSON.parse(await file.text()));
      flash(`restored ${file.name}`, true);
    } catch (err) {
      flash(`cannot restore ${file.name}: ${err.message}`);
    }
    event.target.value = '';
  });
  $('#share').addEventListener('click', async () => {
    const fragment = await sessionFragment(currentSession());
    history.replaceState(null, '', fragment);
    const field = $('#share-url');
    field.value = location.href;
    field.hidden = false;
    field.select();
    flash('the link to this session is in the address bar', true);
  });
  $('#reset').addEventListener('click', async () => {
    history.replaceState(null, '', location.pathname);
    $('#share-url').hidden = true;
    await restore({ ...example, requests: [] });
    flash('engine ready', true);
  });
  window.addEventListener('hashchange', () => restoreFromFragment());

  if (!(await restoreFromFragment())) await restore({ ...example, requests: [] });
  flash('engine ready', true);
  document.body.dataset.ready = 'true';
}

async function restoreFromFragment() {
  let session;
  try {
    session = await sessionOfFragment(location.hash);
  } catch (err) {
    flash(`the link holds no readable session: ${err.message}`);
    return false;
  }
  if (!session) return false;
  try {
    await restore(session);
    flash('session restored from the link', true);
    return true;
  } catch (err) {
    flash(`cannot restore the session: ${err.message}`);
    return false;
  }
}

// For tests and the console: the session and its log.
window.kesvoPlayground = { state, currentSession, restore, sessionFragment };

main().catch((err) => {
  flash(`the engine did not start: ${err.message}`);
  document.body.dataset.ready = 'failed';
  console.error(err);
});
