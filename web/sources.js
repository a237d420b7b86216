// The embedded sources: read at the first need, and laid out line by line with the calls
// in them as links.
import { hashOf } from './address.js';
import { decodeSource } from './decode.js';
import { el } from './elements.js';

const SOURCE_MAX_LINES = 3000; // lines of one function's source shown at most

export // The embedded sources: one line of base64 per file, each a gzip member, read when a
// function of the file is shown.
class Sources {
  // `text` returns the text of the sources' element, read at the first need.
  constructor(graph, text) {
    this.graph = graph;
    this.text = text;
    this.parts = null;
    this.cache = new Map(); // file -> Promise of its lines, or of null
  }

  get available() {
    return this.graph.d.sources === true;
  }

  // Returns a promise of the lines of file `file` (without their line ends), or of null
  // when the page holds no source of it.
  lines(file) {
    if (!this.available || file < 0) return Promise.resolve(null);
    if (!this.cache.has(file)) this.cache.set(file, this.read(file));
    return this.cache.get(file);
  }

  read(file) {
    this.parts ??= this.text().split('\n');
    const base64 = this.parts[file];
    return base64 ? decodeSource(base64) : Promise.resolve(null);
  }
}

// Returns the last line (from 1) of the function defined at line `from` of `lines`: where
// its braces close, and never at or past `limit`, the line of the next definition.
export function functionEnd(lines, from, limit) {
  let depth = 0;
  let opened = false;
  let comment = false;
  const last = Math.min(lines.length, limit - 1, from + SOURCE_MAX_LINES - 1);
  for (let ln = from; ln <= last; ln++) {
    const s = lines[ln - 1];
    for (let i = 0; i < s.length; i++) {
      const c = s[i];
      if (comment) {
        if (c === '*' && s[i + 1] === '/') {
          comment = false;
          i++;
        }
      } else if (c === '/' && s[i + 1] === '*') {
        comment = true;
        i++;
      } else if (c === '/' && s[i + 1] === '/') {
        break;
      } else if (c === '"' || c === "'") {
        for (i++; i < s.length && s[i] !== c; i++) if (s[i] === '\\') i++;
      } else if (c === '{') {
        depth++;
        opened = true;
      } else if (c === '}') {
        depth--;
        if (opened && depth <= 0) return ln;
      }
    }
  }
  return last;
}

// Lays out lines `from` .. `to` of `lines` into `box`, each with its number (a link to the
// template's target when there is one) and, where `calls` (line -> name -> node) says a
// call stands, the called name as a link to its entry. The line `mark` is marked.
export function renderSource(graph, box, file, lines, from, to, calls, mark) {
  const frag = document.createDocumentFragment();
  const ident = /[A-Za-z_$][A-Za-z0-9_$]*/g;
  let chunk = null; // 100 lines at a time, left out of the browser's work out of sight
  for (let ln = from; ln <= to; ln++) {
    if ((ln - from) % 100 === 0) {
      chunk = el('div', 'chunk');
      frag.append(chunk);
    }
    const row = el('div', ln === mark ? 'line mark-line' : 'line');
    row.dataset.line = String(ln);
    const href = graph.linkTo(file, ln);
    const num = el(href ? 'a' : 'span', 'ln', String(ln));
    if (href) num.href = href;
    const code = el('span', 'code');
    const text = lines[ln - 1] ?? '';
    const here = calls?.get(ln);
    if (here) {
      let last = 0;
      const linked = new Set(); // the first use of a name on its line is the call
      for (const m of text.matchAll(ident)) {
        const node = here.get(m[0]);
        if (node === undefined || linked.has(m[0])) continue;
        linked.add(m[0]);
        if (m.index > last) code.append(text.slice(last, m.index));
        const a = el('a', graph.isDefined(node) ? 'call' : 'call undef', m[0]);
        a.href = hashOf(graph, node);
        code.append(a);
        last = m.index + m[0].length;
      }
      if (last < text.length) code.append(text.slice(last));
    } else {
      code.textContent = text;
    }
    row.append(num, code);
    chunk.append(row);
  }
  box.replaceChildren(frag);
}
