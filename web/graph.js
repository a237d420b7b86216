// The graph of the page's data: its nodes, their calls and callers, and what the data tells
// beyond the calls, each part decoded at its first need. Pure: node's tests import it as the
// page does.
import { column, linkTemplate, unfold } from './decode.js';
import { groupOf, Overview } from './grouping.js';
import { listedMacro, macroUses } from './macros.js';
import { SearchIndex } from './search.js';

// Nodes are numbers: 0 .. F-1 are the defined functions, F .. F+U-1 the names no input
// defines. The data comes in columns; the callers are derived here from the calls.
export class Graph {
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

  // Returns what the data tells of each macro (see macroUses), made once.
  macroUses() {
    this.uses ??= macroUses(this);
    return this.uses;
  }

  // Returns the index in the data's macros of the macro named `name`, or -1.
  findMacro(name) {
    return this.fact('macros').findIndex((m) => m.name === name);
  }

  // Returns {index, macros}: the search over the names of the macros the search lists, and
  // for each of its strings the macro's index.
  searchMacros() {
    if (this.macroIndex === undefined) {
      const macros = [];
      this.macroUses().forEach((use, m) => {
        if (listedMacro(use)) macros.push(m);
      });
      const names = this.fact('macros');
      this.macroIndex = { index: new SearchIndex(macros.map((m) => names[m].name)), macros };
    }
    return this.macroIndex;
  }
}
