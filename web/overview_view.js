// The overview: the files in groups (by file or by directory), the calls between the groups,
// and the functions of a group or the calls from one group into another.
import { overviewHash } from './address.js';
import { $, appendCallLines, batched, el, isolated, nodeLink, siteText, staticBadge } from './elements.js';
import { parseGrouping } from './grouping.js';
import { isolate, plural } from './text.js';

const TABLE_BATCH = 50; // rows of an overview's table laid out per step

export class OverviewView {
  constructor(page) {
    this.page = page;
    this.graph = page.graph;
    this.ov = null; // the overview shown
  }

  // The overview by `grouping` ('' for the page's own, or the default): the groups and the
  // calls between them, and the functions of the group `names[0]` or the calls from it
  // into the group `names[1]`.
  show(grouping, names) {
    const g = this.graph;
    if (grouping === '') grouping = g.d.group ?? g.defaultGrouping();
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
      select.addEventListener('change', () => this.page.go(overviewHash(select.value)));
      $('ov-filter').addEventListener('input', () => this.showTables());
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
    this.showTables();
    this.showDetail(names);
  }

  // Returns the address of group `k` of the overview shown, or of the pair `k` -> `to`.
  groupHash(k, to) {
    const ov = this.ov;
    return overviewHash(ov.by.grouping, ov.names[k], to === undefined ? undefined : ov.names[to]);
  }

  // Returns a link to group `k` of the overview shown.
  groupLink(k) {
    const a = siteText(this.ov.names[k], [], 'a', 'group');
    a.href = this.groupHash(k);
    return a;
  }

  // The tables of the groups and of the pairs of groups, those the filter lets through.
  showTables() {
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
  showDetail(names) {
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
    this.page.reveal(box);
  }
}
