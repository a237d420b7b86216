// The page's header and side lists: the summary of the graph, its roots and the functions
// nothing uses.
import { $, batched, el, isolated, nodeLink, ROOT_BATCH, siteText } from './elements.js';
import { plural } from './text.js';

export function showSummary(g) {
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
export function showUnused(g) {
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
export function showRoots(g) {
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
