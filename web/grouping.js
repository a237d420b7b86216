// The overview's grouping of files into groups, and the graph aggregated into them. Pure:
// node's tests import it as the page does.

// Returns the grouping that the text `grouping` names ('file', 'dir' or 'dir:N' from 1), or
// null.
export function parseGrouping(grouping) {
  if (grouping === 'file') return { file: true, depth: Infinity, grouping };
  if (grouping === 'dir') return { file: false, depth: Infinity, grouping };
  const m = /^dir:([1-9][0-9]{0,8})$/.exec(grouping);
  return m ? { file: false, depth: Number(m[1]), grouping } : null;
}

// Returns the group of the file at `path` as the program's overview makes it: the path
// itself, or its directory cut to `by.depth` names ('.' for none); a leading './' is
// dropped and repeated slashes count as one.
export function groupOf(path, by) {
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
export class Overview {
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
