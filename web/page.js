// The call graph page: reads the graph embedded in the page and lets the reader search it by
// name or file, pick a function, open its callees and callers one level at a time and read
// its source. Every name, path and source byte from the data goes into the document as
// text, never as markup.
'use strict';

(() => {
  const MAX_RESULTS = 50; // names listed at once in the search results
  const MAX_FILES = 10; // files listed at once in the search results
  const CHILD_BATCH = 100; // tree children laid out per step
  const BATCH_ROWS = 50; // tree rows the browser skips together while out of sight
  const ROOT_BATCH = 200; // roots (or groups of roots) laid out per step
  const TABLE_BATCH = 50; // rows of an overview's table laid out per step
  const FILTER_FROM = 10; // a tree whose root has more children than this gets a filter
  const SOURCE_MAX_LINES = 3000; // lines of one function's source shown at most
  // Schemes a link template may use: editors and web sites, never one that runs script.
  const SCHEMES = new Set([
    'http',
    'https',
    'file',
    'vscode',
    'vscode-insiders',
    'vscodium',
    'idea',
    'subl',
    'txmt',
  ]);

  const $ = (id) => document.getElementById(id);

  // Makes an element with the given class and text.
  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // Names and paths of the data are isolated from the text around them, so that a direction
  // one sets (a right-to-left override, say) ends with it: in the document each is an
  // element of its own (class iso, name or path, isolated by the style sheet); in a string
  // (a title, a tooltip) it stands between a left-to-right isolate and its end.

  // Returns `text`, a name or a path, as it is put into its isolate: a pop of an isolate
  // (U+2069) that no initiator in it opened gets one at its start, and an initiator left
  // open is closed at its end, so that the isolate around it ends where it ends.
  function balanced(text) {
    if (!/[\u2066-\u2069]/.test(text)) return text;
    let open = 0;
    let unopened = 0;
    for (const c of text) {
      if (c === '\u2069') {
        if (open > 0) open--;
        else unopened++;
      } else if (c >= '\u2066' && c <= '\u2068') {
        open++;
      }
    }
    return '\u2066'.repeat(unopened) + text + '\u2069'.repeat(open);
  }

  // Returns `text`, a name or a path, isolated for a string.
  const isolate = (text) => `\u2066${balanced(text)}\u2069`;

  // Returns an element of class `className` holding `text`, a name or a path, isolated.
  const isolated = (text, tag = 'span', className = 'iso') => el(tag, className, balanced(text));

  const plural = (k, one, many) => `${k.toLocaleString('en')} ${k === 1 ? one : many}`;

  // ---- The graph ----------------------------------------------------------------------------

  // Nodes are numbers: 0 .. F-1 are the defined functions, F .. F+U-1 the names no input
  // defines. The data comes in columns; the callers are derived here from the calls.
  class Graph {
    constructor(d) {
      if (d.schema !== 'corvane-graph-page' || d.version !== 2) {
        throw new Error('the embedded data is not the data of a corvane-graph page');
      }
      this.d = d;
      this.paths = d.paths;
      this.names = d.names;
      const F = d.summary.functions;
      const total = d.summary.calls;
      this.F = F;
      this.count = d.names.length;
      this.fileLines = column(d.fileLines, this.paths.length); // lines + 1; 0: skipped
      // The functions of each file: they come file by file.
      const perFile = column(d.fileFunctions, this.paths.length);
      this.fileStart = new Int32Array(this.paths.length + 1);
      this.fnFile = new Int32Array(F);
      for (let i = 0; i < this.paths.length; i++) {
        this.fileStart[i + 1] = this.fileStart[i] + perFile[i];
        this.fnFile.fill(i, this.fileStart[i], this.fileStart[i + 1]);
      }
      this.fnLine = column(d.fnLine, F);
      // The calls of function f are to[callStart[f] .. callStart[f+1]); the lines of call k
      // are fnLine[f] + at[lineStart[k] .. lineStart[k+1]).
      const nCalls = column(d.nCalls, F);
      this.callStart = new Int32Array(F + 1);
      for (let f = 0; f < F; f++) this.callStart[f + 1] = this.callStart[f] + nCalls[f];
      this.to = column(d.to, total);
      const nLines = column(d.nLines, total);
      this.lineStart = new Int32Array(total + 1);
      for (let k = 0; k < total; k++) this.lineStart[k + 1] = this.lineStart[k] + nLines[k];
      this.at = column(d.at, this.lineStart[total]);
      for (let i = 0; i < this.at.length; i++) this.at[i] = unfold(this.at[i]);
      const roots = column(d.roots);
      for (let i = 0, r = 0; i < roots.length; i++) roots[i] = r += unfold(roots[i]);
      this.roots = roots;
      this.callerStart = null; // made at the first need: see callersIndex()
      this.callerIds = null;
      this.nameHex = new Map();
      for (let i = 0; i + 1 < d.nameHex.length; i += 2)
        this.nameHex.set(d.nameHex[i], d.nameHex[i + 1]);
      // Names defined more than once; every other name stands for one node.
      this.shared = new Map();
      for (const ids of d.duplicates) this.shared.set(this.names[ids[0]], ids);
      this.byName = null; // name -> first node, made at the first lookup
      this.byPath = null; // path -> file, likewise
      this.nameIndex = null; // made at the first search
      this.pathIndex = null;
      this.link = linkTemplate(d.link);
      this.linkRefused = d.link !== '' && this.link === null;
    }

    isDefined(n) {
      return n < this.F;
    }

    // Returns the file that defines `n`, or -1 for an undefined name.
    fileIdOf(n) {
      return n < this.F ? this.fnFile[n] : -1;
    }

    // Returns the path of the file that defines `n`, or '' for an undefined name.
    fileOf(n) {
      return n < this.F ? this.paths[this.fnFile[n]] : '';
    }

    // Returns the lines of call k of function f.
    linesOf(f, k) {
      const base = this.fnLine[f];
      const out = [];
      for (let i = this.lineStart[k]; i < this.lineStart[k + 1]; i++) out.push(base + this.at[i]);
      return out;
    }

    // Returns [{node, lines}] for every distinct callee of `n`, in order of first call.
    callees(n) {
      if (n >= this.F) return [];
      const out = [];
      for (let k = this.callStart[n]; k < this.callStart[n + 1]; k++)
        out.push({ node: this.to[k], lines: this.linesOf(n, k), k });
      return out;
    }

    calleeCount(n) {
      return n < this.F ? this.callStart[n + 1] - this.callStart[n] : 0;
    }

    // Derives the callers of each node from the calls, ascending: those of n are
    // callerIds[callerStart[n] .. callerStart[n+1]). Made once, after the page is ready or
    // at the first need.
    callersIndex() {
      if (this.callerStart !== null) return;
      const count = this.count;
      const total = this.to.length;
      this.callerStart = new Int32Array(count + 1);
      for (let k = 0; k < total; k++) this.callerStart[this.to[k] + 1]++;
      for (let n = 0; n < count; n++) this.callerStart[n + 1] += this.callerStart[n];
      this.callerIds = new Int32Array(total);
      const next = this.callerStart.slice(0, count);
      for (let f = 0; f < this.F; f++) {
        for (let k = this.callStart[f]; k < this.callStart[f + 1]; k++)
          this.callerIds[next[this.to[k]]++] = f;
      }
    }

    // Returns the ids of the functions that call `n`, ascending.
    callers(n) {
      this.callersIndex();
      return this.callerIds.subarray(this.callerStart[n], this.callerStart[n + 1]);
    }

    callerCount(n) {
      this.callersIndex();
      return this.callerStart[n + 1] - this.callerStart[n];
    }

    // Returns the call of function `caller` to `n` (an index of `to`), or -1.
    callIndex(caller, n) {
      for (let k = this.callStart[caller]; k < this.callStart[caller + 1]; k++) {
        if (this.to[k] === n) return k;
      }
      return -1;
    }

    // Returns the lines at which function `caller` calls `n`.
    callLines(caller, n) {
      const k = this.callIndex(caller, n);
      return k < 0 ? [] : this.linesOf(caller, k);
    }

    // Returns what the data tells beyond the direct calls, each part read at its first need
    // (a page without these members reads nothing): `what` is 'isStatic' or 'conditional'
    // (a flag by function), 'fnVia' (function -> macro), 'undefMacro' (an undefined name
    // that is a macro left as written -> the macro), 'lineVia' (the macro of each line
    // of a call, an index of `macros`, or -1), 'conditionalLine' (a flag by line of a call),
    // 'indirect' (function -> [{name, lines}]), 'referrers' (function -> the functions that
    // refer to it, ascending), 'unowned' (function -> references outside any function) or
    // 'unused' (the functions nothing uses, [{n, why}], the surest first).
    fact(what) {
      this.factsRead ??= new Map();
      if (!this.factsRead.has(what)) this.factsRead.set(what, this.readFact(what));
      return this.factsRead.get(what);
    }

    readFact(what) {
      const d = this.d;
      const flags = (text, size) => {
        const out = new Uint8Array(size);
        if (text) {
          let i = 0;
          for (const step of column(text)) out[(i += step)] = 1;
        }
        return out;
      };
      // Pairs of (the difference from the entry before, a value).
      const pairs = (text, each) => {
        if (!text) return;
        const c = column(text);
        for (let i = 0, at = 0; i + 1 < c.length; i += 2) each((at += c[i]), c[i + 1]);
      };
      switch (what) {
        case 'isStatic':
          return flags(d.static, this.F);
        case 'conditional':
          return flags(d.condFns, this.F);
        case 'conditionalLine':
          return d.condCalls ? flags(d.condCalls, this.at.length) : null;
        case 'macros': {
          const at = d.macroAt ? column(d.macroAt) : new Int32Array(0);
          return (d.macros ?? []).map((name, i) => {
            const file = (at[2 * i] ?? 0) - 1;
            return { name, path: file >= 0 ? this.paths[file] : '', line: at[2 * i + 1] };
          });
        }
        case 'fnVia': {
          const out = new Map();
          const macros = this.fact('macros');
          pairs(d.fnVia, (f, m) => out.set(f, macros[m]));
          return out;
        }
        case 'undefMacro': {
          const out = new Map();
          const macros = this.fact('macros');
          pairs(d.undefMacro, (n, m) => out.set(n, macros[m]));
          return out;
        }
        case 'lineVia': {
          if (!d.callVia) return null;
          const out = new Int32Array(this.at.length).fill(-1);
          pairs(d.callVia, (line, m) => (out[line] = m));
          return out;
        }
        case 'indirect': {
          const out = new Map();
          if (!d.indirect) return out;
          const c = column(d.indirect);
          for (let i = 0, f = 0; i + 2 < c.length; ) {
            f += c[i++];
            const name = d.indirectNames[c[i++]];
            const lines = [];
            for (let n = c[i++]; n > 0; n--) lines.push(this.fnLine[f] + unfold(c[i++]));
            if (!out.has(f)) out.set(f, []);
            out.get(f).push({ name, lines });
          }
          return out;
        }
        case 'referrers': {
          const out = new Map();
          pairs(d.refs, (f, target) => {
            const list = out.get(target) ?? [];
            if (list.at(-1) !== f) list.push(f);
            out.set(target, list);
          });
          return out;
        }
        case 'unowned': {
          const out = new Map();
          pairs(d.unowned, (f, count) => out.set(f, count));
          return out;
        }
        case 'unused': {
          // What --unused lists, in its order: (function, index of its reason's text).
          const c = d.unused ? column(d.unused) : new Int32Array(0);
          const out = [];
          for (let i = 0; i + 1 < c.length; i += 2) {
            out.push({ n: c[i], why: d.unusedWhy[c[i + 1]] });
          }
          return out;
        }
        default:
          throw new Error(`no fact ${what}`);
      }
    }

    isStatic(n) {
      return n < this.F && this.d.static !== undefined && this.fact('isStatic')[n] === 1;
    }

    // Returns {name, path, line} of the macro that made line `i` of call k (i from 0), or
    // undefined; the path is '' where the macro's place is not known.
    viaOf(k, i) {
      if (k < 0 || this.d.callVia === undefined) return undefined;
      const m = this.fact('lineVia')[this.lineStart[k] + i];
      return m >= 0 ? this.fact('macros')[m] : undefined;
    }

    // Returns whether a condition may exclude line `i` of call k.
    isConditional(k, i) {
      if (k < 0 || this.d.condCalls === undefined) return false;
      return this.fact('conditionalLine')[this.lineStart[k] + i] === 1;
    }

    // Returns every node that carries the same name as `n`.
    namesakes(n) {
      return this.shared.get(this.names[n]) ?? [n];
    }

    // Returns the functions of file `file`, in text order.
    functionsOf(file) {
      const out = [];
      for (let f = this.fileStart[file]; f < this.fileStart[file + 1]; f++) out.push(f);
      return out;
    }

    // Returns the first node named `name`, or -1.
    find(name) {
      if (this.byName === null) {
        this.byName = new Map();
        for (let n = this.count - 1; n >= 0; n--) this.byName.set(this.names[n], n);
      }
      return this.byName.get(name) ?? -1;
    }

    // Returns the file of path `path`, or -1.
    findFile(path) {
      if (this.byPath === null) {
        this.byPath = new Map();
        for (let i = this.paths.length - 1; i >= 0; i--) this.byPath.set(this.paths[i], i);
      }
      return this.byPath.get(path) ?? -1;
    }

    // Returns the address fragment of `n`: the name, and the file where the name is shared.
    hashOf(n) {
      const name = encodeURIComponent(this.names[n]);
      return this.shared.has(this.names[n])
        ? `#${name}@${encodeURIComponent(this.fileOf(n))}`
        : `#${name}`;
    }

    // Returns the address fragment of file `file`: '@' and the path ('@' starts no name's
    // fragment, where it is escaped).
    fileHash(file) {
      return `#@${encodeURIComponent(this.paths[file])}`;
    }

    // Returns what an address fragment (without its '#') names: {node} or {file}, or null.
    fromHash(fragment) {
      const decode = (s) => {
        try {
          return decodeURIComponent(s);
        } catch {
          return s;
        }
      };
      if (fragment.startsWith('@')) {
        const file = this.findFile(decode(fragment.slice(1)));
        return file >= 0 ? { file } : null;
      }
      const whole = this.find(decode(fragment));
      if (whole >= 0) return { node: whole };
      // '@' is escaped inside names and paths, so the first one is the separator.
      const at = fragment.indexOf('@');
      if (at < 0) return null;
      const first = this.find(decode(fragment.slice(0, at)));
      if (first < 0) return null;
      const path = decode(fragment.slice(at + 1));
      return { node: this.namesakes(first).find((n) => this.fileOf(n) === path) ?? first };
    }

    // Returns the link of the template to `line` of file `file`, or null without one.
    linkTo(file, line) {
      if (this.link === null || file < 0) return null;
      const path = (p) => p.split('/').map(encodeURIComponent).join('/');
      return this.link.replace(/\{(path|abspath|line)\}/g, (_, k) => {
        if (k === 'line') return encodeURIComponent(String(line));
        const abs = this.d.absPaths?.[file] ?? this.paths[file];
        return path(k === 'path' ? this.paths[file] : abs);
      });
    }

    // Returns the overview of grouping `by` (from parseGrouping), made once.
    overview(by) {
      this.overviews ??= new Map();
      if (!this.overviews.has(by.grouping)) this.overviews.set(by.grouping, new Overview(this, by));
      return this.overviews.get(by.grouping);
    }

    // Returns the most directory names a file's path has.
    directoryDepth() {
      let most = 0;
      for (const p of this.paths) most = Math.max(most, groupOf(p, { file: true }).split('/').filter(Boolean).length - 1);
      return most;
    }

    // Returns the grouping the overview opens with when the page was not made with one: by
    // directory to the first depth that makes more than one group, else by file.
    defaultGrouping() {
      if (this.chosenGrouping) return this.chosenGrouping;
      this.chosenGrouping = 'file';
      const most = this.directoryDepth();
      for (let depth = 1; depth <= most; depth++) {
        const groups = new Set(this.paths.map((p) => groupOf(p, { file: false, depth })));
        if (groups.size > 1) {
          this.chosenGrouping = `dir:${depth}`;
          break;
        }
      }
      return this.chosenGrouping;
    }

    searchNames() {
      this.nameIndex ??= new SearchIndex(this.names);
      return this.nameIndex;
    }

    searchPaths() {
      this.pathIndex ??= new SearchIndex(this.paths);
      return this.pathIndex;
    }
  }

  // The digits of the data's columns: base64's alphabet, each digit five bits of a number,
  // lowest first; a digit from the upper half says more digits follow.
  const DIGIT = (() => {
    const t = new Int8Array(128);
    const a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (let i = 0; i < a.length; i++) t[a.charCodeAt(i)] = i;
    return t;
  })();

  // Returns the numbers of a column; `count` of them when it is known beforehand.
  function column(text, count) {
    if (count === undefined) {
      count = 0;
      for (let i = 0; i < text.length; i++) if (DIGIT[text.charCodeAt(i) & 127] < 32) count++;
    }
    const out = new Int32Array(count);
    let k = 0;
    let v = 0;
    let shift = 0;
    for (let i = 0; i < text.length; i++) {
      const d = DIGIT[text.charCodeAt(i) & 127];
      v |= (d & 31) << shift;
      if (d < 32) {
        out[k++] = v;
        v = 0;
        shift = 0;
      } else {
        shift += 5;
      }
    }
    return out;
  }

  // Returns the number that `z` holds folded (0, 1, 2, 3 ... for 0, -1, 1, -2 ...).
  const unfold = (z) => (z >>> 1) ^ -(z & 1);

  // Returns `template` when it is a usable link template: a scheme of SCHEMES before any
  // placeholder, and no placeholder but {path}, {abspath} and {line}; else null.
  function linkTemplate(template) {
    if (typeof template !== 'string' || template === '') return null;
    const m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(template);
    if (m === null || !SCHEMES.has(m[1].toLowerCase())) return null;
    if (/\{(?!(?:path|abspath|line)\})/.test(template)) return null;
    return template;
  }

  // Finds strings by any part of them, ignoring case: all of them, lower-cased, stand in one
  // string, one a line, so a query is one indexOf scan over it rather than one per string.
  class SearchIndex {
    constructor(names) {
      this.starts = new Int32Array(names.length + 1);
      const lower = new Array(names.length);
      let pos = 1;
      for (let n = 0; n < names.length; n++) {
        lower[n] = names[n].toLowerCase().replace(/\n/g, ' ');
        this.starts[n] = pos;
        pos += lower[n].length + 1;
      }
      this.starts[names.length] = pos;
      this.text = '\n' + lower.join('\n') + '\n';
    }

    // Returns {nodes, total}: up to `max` indexes whose string holds `query` (whole ones
    // first, then those that begin with it, then the rest, each group in input order) and
    // the number of all that hold it.
    find(query, max) {
      const q = query.toLowerCase().replace(/\n/g, ' ');
      const exact = [];
      const prefix = [];
      const other = [];
      let total = 0;
      if (q === '') return { nodes: [], total };
      const starts = this.starts;
      let lo = 0;
      let pos = this.text.indexOf(q, 1);
      while (pos >= 0) {
        // The string that holds `pos`: a binary search from the last one found.
        let hi = starts.length - 1;
        while (lo + 1 < hi) {
          const mid = (lo + hi) >> 1;
          if (starts[mid] <= pos) lo = mid;
          else hi = mid;
        }
        const n = lo;
        const end = starts[n + 1] - 1;
        if (pos + q.length <= end) {
          total++;
          if (pos === starts[n]) {
            if (pos + q.length === end) {
              if (exact.length < max) exact.push(n);
            } else if (prefix.length < max) {
              prefix.push(n);
            }
          } else if (other.length < max) {
            other.push(n);
          }
          pos = this.text.indexOf(q, end + 1);
        } else {
          pos = this.text.indexOf(q, pos + 1);
        }
      }
      return { nodes: exact.concat(prefix, other).slice(0, max), total };
    }
  }

  // ---- The overview -------------------------------------------------------------------------

  // Returns the grouping that the text `grouping` names ('file', 'dir' or 'dir:N' from 1), or
  // null.
  function parseGrouping(grouping) {
    if (grouping === 'file') return { file: true, depth: Infinity, grouping };
    if (grouping === 'dir') return { file: false, depth: Infinity, grouping };
    const m = /^dir:([1-9][0-9]{0,8})$/.exec(grouping);
    return m ? { file: false, depth: Number(m[1]), grouping } : null;
  }

  // Returns the group of the file at `path` as the program's overview makes it: the path
  // itself, or its directory cut to `by.depth` names ('.' for none); a leading './' is
  // dropped and repeated slashes count as one.
  function groupOf(path, by) {
    const names = [];
    for (const name of path.split('/')) {
      if (name !== '' && !(name === '.' && names.length === 0)) names.push(name);
    }
    if (!by.file) {
      names.pop(); // the file's own name
      if (names.length > by.depth) names.length = by.depth;
    }
    const group = (path.startsWith('/') ? '/' : '') + names.join('/');
    return group === '' ? '.' : group;
  }

  // The graph aggregated into groups of files: for each group its files, its functions and
  // the calls made inside it, out of it and into it; for each pair of groups the calls from
  // one into the other, the most first. Calls of undefined names are not counted. Made when
  // the overview is shown, never before.
  class Overview {
    constructor(graph, by) {
      const g = graph;
      this.graph = g;
      this.by = by;
      this.names = [];
      this.files = [];
      this.index = new Map(); // name -> group
      this.fileGroup = new Int32Array(g.paths.length);
      for (let file = 0; file < g.paths.length; file++) {
        const name = groupOf(g.paths[file], by);
        let k = this.index.get(name);
        if (k === undefined) {
          k = this.names.length;
          this.index.set(name, k);
          this.names.push(name);
          this.files.push([]);
        }
        this.fileGroup[file] = k;
        this.files[k].push(file);
      }
      const G = this.names.length;
      this.functions = new Float64Array(G);
      this.inside = new Float64Array(G);
      this.out = new Float64Array(G);
      this.in = new Float64Array(G);
      const between = new Map(); // from * G + to -> calls
      for (let f = 0; f < g.F; f++) {
        const a = this.fileGroup[g.fnFile[f]];
        this.functions[a]++;
        for (let k = g.callStart[f]; k < g.callStart[f + 1]; k++) {
          const t = g.to[k];
          if (t >= g.F) continue;
          const b = this.fileGroup[g.fnFile[t]];
          const calls = g.lineStart[k + 1] - g.lineStart[k];
          if (a === b) {
            this.inside[a] += calls;
          } else {
            between.set(a * G + b, (between.get(a * G + b) ?? 0) + calls);
            this.out[a] += calls;
            this.in[b] += calls;
          }
        }
      }
      this.edges = Array.from(between, ([key, calls]) => ({
        from: Math.floor(key / G),
        to: key % G,
        calls,
      })).sort((x, y) => y.calls - x.calls || x.from - y.from || x.to - y.to);
      // The groups that hold a function, the most functions first, then in input order.
      this.groups = [];
      for (let k = 0; k < G; k++) if (this.functions[k] > 0) this.groups.push(k);
      this.groups.sort((x, y) => this.functions[y] - this.functions[x] || x - y);
    }

    // Returns the functions of group `k`, in input order.
    functionsOf(k) {
      return this.files[k].flatMap((file) => this.graph.functionsOf(file));
    }

    // Returns [{caller, k}] for the calls from group `a` into group `b`: the caller and its
    // call (an index of the graph's `to`), in input order.
    callsBetween(a, b) {
      const g = this.graph;
      const out = [];
      for (const f of this.functionsOf(a)) {
        for (let k = g.callStart[f]; k < g.callStart[f + 1]; k++) {
          const t = g.to[k];
          if (t < g.F && this.fileGroup[g.fnFile[t]] === b) out.push({ caller: f, k });
        }
      }
      return out;
    }
  }

  // ---- Sources ------------------------------------------------------------------------------

  // The embedded sources: one line of base64 per file, each a gzip member, read when a
  // function of the file is shown.
  class Sources {
    constructor(graph) {
      this.graph = graph;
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

    async read(file) {
      this.parts ??= $('source-data').textContent.split('\n');
      const base64 = this.parts[file];
      if (!base64) return null;
      let bytes;
      if (typeof Uint8Array.fromBase64 === 'function') {
        bytes = Uint8Array.fromBase64(base64);
      } else {
        const binary = atob(base64);
        bytes = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      }
      const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      const buffer = await new Response(stream).arrayBuffer();
      // Bytes that are no UTF-8 are shown as U+FFFD; a NUL as the sign for it.
      const text = new TextDecoder('utf-8').decode(buffer).replace(/\0/g, '\u2400');
      const lines = text.split('\n');
      if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
      return lines.map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
    }
  }

  // Returns the last line (from 1) of the function defined at line `from` of `lines`: where
  // its braces close, and never at or past `limit`, the line of the next definition.
  function functionEnd(lines, from, limit) {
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
  function renderSource(graph, box, file, lines, from, to, calls, mark) {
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
          a.href = graph.hashOf(node);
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

  // ---- Pieces of the page -------------------------------------------------------------------

  // Returns the text of an address fragment's part, or the part as it stands when it is no
  // URI encoding.
  function decodeFragment(s) {
    try {
      return decodeURIComponent(s);
    } catch {
      return s;
    }
  }

  // Returns the mark Corvane prints after a name: "()" when defined or a macro left as
  // written, "(*)" when not.
  function markOf(graph, n) {
    return graph.isDefined(n) || graph.fact('undefMacro').has(n) ? '()' : '(*)';
  }

  // Returns a link to node `n`: its name and mark.
  function nodeLink(graph, n) {
    const a = isolated(graph.names[n], 'a', graph.isDefined(n) ? 'name' : 'name undef');
    a.href = graph.hashOf(n);
    const frag = document.createDocumentFragment();
    frag.append(a, el('span', 'mark', markOf(graph, n)));
    return frag;
  }

  // Returns "path:line" as an element that breaks only after a '/' or between lines, never
  // inside a name or a number; the path is isolated from the lines after it.
  function siteText(path, lines, tag = 'span', className = 'site') {
    const span = el(tag, className);
    const text = el('span', 'iso');
    const parts = balanced(path).split('/');
    parts.forEach((part, i) => {
      text.append(i + 1 < parts.length ? `${part}/` : part);
      if (i + 1 < parts.length) text.append(el('wbr'));
    });
    span.append(text);
    if (lines.length > 0) span.append(el('span', 'lines', `:${lines.join(', ')}`));
    return span;
  }

  // Appends to `box` the lines of `call` ({lines, file, k}), each a link to the template's
  // target when there is one, marked with the macro that made it and when a condition may
  // exclude it.
  // A line that is no link is one to click for the source in a tree (`className`
  // 'call-line'), else only text.
  function appendCallLines(graph, box, call, className = 'call-line') {
    call.lines.forEach((line, i) => {
      if (i > 0) box.append(', ');
      const href = graph.linkTo(call.file, line);
      const a = el(href ? 'a' : 'span', href ? 'call-line' : className, String(line));
      if (href) a.href = href;
      a.cvLine = line;
      box.append(a);
      const via = graph.viaOf(call.k, i);
      if (via) box.append(' ', viaMark(via));
      if (graph.isConditional(call.k, i)) box.append(' ', el('span', 'cond', '(conditional)'));
    });
  }

  // Returns the mark of a call or a definition that macro `via` ({name, path, line}) made.
  function viaMark(via) {
    const mark = el('span', 'via', 'via ');
    mark.append(isolated(via.name));
    const name = isolate(via.name);
    mark.title = via.path
      ? `made by the macro ${name}, defined at ${isolate(via.path)}:${via.line}`
      : `made by the macro ${name}`;
    return mark;
  }

  const staticBadge = () => el('span', 'badge', 'static');

  function countsTitle(up, down) {
    return `${up} caller${up === 1 ? '' : 's'}, ${down} callee${down === 1 ? '' : 's'}`;
  }

  // The shape of every tree item, cloned for each: twisty, name, mark, recursion mark,
  // counts, own file, call site; the parts an item does not need are removed from its copy.
  const ITEM = (() => {
    const li = el('li');
    li.setAttribute('role', 'treeitem');
    li.tabIndex = -1;
    const row = el('div', 'row');
    const twisty = el('span', 'twisty');
    twisty.setAttribute('aria-hidden', 'true');
    const link = el('a', 'name');
    link.tabIndex = -1;
    row.append(
      twisty,
      link,
      el('span', 'mark'),
      ' ',
      el('span', 'mark rec'),
      ' ',
      el('span', 'counts'),
      ' ',
      el('span', 'own'),
      ' ',
      el('span', 'site'),
    );
    li.append(row);
    return li;
  })();

  // ---- Trees (the WAI-ARIA tree pattern) ----------------------------------------------------

  // One tree of callees or of callers below a root. Items are laid out when their parent
  // opens, never before; an item whose node already stands on its path is marked as a
  // recursion and does not open. Which items are open is kept in the history entry, so
  // that Back and reload open them again.
  class Tree {
    constructor(page, ul, direction) {
      this.page = page;
      this.graph = page.graph;
      this.ul = ul;
      this.direction = direction; // 'callees' or 'callers'
      this.filter = $(`${direction}-filter`);
      this.current = null; // the item reached with Tab
      this.keepFocus = false; // whether the next tree laid out takes the focus
      this.root = null;
      ul.addEventListener('keydown', (e) => this.onKey(e));
      ul.addEventListener('click', (e) => this.onClick(e));
      // The focused row is marked by a class of its own, not by a selector on the item's
      // :focus, whose change would make the browser look again at every row below an open
      // item.
      ul.addEventListener('focusin', (e) => e.target.firstChild?.classList?.add('focused'));
      ul.addEventListener('focusout', (e) => e.target.firstChild?.classList?.remove('focused'));
      this.filter.addEventListener('input', () => {
        this.refilter();
        this.page.saveSoon();
      });
    }

    // Returns [{node, lines, file}] for the children of `n`; `lines` are the lines of the
    // calls that join them, in `file`.
    children(n) {
      const g = this.graph;
      if (this.direction === 'callees') {
        const file = g.fileIdOf(n);
        return g.callees(n).map((c) => ({ node: c.node, lines: c.lines, file, k: c.k }));
      }
      return Array.from(g.callers(n), (c) => {
        const k = g.callIndex(c, n);
        return { node: c, lines: g.linesOf(c, k), file: g.fileIdOf(c), k };
      });
    }

    childCount(n) {
      return this.direction === 'callees'
        ? this.graph.calleeCount(n)
        : this.graph.callerCount(n);
    }

    // Lays out the tree of `root`, its first level open, then opens what `state` (from
    // saved()) held open.
    show(root, state) {
      const count = this.childCount(root);
      $(`${this.ul.id}-none`).hidden = count > 0;
      this.filter.hidden = count <= FILTER_FROM;
      this.filter.value = state?.filter ?? '';
      this.ul.replaceChildren();
      const item = this.makeItem(root, null, null, 0);
      this.root = item;
      this.ul.append(item);
      item.tabIndex = 0;
      this.current = item;
      if (item.hasAttribute('aria-expanded')) this.expand(item);
      if (state) this.restore(state);
      // A function picked from this tree by keyboard: the focus stays in the tree.
      if (this.keepFocus) item.focus();
      this.keepFocus = false;
    }

    makeItem(n, parent, call, index) {
      const g = this.graph;
      const li = ITEM.cloneNode(true);
      li.cvNode = n;
      li.cvParent = parent;
      li.cvIndex = index;
      li.cvCall = call;
      const [, link, mark, rec, count, own, where] = li.firstChild.children;
      link.textContent = balanced(g.names[n]);
      link.href = g.hashOf(n);
      mark.textContent = markOf(g, n);
      if (!g.isDefined(n)) link.classList.add('undef');
      if (g.isStatic(n)) mark.after(' ', staticBadge());
      let recursion = false;
      for (let p = parent; p !== null; p = p.cvParent) {
        if (p.cvNode === n) {
          recursion = true;
          break;
        }
      }
      if (recursion) {
        rec.textContent = '(recursion)';
        li.classList.add('recursion');
      } else {
        rec.previousSibling.remove();
        rec.remove();
        if (this.childCount(n) > 0) li.setAttribute('aria-expanded', 'false');
      }
      const up = g.callerCount(n);
      const down = g.calleeCount(n);
      count.textContent = `↑${up} ↓${down}`;
      count.title = countsTitle(up, down);
      // A callee's own file and line; a caller's file is that of its calls, shown after.
      if (call !== null && this.direction === 'callees' && g.isDefined(n)) {
        own.replaceWith(siteText(g.fileOf(n), [g.fnLine[n]], 'span', 'own'));
      } else {
        own.previousSibling.remove();
        own.remove();
      }
      if (call !== null) {
        const lines = el('span', 'site');
        if (this.direction === 'callees') {
          lines.append(`called at line${call.lines.length === 1 ? '' : 's'} `);
        } else {
          lines.append('calls it at ');
          lines.append(siteText(g.paths[call.file], []));
          lines.append(':');
        }
        appendCallLines(g, lines, call);
        where.replaceWith(lines);
      } else {
        where.previousSibling.remove();
        where.remove();
      }
      return li;
    }

    // Opens `li`, laying out its children the first time.
    expand(li) {
      if (li.getAttribute('aria-expanded') !== 'false') return;
      let group = li.cvGroup;
      if (!group) {
        group = el('ul');
        group.setAttribute('role', 'group');
        li.append(group);
        li.cvGroup = group;
        li.cvChildren = this.children(li.cvNode);
        li.cvShown = this.selection(li);
        li.cvFrom = 0;
        this.layOut(li);
      }
      group.hidden = false;
      li.setAttribute('aria-expanded', 'true');
    }

    // Returns the indexes of the children of `li` to lay out: all, or at the root those
    // that the filter lets through.
    selection(li) {
      const all = li.cvChildren;
      const q = li === this.root ? this.filter.value.trim().toLowerCase() : '';
      const out = [];
      for (let i = 0; i < all.length; i++) {
        if (q === '') {
          out.push(i);
          continue;
        }
        const n = all[i].node;
        const g = this.graph;
        if (g.names[n].toLowerCase().includes(q) || g.fileOf(n).toLowerCase().includes(q))
          out.push(i);
      }
      return out;
    }

    // Lays out the next batch of the children of `li`, with an item to show more. A batch
    // stands in an element of its own (no role of its own in the tree), which the browser
    // leaves out of its work while it is out of sight: a key or a frame costs the same
    // with 100 rows open or 25,000.
    layOut(li) {
      const all = li.cvChildren;
      const shown = li.cvShown;
      const from = li.cvFrom;
      const to = Math.min(shown.length, from + CHILD_BATCH);
      const frag = document.createDocumentFragment();
      let batch = null;
      for (let i = from; i < to; i++) {
        if ((i - from) % BATCH_ROWS === 0) {
          batch = el('div', 'batch');
          batch.setAttribute('role', 'none');
          frag.append(batch);
        }
        const c = all[shown[i]];
        batch.append(this.makeItem(c.node, li, c, shown[i]));
      }
      li.cvFrom = to;
      if (li.cvMoreItem) li.cvMoreItem.remove();
      li.cvMoreItem = null;
      li.cvGroup.append(frag);
      if (to < shown.length) {
        const more = el('li', 'more', `Show more (${shown.length - to} left)`);
        more.setAttribute('role', 'treeitem');
        more.tabIndex = -1;
        more.cvMore = li;
        li.cvMoreItem = more;
        li.cvGroup.append(more);
      }
    }

    // Lays out the root's children again after the filter changed.
    refilter() {
      const li = this.root;
      if (!li?.cvGroup) return;
      li.cvGroup.replaceChildren();
      li.cvMoreItem = null;
      li.cvShown = this.selection(li);
      li.cvFrom = 0;
      this.layOut(li);
      const none = $(`${this.ul.id}-none`);
      const filtered = this.filter.value.trim() !== '' && li.cvShown.length === 0;
      none.hidden = !filtered && this.childCount(li.cvNode) > 0;
      if (filtered) none.textContent = 'Nothing matches the filter.';
      else
        none.textContent =
          this.direction === 'callees' ? 'It calls no function.' : 'No function calls it.';
      if (this.current && !this.current.isConnected) this.focusable(li);
    }

    collapse(li) {
      if (li.getAttribute('aria-expanded') !== 'true') return;
      li.cvGroup.hidden = true;
      li.setAttribute('aria-expanded', 'false');
    }

    // Replaces a "show more" item with the next batch, keeping the focus in place.
    showMore(more) {
      const li = more.cvMore;
      const focused = document.activeElement === more;
      const before = li.cvGroup.childElementCount;
      this.layOut(li);
      const batch = li.cvGroup.children[before - 1]; // where the "show more" item stood
      if (focused) this.focus(batch?.firstElementChild ?? null);
    }

    // Returns the first and the last item below `li` (a batch's or the "show more" one).
    firstChild(li) {
      const first = li.cvGroup?.firstElementChild;
      return first?.classList.contains('batch') ? first.firstElementChild : (first ?? null);
    }

    lastChild(li) {
      const last = li.cvGroup?.lastElementChild;
      return last?.classList.contains('batch') ? last.lastElementChild : (last ?? null);
    }

    // Returns the item after `li` among its siblings, across batches, or null.
    nextSibling(li) {
      if (li.nextElementSibling) return li.nextElementSibling;
      const after = li.parentElement.classList.contains('batch')
        ? li.parentElement.nextElementSibling
        : null;
      return after?.classList.contains('batch') ? after.firstElementChild : (after ?? null);
    }

    previousSibling(li) {
      if (li.previousElementSibling) return li.previousElementSibling;
      const box = li.parentElement.classList.contains('batch') ? li.parentElement : li;
      const before = box.previousElementSibling;
      return before?.classList.contains('batch') ? before.lastElementChild : (before ?? null);
    }

    // Returns the items laid out below `li`.
    childItems(li) {
      return li.cvGroup ? li.cvGroup.querySelectorAll(':scope > .batch > li, :scope > .more') : [];
    }

    // Returns the path of child indexes from the root to `li`, as "i.j.k" ('' for the root).
    pathOf(li) {
      const out = [];
      for (let p = li; p.cvParent !== null; p = p.cvParent) out.push(p.cvIndex);
      return out.reverse().join('.');
    }

    // Returns what to keep of this tree: the filter and, for each open item, its path and
    // how many children it shows.
    saved() {
      const open = [];
      for (const li of this.ul.querySelectorAll('[aria-expanded="true"]')) {
        open.push([this.pathOf(li), li.cvFrom]);
      }
      return { filter: this.filter.value, open };
    }

    // Opens again the items that `state` holds open, parents first.
    restore(state) {
      const entries = [...(state.open ?? [])].sort(
        (a, b) => a[0].split('.').length - b[0].split('.').length,
      );
      for (const [path, from] of entries) {
        let li = this.root;
        for (const part of path === '' ? [] : path.split('.')) {
          const index = Number(part);
          if (li.getAttribute('aria-expanded') !== 'true') this.expand(li);
          let child = null;
          for (;;) {
            for (const c of this.childItems(li)) {
              if (c.cvIndex === index && !c.cvMore) child = c;
            }
            if (child || li.cvFrom >= (li.cvShown?.length ?? 0)) break;
            this.layOut(li);
          }
          li = child;
          if (!li) break;
        }
        if (!li) continue;
        this.expand(li);
        while (li.cvGroup && li.cvFrom < Math.min(from, li.cvShown.length)) this.layOut(li);
      }
    }

    // Returns the item below `li` in the tree as seen, or null: found from its place, not
    // by listing the open items.
    next(li) {
      if (li.getAttribute('aria-expanded') === 'true' && this.firstChild(li))
        return this.firstChild(li);
      for (let p = li; p; p = this.parentItem(p)) {
        const after = this.nextSibling(p);
        if (after) return after;
      }
      return null;
    }

    // Returns the item above `li` in the tree as seen, or null.
    previous(li) {
      const before = this.previousSibling(li);
      if (!before) return this.parentItem(li);
      return this.last(before);
    }

    // Returns the last item seen at or below `li`.
    last(li) {
      let p = li;
      while (p.getAttribute('aria-expanded') === 'true' && this.lastChild(p)) p = this.lastChild(p);
      return p;
    }

    parentItem(li) {
      return li.cvMore ?? li.cvParent;
    }

    // Makes `li` the one item reached with Tab, without moving the focus.
    focusable(li) {
      if (this.current) this.current.tabIndex = -1;
      this.current = li;
      li.tabIndex = 0;
    }

    // Moves the focus to `li`, the one item of the tree reached with Tab.
    // Moves the focus to `li` and brings its row (not the rows below it) into sight.
    focus(li) {
      if (!li) return;
      this.focusable(li);
      li.focus({ preventScroll: true });
      li.firstChild.scrollIntoView({ block: 'nearest' });
    }

    onKey(e) {
      const li = e.target.closest('[role=treeitem]');
      if (!li || e.altKey || e.ctrlKey || e.metaKey) return;
      const expanded = li.getAttribute('aria-expanded');
      switch (e.key) {
        case 'ArrowDown':
          this.focus(this.next(li));
          break;
        case 'ArrowUp':
          this.focus(this.previous(li));
          break;
        case 'ArrowRight':
          if (li.cvMore) this.showMore(li);
          else if (expanded === 'false') {
            this.expand(li);
            this.page.saveSoon();
          } else if (expanded === 'true') this.focus(this.firstChild(li));
          break;
        case 'ArrowLeft':
          if (expanded === 'true') {
            this.collapse(li);
            this.page.saveSoon();
          } else this.focus(this.parentItem(li));
          break;
        case 'Home':
          this.focus(this.root);
          break;
        case 'End':
          this.focus(this.last(this.root));
          break;
        case 'Enter': {
          if (li.cvMore) {
            this.showMore(li);
            this.page.saveSoon();
            break;
          }
          const hash = this.graph.hashOf(li.cvNode);
          if (hash !== location.hash) {
            this.keepFocus = true;
            this.page.go(hash);
          }
          break;
        }
        default:
          return;
      }
      e.preventDefault();
    }

    onClick(e) {
      const li = e.target.closest('[role=treeitem]');
      if (!li) return;
      if (li.cvMore) {
        this.showMore(li);
        this.page.saveSoon();
        return;
      }
      const line = e.target.closest('.call-line');
      if (line && line.tagName !== 'A') {
        // The line of a call, in the source of the function that makes it.
        const caller = this.direction === 'callees' ? li.cvParent.cvNode : li.cvNode;
        this.page.showSource(caller, line.cvLine);
        return;
      }
      if (e.target.closest('a')) return; // the name is a link to the function
      this.focus(li);
      const expanded = li.getAttribute('aria-expanded');
      if (expanded === 'false') this.expand(li);
      else if (expanded === 'true') this.collapse(li);
      this.page.saveSoon();
    }
  }

  // ---- The page -----------------------------------------------------------------------------

  class Page {
    constructor(graph) {
      this.graph = graph;
      this.sources = new Sources(graph);
      this.callees = new Tree(this, $('callees'), 'callees');
      this.callers = new Tree(this, $('callers'), 'callers');
      this.node = -1;
      this.saveTimer = 0;
      this.sourceToken = 0;
    }

    // Keeps what is open in the history entry a moment from now (the browser limits how
    // often an entry may change), or at once before the page or the entry is left.
    saveSoon() {
      clearTimeout(this.saveTimer);
      this.saveTimer = setTimeout(() => this.save(), 300);
    }

    save() {
      clearTimeout(this.saveTimer);
      this.saveTimer = 0;
      if (this.node < 0) return;
      history.replaceState(
        { callees: this.callees.saved(), callers: this.callers.saved() },
        '',
      );
    }

    // Goes to `hash`, keeping first what is open here.
    go(hash) {
      this.save();
      location.hash = hash;
    }

    showSummary() {
      const g = this.graph;
      const s = g.d.summary;
      $('summary').textContent = [
        plural(s.files, 'file scanned', 'files scanned'),
        plural(s.skipped, 'skipped', 'skipped'),
        plural(s.functions, 'function', 'functions'),
        plural(s.calls, 'call', 'calls'),
        plural(s.undefined, 'undefined name', 'undefined names'),
      ].join(' · ');
      const reasons = g.d.reasons;
      if (reasons.length > 0) {
        $('skipped-title').textContent = plural(
          reasons.length / 2,
          'file skipped',
          'files skipped',
        );
        const list = $('skipped-list');
        for (let i = 0; i + 1 < reasons.length; i += 2) {
          const li = el('li');
          li.append(isolated(g.paths[reasons[i]], 'span', 'path'), `: ${reasons[i + 1]}`);
          list.append(li);
        }
        $('skipped').hidden = false;
      }
      const footer = [];
      if (g.d.generator) footer.push(`Made by ${g.d.generator}.`);
      if (g.linkRefused)
        footer.push('The link template was refused: its scheme is not one the page allows.');
      $('generator').textContent = footer.join(' ');
    }

    // The functions nothing uses, as --unused lists them: the surest first, each with how
    // sure and why ("certain: static, nothing uses it").
    showUnused() {
      const g = this.graph;
      const unused = g.fact('unused');
      $('unused-title').textContent = `Unused (${unused.length.toLocaleString('en')})`;
      const ranks = new Map();
      for (const { why } of unused) {
        const rank = why.slice(0, why.indexOf(':'));
        ranks.set(rank, (ranks.get(rank) ?? 0) + 1);
      }
      $('unused-note').textContent =
        unused.length === 0
          ? 'No function is unused.'
          : 'Functions nothing calls or refers to that are no entry point, the surest first: ' +
            [...ranks].map(([rank, count]) => `${count.toLocaleString('en')} ${rank}`).join(', ') +
            '.';
      const via = g.fact('fnVia');
      batched($('unused'), $('unused-more'), unused, ({ n, why }) => {
        const li = el('li');
        const reason = el('span', 'muted why', ` (${why}`);
        if (why.endsWith('macro ')) reason.append(isolated(via.get(n)?.name ?? ''));
        reason.append(')');
        li.append(nodeLink(g, n), ' ', siteText(g.fileOf(n), [g.fnLine[n]]), reason);
        return li;
      });
    }

    // The roots: in input order as one list when they are few or in one directory, else
    // grouped by directory, each group laid out when it is opened.
    showRoots() {
      const g = this.graph;
      const roots = g.roots;
      $('roots-title').textContent = `Roots (${roots.length.toLocaleString('en')})`;
      const dirOf = (n) => {
        const p = g.fileOf(n);
        const slash = p.lastIndexOf('/');
        return slash < 0 ? '' : p.slice(0, slash + 1);
      };
      const groups = new Map();
      if (roots.length > ROOT_BATCH) {
        for (const n of roots) {
          const d = dirOf(n);
          if (!groups.has(d)) groups.set(d, []);
          groups.get(d).push(n);
        }
      }
      const rootItem = (n) => {
        const li = el('li');
        li.append(nodeLink(g, n), ' ', siteText(g.fileOf(n), [g.fnLine[n]]));
        return li;
      };
      if (groups.size <= 1) {
        batched($('roots'), $('roots-more'), roots, rootItem);
        return;
      }
      const dirs = plural(groups.size, 'directory', 'directories');
      $('roots-note').textContent = `Functions that no other function calls, in ${dirs}.`;
      $('roots').classList.add('groups');
      batched($('roots'), $('roots-more'), [...groups], ([dir, list]) => {
        const li = el('li');
        const details = el('details');
        const summary = el('summary');
        summary.append(
          siteText(dir === '' ? './' : dir, [], 'span', 'path'),
          ` (${list.length.toLocaleString('en')})`,
        );
        details.append(summary);
        details.addEventListener(
          'toggle',
          () => {
            const ol = el('ol');
            const button = el('button');
            button.type = 'button';
            details.append(ol, button);
            batched(ol, button, list, rootItem);
          },
          { once: true },
        );
        li.append(details);
        return li;
      });
    }

    // The search box: a combobox whose list holds the best matches, names then files.
    setUpSearch() {
      const g = this.graph;
      const input = $('search');
      const list = $('results');
      const count = $('result-count');
      let active = -1;

      const setActive = (i) => {
        const options = list.children;
        if (active >= 0 && options[active]) options[active].setAttribute('aria-selected', 'false');
        active = i;
        if (active >= 0 && options[active]) {
          options[active].setAttribute('aria-selected', 'true');
          input.setAttribute('aria-activedescendant', options[active].id);
          options[active].scrollIntoView({ block: 'nearest' });
        } else {
          input.removeAttribute('aria-activedescendant');
        }
      };
      const close = () => {
        list.hidden = true;
        input.setAttribute('aria-expanded', 'false');
        setActive(-1);
      };
      const pick = (li) => {
        close();
        this.go(li.cvFile !== undefined ? g.fileHash(li.cvFile) : g.hashOf(li.cvNode));
      };

      input.addEventListener('input', () => {
        const names = g.searchNames().find(input.value, MAX_RESULTS);
        const files = g.searchPaths().find(input.value, MAX_FILES);
        const frag = document.createDocumentFragment();
        let i = 0;
        const option = () => {
          const li = el('li');
          li.id = `result-${i++}`;
          li.setAttribute('role', 'option');
          li.setAttribute('aria-selected', 'false');
          return li;
        };
        for (const n of names.nodes) {
          const li = option();
          li.cvNode = n;
          li.append(isolated(g.names[n], 'span', 'name'), el('span', 'mark', markOf(g, n)));
          if (g.isDefined(n)) li.append(' ', siteText(g.fileOf(n), [g.fnLine[n]]));
          frag.append(li);
        }
        for (const file of files.nodes) {
          const li = option();
          li.cvFile = file;
          li.classList.add('file');
          const k = g.fileStart[file + 1] - g.fileStart[file];
          li.append(
            siteText(g.paths[file], [], 'span', 'path'),
            ' ',
            el('span', 'muted', `file, ${plural(k, 'function', 'functions')}`),
          );
          frag.append(li);
        }
        active = -1;
        list.replaceChildren(frag);
        const shown = names.nodes.length + files.nodes.length;
        const total = names.total + files.total;
        list.hidden = shown === 0;
        input.setAttribute('aria-expanded', String(shown > 0));
        input.removeAttribute('aria-activedescendant');
        if (input.value === '') count.textContent = '';
        else if (total === 0) count.textContent = 'No name matches.';
        else if (total === 1) count.textContent = '1 match.';
        else if (total <= shown) count.textContent = `${total} matches.`;
        else
          count.textContent = `${total.toLocaleString('en')} matches; the first ${shown} are listed.`;
      });
      input.addEventListener('keydown', (e) => {
        const n = list.children.length;
        if (e.key === 'ArrowDown' && n > 0) {
          list.hidden = false;
          input.setAttribute('aria-expanded', 'true');
          setActive((active + 1) % n);
        } else if (e.key === 'ArrowUp' && n > 0) {
          list.hidden = false;
          input.setAttribute('aria-expanded', 'true');
          setActive(active <= 0 ? n - 1 : active - 1);
        } else if (e.key === 'Enter' && n > 0) {
          pick(list.children[Math.max(active, 0)]);
        } else if (e.key === 'Escape') {
          close();
        } else {
          return;
        }
        e.preventDefault();
      });
      list.addEventListener('mousedown', (e) => e.preventDefault()); // keep the focus in the box
      list.addEventListener('click', (e) => {
        const li = e.target.closest('[role=option]');
        if (li) pick(li);
      });
      input.addEventListener('blur', close);
      input.addEventListener('focus', () => {
        if (list.children.length > 0) {
          list.hidden = false;
          input.setAttribute('aria-expanded', 'true');
        }
      });
      document.addEventListener('keydown', (e) => {
        if (e.key !== '/' || e.ctrlKey || e.metaKey || e.altKey) return;
        const t = e.target;
        if (t instanceof HTMLInputElement || t instanceof HTMLTextAreaElement || t.isContentEditable)
          return;
        e.preventDefault();
        input.focus();
        input.select();
      });
    }

    // Shows what the address names: the overview, a function, a file, or the empty panel.
    show() {
      const g = this.graph;
      const fragment = location.hash.slice(1);
      const overview = fragment.startsWith('@@') || (fragment === '' && g.d.group !== undefined);
      $('overview').hidden = !overview;
      if (overview) {
        this.node = -1;
        $('empty').hidden = true;
        $('selected').hidden = true;
        $('file-view').hidden = true;
        this.showOverview(fragment.slice(2));
        return;
      }
      const target = fragment === '' ? null : g.fromHash(fragment);
      const n = target?.node ?? -1;
      this.node = n;
      $('empty').hidden = target !== null;
      $('selected').hidden = n < 0;
      $('file-view').hidden = target?.file === undefined;
      const title = g.d.title;
      if (target === null) {
        document.title = `${isolate(title)} — corvane-graph`;
        const heading = $('empty').querySelector('h2');
        const text = $('empty').querySelector('p');
        if (fragment === '') {
          heading.textContent = 'No function selected';
          text.textContent =
            'Pick a root, or search for a function by any part of its name, or for a file.';
        } else {
          let name = fragment;
          try {
            name = decodeURIComponent(fragment);
          } catch {
            // shown as it stands
          }
          const file = name.startsWith('@');
          heading.textContent = file ? 'No such file' : 'No such function';
          text.replaceChildren(
            file ? 'The graph has no file “' : 'The graph has no function named “',
            isolated(file ? name.slice(1) : name),
            '”.',
          );
        }
        return;
      }
      if (target.file !== undefined) {
        this.showFile(target.file);
        this.reveal($('file-view'));
        return;
      }
      document.title = `${isolate(g.names[n])} — ${isolate(title)}`;
      $('sel-name').textContent = balanced(g.names[n]);
      $('sel-mark').textContent = markOf(g, n);
      const hex = g.nameHex.get(n);
      $('sel-bytes').hidden = hex === undefined;
      $('sel-bytes').textContent =
        hex === undefined ? '' : `The name's bytes, in hexadecimal: ${hex}`;

      const where = $('sel-where');
      where.replaceChildren();
      const defs = g.namesakes(n).filter((m) => g.isDefined(m));
      const fileLink = (m, tag) => {
        const a = siteText(g.fileOf(m), [g.fnLine[m]], tag);
        return a;
      };
      const macro = g.isDefined(n) ? undefined : g.fact('undefMacro').get(n);
      if (macro) {
        const p = el('p', 'macro');
        if (macro.path) {
          p.append('A macro, defined at ', siteText(macro.path, [macro.line], 'span', ''), ': ');
        } else {
          p.append('A macro: ');
        }
        p.append('its invocations are left as written.');
        where.append(p);
      } else if (!g.isDefined(n)) {
        where.append(
          el(
            'p',
            '',
            'Defined in no input file: a library function, a macro, or a call through a pointer.',
          ),
        );
      } else if (defs.length === 1) {
        const p = el('p', 'definition', 'Defined at ');
        const a = fileLink(n, 'a');
        a.href = g.fileHash(g.fnFile[n]);
        p.append(a);
        where.append(p);
      } else {
        const p = el('p', '', `Defined in ${defs.length} places; this is the one at `);
        p.append(siteText(g.fileOf(n), [g.fnLine[n]], 'span', ''), ':');
        where.append(p);
        const ul = el('ul', 'definitions');
        for (const m of defs) {
          const li = el('li');
          if (m === n) {
            li.append(fileLink(m, 'strong'), ' (shown)');
          } else {
            const a = fileLink(m, 'a');
            a.href = g.hashOf(m);
            li.append(a);
          }
          ul.append(li);
        }
        where.append(ul);
      }
      const editor = g.linkTo(g.fileIdOf(n), g.fnLine[n]);
      if (editor) {
        const a = el('a', 'editor', 'Open in the editor');
        a.href = editor;
        const p = el('p');
        p.append(a);
        where.append(p);
      }
      const up = g.callerCount(n);
      const down = g.calleeCount(n);
      $('sel-counts').textContent =
        `Calls ${down} function${down === 1 ? '' : 's'}; called by ${up}.`;
      this.showFacts(n);
      const state = history.state;
      this.callees.show(n, state?.callees);
      this.callers.show(n, state?.callers);
      this.showSource(n, -1);
      this.reveal($('selected'));
    }

    // The overview of `rest` ('grouping', then '@group' or '@from@to', each URI-encoded; an
    // empty grouping is the page's own, or the default): the groups and the calls between
    // them, and the functions of a group or the calls of a pair of groups.
    showOverview(rest) {
      const g = this.graph;
      const parts = rest.split('@').map(decodeFragment);
      const grouping = parts[0] === '' ? (g.d.group ?? g.defaultGrouping()) : parts[0];
      const by = parseGrouping(grouping);
      document.title = `Overview — ${isolate(g.d.title)}`;
      const select = $('ov-grouping');
      if (select.options.length === 0) {
        const add = (value, text) => {
          const o = el('option', '', text);
          o.value = value;
          select.append(o);
        };
        add('file', 'file');
        const depth = g.directoryDepth();
        for (let d = 1; d <= depth; d++) add(`dir:${d}`, `directory, ${plural(d, 'name', 'names')}`);
        add('dir', 'directory, whole');
        select.addEventListener('change', () => this.go(`#@@${select.value}`));
        $('ov-filter').addEventListener('input', () => this.showOverviewTables());
      }
      for (const id of ['ov-groups', 'ov-edges', 'ov-groups-title', 'ov-edges-title'])
        $(id).hidden = by === null;
      if (by === null) {
        $('ov-title').textContent = 'No such grouping';
        $('ov-note').replaceChildren('“', isolated(grouping), '” is no grouping: file, dir or dir:N are.');
        $('ov-detail').hidden = true;
        $('ov-groups-more').hidden = true;
        $('ov-edges-more').hidden = true;
        $('ov-edges-none').hidden = true;
        return;
      }
      if (![...select.options].some((o) => o.value === grouping)) {
        const o = el('option', '', grouping);
        o.value = grouping;
        select.append(o);
      }
      select.value = grouping;
      const ov = g.overview(by);
      this.ov = ov;
      $('ov-title').textContent = by.file
        ? 'Overview by file'
        : by.depth === Infinity
          ? 'Overview by directory'
          : `Overview by directory, ${plural(by.depth, 'name', 'names')} deep`;
      $('ov-note').textContent =
        `${plural(ov.groups.length, 'group', 'groups')} with functions, ` +
        `${plural(ov.edges.length, 'pair', 'pairs')} of groups with calls between them; ` +
        'calls of names no input defines are not counted.';
      this.showOverviewTables();
      this.showOverviewDetail(parts.slice(1));
    }

    // Returns the address of group `k` of the overview shown, or of the pair `k` -> `to`.
    groupHash(k, to) {
      const ov = this.ov;
      const tail = to === undefined ? '' : `@${encodeURIComponent(ov.names[to])}`;
      return `#@@${ov.by.grouping}@${encodeURIComponent(ov.names[k])}${tail}`;
    }

    // Returns a link to group `k` of the overview shown.
    groupLink(k) {
      const a = siteText(this.ov.names[k], [], 'a', 'group');
      a.href = this.groupHash(k);
      return a;
    }

    // The tables of the groups and of the pairs of groups, those the filter lets through.
    showOverviewTables() {
      const ov = this.ov;
      const q = $('ov-filter').value.trim().toLowerCase();
      const match = (k) => q === '' || ov.names[k].toLowerCase().includes(q);
      const bar = (value, most) => {
        const span = el('span', 'bar');
        span.style.width = `${(6 * value) / Math.max(most, 1)}em`;
        return span;
      };
      const cell = (row, ...content) => {
        const td = el('td');
        td.append(...content);
        row.append(td);
        return td;
      };
      const number = (v) => v.toLocaleString('en');
      const mostFunctions = ov.groups.length > 0 ? ov.functions[ov.groups[0]] : 0;
      const groups = $('ov-groups').tBodies[0];
      groups.replaceChildren();
      batched(groups, $('ov-groups-more'), ov.groups.filter(match), (k) => {
        const tr = el('tr');
        cell(tr, this.groupLink(k));
        cell(tr, number(ov.functions[k]), bar(ov.functions[k], mostFunctions)).className = 'num';
        cell(tr, number(ov.inside[k])).className = 'num';
        cell(tr, number(ov.out[k])).className = 'num';
        cell(tr, number(ov.in[k])).className = 'num';
        return tr;
      }, TABLE_BATCH);
      const edges = ov.edges.filter((e) => match(e.from) || match(e.to));
      const mostCalls = ov.edges.length > 0 ? ov.edges[0].calls : 0;
      const body = $('ov-edges').tBodies[0];
      body.replaceChildren();
      $('ov-edges-none').hidden = edges.length > 0;
      batched(body, $('ov-edges-more'), edges, (e) => {
        const tr = el('tr');
        cell(tr, this.groupLink(e.from));
        cell(tr, this.groupLink(e.to));
        const a = el('a', 'calls', number(e.calls));
        a.href = this.groupHash(e.from, e.to);
        a.title = `the calls from ${isolate(ov.names[e.from])} into ${isolate(ov.names[e.to])}`;
        cell(tr, a, bar(e.calls, mostCalls)).className = 'num';
        return tr;
      }, TABLE_BATCH);
    }

    // The functions of the group `names[0]`, or the calls from it into the group `names[1]`.
    showOverviewDetail(names) {
      const g = this.graph;
      const ov = this.ov;
      const box = $('ov-detail');
      box.hidden = names.length === 0;
      if (names.length === 0) return;
      const title = $('ov-detail-title');
      const note = $('ov-detail-note');
      const list = $('ov-detail-list');
      const more = $('ov-detail-more');
      list.replaceChildren();
      more.hidden = true;
      const a = ov.index.get(names[0]);
      const b = names.length > 1 ? ov.index.get(names[1]) : undefined;
      if (a === undefined || (names.length > 1 && b === undefined)) {
        title.textContent = 'No such group';
        note.replaceChildren('The overview has no group “', isolated(names[a === undefined ? 0 : 1]), '”.');
        return;
      }
      if (b === undefined) {
        title.replaceChildren(siteText(ov.names[a], []));
        const fns = ov.functionsOf(a);
        note.textContent =
          `${plural(fns.length, 'function', 'functions')}; ` +
          `${plural(ov.inside[a], 'call', 'calls')} inside, ` +
          `${ov.out[a].toLocaleString('en')} out, ${ov.in[a].toLocaleString('en')} in.`;
        batched(list, more, fns, (f) => {
          const li = el('li');
          li.append(nodeLink(g, f));
          if (g.isStatic(f)) li.append(' ', staticBadge());
          li.append(' ', siteText(g.fileOf(f), [g.fnLine[f]]));
          return li;
        });
      } else {
        title.replaceChildren('Calls from ', siteText(ov.names[a], []), ' into ', siteText(ov.names[b], []));
        const calls = ov.callsBetween(a, b);
        const total = calls.reduce((n, c) => n + g.lineStart[c.k + 1] - g.lineStart[c.k], 0);
        note.textContent = `${plural(total, 'call', 'calls')}, from ${plural(new Set(calls.map((c) => c.caller)).size, 'function', 'functions')}:`;
        batched(list, more, calls, (c) => {
          const li = el('li');
          const file = g.fileIdOf(c.caller);
          li.append(nodeLink(g, c.caller), ' → ', nodeLink(g, g.to[c.k]), ' ');
          const site = siteText(g.paths[file], []);
          site.append(':');
          appendCallLines(g, site, { lines: g.linesOf(c.caller, c.k), file, k: c.k }, 'lines');
          li.append(site);
          return li;
        });
      }
      this.reveal(box);
    }

    // What the graph tells of `n` beyond its calls: static, conditional, made by a macro; its
    // indirect calls, not followed; the functions that refer to it as a value.
    showFacts(n) {
      const g = this.graph;

      const p = $('sel-facts');
      p.replaceChildren();
      const put = (...parts) => {
        if (p.childNodes.length > 0) p.append(' · ');
        p.append(...parts);
      };
      if (g.isStatic(n)) put(staticBadge(), ' internal linkage: seen by its file and those that include it');
      if (g.isDefined(n) && g.fact('conditional')[n] === 1) put(el('span', 'cond', 'conditional'), ' a condition may exclude its definition');
      const via = g.isDefined(n) ? g.fact('fnVia').get(n) : undefined;
      if (via) {
        const where = via.path ? [' (', siteText(via.path, [via.line], 'span', ''), ')'] : [];
        put('defined by the macro ', isolated(via.name), ...where);
      }
      p.hidden = p.childNodes.length === 0;

      const indirect = g.fact('indirect').get(n) ?? [];
      const list = $('sel-indirect');
      list.replaceChildren();
      for (const c of indirect) {
        const li = el('li');
        li.append(el('span', 'muted', 'indirect: '), isolated(c.name, 'span', 'name'), ' ');
        const site = el('span', 'site', `line${c.lines.length === 1 ? '' : 's'} `);
        appendCallLines(g, site, { lines: c.lines, file: g.fileIdOf(n), k: -1 }, 'lines');
        li.append(site);
        list.append(li);
      }
      $('sel-indirect-box').hidden = indirect.length === 0;

      const referrers = g.fact('referrers').get(n) ?? [];
      const refs = $('sel-refs');
      refs.replaceChildren();
      for (const f of referrers) {
        const li = el('li');
        li.append(nodeLink(g, f), ' ', siteText(g.fileOf(f), [g.fnLine[f]]));
        refs.append(li);
      }
      const unowned = g.fact('unowned').get(n) ?? 0;
      $('sel-unowned').hidden = unowned === 0;
      $('sel-unowned').textContent = `Referred to ${plural(unowned, 'time', 'times')} outside any function.`;
      $('sel-refs-box').hidden = referrers.length === 0 && unowned === 0;
    }

    // Scrolls `section` into sight when it stands out of it (in one column, below the roots).
    reveal(section) {
      if (this.first && window.scrollY > 0) return; // a reload keeps its place
      const box = section.getBoundingClientRect();
      if (box.top >= window.innerHeight * 0.75 || box.bottom <= 0)
        section.scrollIntoView({ block: 'start' });
    }

    // Shows the source of function `f` in the source panel, line `mark` marked (-1: none).
    async showSource(f, mark) {
      const g = this.graph;
      const panel = $('source-panel');
      const token = ++this.sourceToken;
      const file = g.fileIdOf(f);
      if (!this.sources.available || file < 0) {
        panel.hidden = true;
        return;
      }
      const lines = await this.sources.lines(file).catch(() => null);
      if (token !== this.sourceToken) return;
      panel.hidden = false;
      const box = $('source');
      if (lines === null) {
        $('source-note').textContent = 'The page holds no source of this file.';
        box.replaceChildren();
        return;
      }
      const from = g.fnLine[f];
      const nextDef = f + 1 < g.F && g.fnFile[f + 1] === file ? g.fnLine[f + 1] : lines.length + 1;
      const to = functionEnd(lines, from, Math.max(nextDef, from + 1));
      // The calls of its body by line: name -> node.
      const calls = new Map();
      for (const c of g.callees(f)) {
        for (const line of c.lines) {
          if (!calls.has(line)) calls.set(line, new Map());
          calls.get(line).set(g.names[c.node], c.node);
        }
      }
      if (f === this.node) $('source-title').textContent = 'Source';
      else $('source-title').replaceChildren('Source of ', isolated(g.names[f]));
      $('source-note').replaceChildren(isolated(g.fileOf(f)), `, lines ${from} to ${to}`);
      renderSource(g, box, file, lines, from, to, calls, mark);
      if (mark > 0) box.querySelector('.mark-line')?.scrollIntoView({ block: 'nearest' });
    }

    // The file panel: the file's functions, and its source when the page holds it.
    async showFile(file) {
      const g = this.graph;
      document.title = `${isolate(g.paths[file])} — ${isolate(g.d.title)}`;
      $('file-title').replaceChildren(siteText(g.paths[file], []));
      const fns = g.functionsOf(file);
      const lines = g.fileLines[file] - 1;
      $('file-note').textContent =
        lines < 0
          ? 'This file was skipped.'
          : `${plural(lines, 'line', 'lines')}, ${plural(fns.length, 'function', 'functions')} defined:`;
      const list = $('file-functions');
      list.replaceChildren();
      for (const f of fns) {
        const li = el('li');
        li.append(nodeLink(g, f), ' ', el('span', 'site', `line ${g.fnLine[f]}`));
        list.append(li);
      }
      const box = $('file-source');
      const token = ++this.sourceToken;
      const text = await this.sources.lines(file).catch(() => null);
      if (token !== this.sourceToken) return;
      box.hidden = text === null;
      if (text === null) return;
      // Each definition's name is a link to its entry.
      const calls = new Map();
      for (const f of fns) {
        if (!calls.has(g.fnLine[f])) calls.set(g.fnLine[f], new Map());
        calls.get(g.fnLine[f]).set(g.names[f], f);
      }
      renderSource(g, box, file, text, 1, text.length, calls, -1);
    }

    start() {
      $('overview-link').href = `#@@${this.graph.d.group ?? ''}`;
      this.showSummary();
      this.showRoots();
      this.showUnused();
      this.setUpSearch();
      this.first = true;
      window.addEventListener('hashchange', () => this.show());
      // A link followed (a name in a tree, a root, a call in the source) leaves this entry:
      // what is open is kept in it first.
      document.addEventListener(
        'click',
        (e) => {
          const a = e.target.closest?.('a[href^="#"]');
          if (a) this.save();
        },
        true,
      );
      window.addEventListener('pagehide', () => this.save());
      this.show();
      this.first = false;
    }
  }

  // Lays out `items` into `list` by `batch` at a time, `button` showing more.
  function batched(list, button, items, make, batch = ROOT_BATCH) {
    let shown = 0;
    const more = () => {
      const to = Math.min(items.length, shown + batch);
      const frag = document.createDocumentFragment();
      for (let i = shown; i < to; i++) frag.append(make(items[i]));
      list.append(frag);
      shown = to;
      button.hidden = shown >= items.length;
      button.textContent = `Show more (${items.length - shown} left)`;
    };
    button.onclick = more;
    more();
  }

  function start() {
    let graph;
    performance.mark('corvane-start');
    try {
      const text = $('graph-data').textContent;
      performance.mark('corvane-text');
      const data = JSON.parse(text);
      performance.mark('corvane-parsed');
      graph = new Graph(data);
      performance.mark('corvane-indexed');
    } catch (err) {
      $('summary').textContent = `The graph could not be read: ${err.message}`;
      return;
    }
    new Page(graph).start();
    document.body.dataset.ready = 'true';
    performance.mark('corvane-ready');
    // The search index is made while the reader looks, not before the page is ready.
    const idle = window.requestIdleCallback ?? ((f) => setTimeout(f, 200));
    idle(() => {
      graph.callersIndex();
      graph.searchNames();
      graph.searchPaths();
    });
  }

  // The data stands after this script: it is read once the whole page is parsed, and the
  // page says "Loading…" until then.
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
