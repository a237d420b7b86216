// What the page's data tells of each macro it names: where it is defined, the calls it made
// and in which functions (its users), the names those calls reach (what it expands to), the
// definitions it made, and the undefined name it stands for where it was left as written.
// Pure: node's tests import it as the page does.

// Returns, for each macro of `graph` (in the order of its `macros`), {name, path, line,
// calls, targets, defines, left}: `calls` the calls it made or that name it, [{caller, k,
// lines}] in input order (k an index of the graph's `to`, `lines` those of the call that
// the macro made, or all of a call of the name left as written); `targets` the nodes its
// calls reach, [{node, lines}] the most lines first; `defines` the functions it defined;
// `left` the undefined node of its name left as written, or -1.
export function macroUses(graph) {
  const macros = graph.fact('macros');
  const index = new Map(macros.map((m, i) => [m, i]));
  const out = macros.map((m) => ({ ...m, calls: [], targets: [], defines: [], left: -1 }));
  const targets = out.map(() => new Map()); // node -> lines, by macro
  const lineVia = graph.d.callVia === undefined ? null : graph.fact('lineVia');
  if (lineVia !== null) {
    for (let f = 0; f < graph.F; f++) {
      for (let k = graph.callStart[f]; k < graph.callStart[f + 1]; k++) {
        const base = graph.lineStart[k];
        for (let i = base; i < graph.lineStart[k + 1]; i++) {
          const m = lineVia[i];
          if (m < 0) continue;
          const calls = out[m].calls;
          if (calls.at(-1)?.k !== k) calls.push({ caller: f, k, lines: [] });
          calls.at(-1).lines.push(graph.fnLine[f] + graph.at[i]);
          const to = graph.to[k];
          targets[m].set(to, (targets[m].get(to) ?? 0) + 1);
        }
      }
    }
  }
  for (const [f, macro] of graph.fact('fnVia')) out[index.get(macro)].defines.push(f);
  for (const [n, macro] of graph.fact('undefMacro')) {
    const m = index.get(macro);
    out[m].left = n;
    for (const caller of graph.callers(n)) {
      const k = graph.callIndex(caller, n);
      out[m].calls.push({ caller, k, lines: graph.linesOf(caller, k) });
    }
    out[m].calls.sort((a, b) => a.k - b.k);
  }
  out.forEach((use, m) => {
    use.defines.sort((a, b) => a - b);
    use.targets = Array.from(targets[m], ([node, lines]) => ({ node, lines })).sort(
      (a, b) => b.lines - a.lines || a.node - b.node,
    );
  });
  return out;
}

// Returns whether the search lists macro `use` (from macroUses) by its name: not when it is
// only a name left as written, which the search lists as that undefined name.
export const listedMacro = (use) =>
  use.left < 0 || use.targets.length > 0 || use.defines.length > 0;
