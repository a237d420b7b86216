// The panel of a macro: where it is defined, what its invocations expand to where the data
// says (the names its calls reach), the definitions it makes, and the functions that use it
// with the lines of those calls.
import { $, batched, el, nodeLink, siteText } from './elements.js';
import { balanced, isolate, plural } from './text.js';

// Shows macro `m` (an index of the data's macros) of `page`'s graph.
export function showMacro(page, m) {
  const g = page.graph;
  const use = g.macroUses()[m];
  document.title = `${isolate(use.name)} — ${isolate(g.d.title)}`;
  $('macro-name').textContent = balanced(use.name);
  const where = $('macro-where');
  where.replaceChildren();
  if (use.path) where.append('A macro, defined at ', siteText(use.path, [use.line], 'span', ''), '.');
  else where.append('A macro; the data does not say where it is defined.');

  const expands = $('macro-expands');
  expands.replaceChildren();
  const targets = use.targets.map(({ node, lines }) => [node, plural(lines, 'call', 'calls')]);
  if (use.left >= 0) targets.push([use.left, 'left as written']);
  batched(expands, $('macro-expands-more'), targets, ([node, note]) => {
    const li = el('li');
    li.append(nodeLink(g, node), ' ', el('span', 'muted', note));
    return li;
  });
  $('macro-expands-box').hidden = targets.length === 0;

  const defines = $('macro-defines');
  defines.replaceChildren();
  for (const f of use.defines) {
    const li = el('li');
    li.append(nodeLink(g, f), ' ', siteText(g.fileOf(f), [g.fnLine[f]]));
    defines.append(li);
  }
  $('macro-defines-box').hidden = use.defines.length === 0;

  const callers = new Set(use.calls.map((c) => c.caller)).size;
  const lines = use.calls.reduce((sum, c) => sum + c.lines.length, 0);
  $('macro-users-note').textContent =
    use.calls.length === 0
      ? 'No function calls through it.'
      : `${plural(callers, 'function', 'functions')}, ${plural(lines, 'call', 'calls')}:`;
  const list = $('macro-users');
  list.replaceChildren();
  batched(list, $('macro-users-more'), use.calls, (c) => {
    const li = el('li');
    li.append(nodeLink(g, c.caller), ' → ', nodeLink(g, g.to[c.k]), ' ');
    const file = g.fileIdOf(c.caller);
    const site = siteText(g.paths[file], []);
    site.append(':');
    c.lines.forEach((line, i) => {
      if (i > 0) site.append(', ');
      const href = g.linkTo(file, line);
      const a = el(href ? 'a' : 'span', href ? 'call-line' : 'lines', String(line));
      if (href) a.href = href;
      site.append(a);
    });
    li.append(site);
    return li;
  });
}
