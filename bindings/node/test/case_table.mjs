// Reads the request/reply tables of tests/cases (JSON Lines), the same format
// the native case runner reads:
//   "request"       the request as a JSON value, sent as its compact text, or
//   "request_text"  the exact request text, or
//   "request_hex"   the request bytes in hex;
//   "reply"         the expected reply as a JSON value, compared as compact
//                   text, or
//   "reply_text"    the exact expected reply text;
//   "note"          optional description.
// Lines starting with "//" and blank lines are skipped.
//
// "request" and "reply" are taken as they are written in the line, with only
// the whitespace outside strings removed: parsing them into JavaScript values
// would lose what the engine must reproduce (1.0 against 1, integers past
// 2^53, member order of numeric keys).
import { readdirSync, readFileSync } from 'node:fs';

export const casesRoot = new URL('../../../tests/cases/', import.meta.url);

// Every *.jsonl under `dir`, sorted, as paths relative to it.
export function caseFiles(dir = casesRoot) {
  const found = [];
  const walk = (rel) => {
    for (const entry of readdirSync(new URL(rel, dir), { withFileTypes: true })) {
      const path = rel + entry.name;
      if (entry.isDirectory()) walk(path + '/');
      else if (entry.name.endsWith('.jsonl')) found.push(path);
    }
  };
  walk('');
  return found.sort();
}

// JSON tokens: strings, punctuation, whitespace runs, and literals (numbers,
// true, false, null).
const kToken = /"(?:[^"\\]|\\.)*"|[{}[\],:]|[ \t\n\r]+|[^{}[\],:" \t\n\r]+/gy;
const isSpace = (tok) => tok.charCodeAt(0) <= 0x20;

// The members of the JSON object text `line` as compact texts, by key.
export function rawMembers(line) {
  const tokens = [];
  for (let pos = 0; pos < line.length; pos = kToken.lastIndex) {
    kToken.lastIndex = pos;
    const m = kToken.exec(line);
    if (m === null) throw new Error('not a JSON text');
    if (!isSpace(m[0])) tokens.push(m[0]);
  }
  if (tokens[0] !== '{') throw new Error('not an object');
  const members = new Map();
  let i = 1;
  while (i < tokens.length && tokens[i] !== '}') {
    const key = JSON.parse(tokens[i]);
    if (tokens[i + 1] !== ':') throw new Error('expected `:`');
    let depth = 0;
    const start = i + 2;
    let j = start;
    for (; j < tokens.length; ++j) {
      const t = tokens[j];
      if (t === '{' || t === '[') ++depth;
      else if (t === '}' || t === ']') {
        if (depth === 0) break;
        --depth;
      } else if (t === ',' && depth === 0) break;
    }
    members.set(key, tokens.slice(start, j).join(''));
    i = tokens[j] === ',' ? j + 1 : j;
  }
  return members;
}

function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length >> 1);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

// The cases of one file, in order: {line, request (string or bytes),
// expected, note} or, for a line that is no valid case, {line, error}.
export function readCases(rel, dir = casesRoot) {
  const text = readFileSync(new URL(rel, dir), 'utf8');
  const cases = [];
  text.split('\n').forEach((line, index) => {
    const lineNo = index + 1;
    if (/^[ \t\r]*$/.test(line) || line.startsWith('//')) return;
    let parsed;
    let raw;
    try {
      parsed = JSON.parse(line);
      if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) throw new Error('not an object');
      raw = rawMembers(line);
    } catch (err) {
      cases.push({ line: lineNo, error: `malformed case: ${err.message}` });
      return;
    }
    let request;
    if (raw.has('request')) request = raw.get('request');
    else if (typeof parsed.request_text === 'string') request = parsed.request_text;
    else if (typeof parsed.request_hex === 'string') request = hexBytes(parsed.request_hex);
    else {
      cases.push({ line: lineNo, error: 'case without request' });
      return;
    }
    let expected;
    if (raw.has('reply')) expected = raw.get('reply');
    else if (typeof parsed.reply_text === 'string') expected = parsed.reply_text;
    else {
      cases.push({ line: lineNo, error: 'case without reply' });
      return;
    }
    cases.push({ line: lineNo, request, expected, note: typeof parsed.note === 'string' ? parsed.note : '' });
  });
  return cases;
}
