// JSON texts as the editors hold them: a reader that keeps where each value
// and member name is (for messages at their place) and the order of members
// as written (JavaScript objects put integer-like keys first, which would
// reorder a report such as {"20":true,"22":500,"21":"white"}), and the
// compact form of a text that keeps every literal as written (1.0 stays
// 1.0), so the engine sees exactly what the editor holds.

export class JsonSyntaxError extends Error {
  constructor(message, offset) {
    super(message);
    this.name = 'JsonSyntaxError';
    this.offset = offset;
  }
}

const kNumber = /-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?/y;
const kString = /"(?:[^"\\\u0000-\u001f]|\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4}))*"/y;

// Reads `text` into nodes {kind, start, end} (offsets in UTF-16 units):
// objects have `members` [{key, keyStart, keyEnd, value}], arrays `items`.
// A syntax error throws a JsonSyntaxError with the offset at fault.
export function readJson(text) {
  let pos = 0;
  const space = () => {
    while (pos < text.length && ' \t\n\r'.includes(text[pos])) ++pos;
  };
  const fail = (what) => {
    throw new JsonSyntaxError(pos >= text.length ? `unexpected end of text, expected ${what}` : `expected ${what}`, pos);
  };
  const string = () => {
    kString.lastIndex = pos;
    const m = kString.exec(text);
    if (!m) fail('a string');
    pos += m[0].length;
    return m[0];
  };
  const value = (depth) => {
    if (depth > 256) throw new JsonSyntaxError('nesting too deep', pos);
    space();
    const start = pos;
    const c = text[pos];
    if (c === '{') {
      ++pos;
      const members = [];
      space();
      if (text[pos] === '}') {
        ++pos;
        return { kind: 'object', start, end: pos, members };
      }
      for (;;) {
        space();
        const keyStart = pos;
        const key = JSON.parse(string());
        const keyEnd = pos;
        space();
        if (text[pos] !== ':') fail('`:`');
        ++pos;
        members.push({ key, keyStart, keyEnd, value: value(depth + 1) });
        space();
        if (text[pos] === ',') {
          ++pos;
          continue;
        }
        if (text[pos] === '}') {
          ++pos;
          return { kind: 'object', start, end: pos, members };
        }
        fail('`,` or `}`');
      }
    }
    if (c === '[') {
      ++pos;
      const items = [];
      space();
      if (text[pos] === ']') {
        ++pos;
        return { kind: 'array', start, end: pos, items };
      }
      for (;;) {
        items.push(value(depth + 1));
        space();
        if (text[pos] === ',') {
          ++pos;
          continue;
        }
        if (text[pos] === ']') {
          ++pos;
          return { kind: 'array', start, end: pos, items };
        }
        fail('`,` or `]`');
      }
    }
    if (c === '"') {
      string();
      return { kind: 'string', start, end: pos };
    }
    for (const word of ['true', 'false', 'null']) {
      if (text.startsWith(word, pos)) {
        pos += word.length;
        return { kind: 'literal', start, end: pos };
      }
    }
    kNumber.lastIndex = pos;
    const m = kNumber.exec(text);
    if (!m) fail('a value');
    pos += m[0].length;
    return { kind: 'number', start, end: pos };
  };
  const root = value(0);
  space();
  if (pos < text.length) fail('the end of the text');
  return root;
}

// The line and column (both from 1; the column in characters) of an offset.
export function lineColumn(text, offset) {
  let line = 1;
  let lineStart = 0;
  for (let i = 0; i < offset && i < text.length; ++i) {
    if (text[i] === '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return { line, column: offset - lineStart + 1 };
}

// The JavaScript value of a node.
export const nodeValue = (text, node) => JSON.parse(text.slice(node.start, node.end));

export function member(node, key) {
  return node?.kind === 'object' ? node.members.find((m) => m.key === key) ?? null : null;
}

// The node at a JSON Pointer's tokens, as far as the path leads: {node,
// rest} where `rest` are the tokens not found.
export function walk(root, tokens) {
  let node = root;
  for (let i = 0; i < tokens.length; ++i) {
    const token = tokens[i];
    let next = null;
    if (node.kind === 'object') next = member(node, token)?.value ?? null;
    else if (node.kind === 'array' && /^(0|[1-9][0-9]*)$/.test(token)) next = node.items[Number(token)] ?? null;
    if (next === null) return { node, rest: tokens.slice(i) };
    node = next;
  }
  return { node, rest: [] };
}

// Unescaped tokens of a pointer such as /platforms/a~1b.
export const pointerTokens = (pointer) =>
  pointer === '' ? [] : pointer.slice(1).split('/').map((t) => t.replace(/~1/g, '/').replace(/~0/g, '~'));

// The text without the whitespace between tokens; strings and numbers are
// kept as written.
export function compactJson(text) {
  const root = readJson(text); // throws on a syntax error
  let out = '';
  let pos = root.start;
  const end = root.end;
  while (pos < end) {
    const c = text[pos];
    if (c === '"') {
      kString.lastIndex = pos;
      const m = kString.exec(text);
      out += m[0];
      pos += m[0].length;
    } else {
      if (!' \t\n\r'.includes(c)) out += c;
      ++pos;
    }
  }
  return out;
}
