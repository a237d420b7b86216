// Search by any part of a name or a path. Pure: node's tests import it as the page does.

// Finds strings by any part of them, ignoring case: all of them, lower-cased, stand in one
// string, one a line, so a query is one indexOf scan over it rather than one per string.
export class SearchIndex {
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

// Returns {items, total}: what the search box lists for `query` over `graph`, up to
// `max.names` names, `max.macros` macros and `max.files` files, each item {node}, {macro}
// (an index of the data's macros) or {file}; the names and then the macros that are the
// whole query first, then the other names, the other macros and the files; `total` counts
// all that hold the query.
export function searchGraph(graph, query, max) {
  const names = graph.searchNames().find(query, max.names);
  const { index, macros } = graph.searchMacros();
  const found = index.find(query, max.macros);
  const files = graph.searchPaths().find(query, max.files);
  const q = query.toLowerCase().replace(/\n/g, ' ');
  const whole = (text) => text.toLowerCase().replace(/\n/g, ' ') === q;
  const named = names.nodes.map((node) => ({ node }));
  const macroItems = found.nodes.map((i) => ({ macro: macros[i] }));
  const wholeNames = names.nodes.filter((n) => whole(graph.names[n])).length;
  const macroNames = graph.fact('macros');
  const wholeMacros = macroItems.filter((m) => whole(macroNames[m.macro].name)).length;
  return {
    items: [
      ...named.slice(0, wholeNames),
      ...macroItems.slice(0, wholeMacros),
      ...named.slice(wholeNames),
      ...macroItems.slice(wholeMacros),
      ...files.nodes.map((file) => ({ file })),
    ],
    total: names.total + found.total + files.total,
  };
}
