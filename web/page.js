// The call graph page: reads the graph embedded in the page and lets the reader search it by
// name or file, pick a function, open its callees and callers one level at a time and read
// its source. Every name, path and source byte from the data goes into the document as
// text, never as markup. This module holds the page itself: what the address names is
// shown (see address.js), with the selected function, its facts and its source.
import { fileHash, hashOf, overviewHash, route } from './address.js';
import {
  $,
  appendCallLines,
  el,
  isolated,
  markOf,
  nodeLink,
  siteText,
  staticBadge,
} from './elements.js';
import { Graph } from './graph.js';
import { showMacro } from './macro_view.js';
import { showRoots, showSummary, showUnused } from './nav_lists.js';
import { OverviewView } from './overview_view.js';
import { setUpSearch } from './search_box.js';
import { functionEnd, renderSource, Sources } from './sources.js';
import { balanced, isolate, plural } from './text.js';
import { Tree } from './tree.js';

class Page {
  constructor(graph) {
    this.graph = graph;
    this.sources = new Sources(graph, () => $('source-data').textContent);
    this.overview = new OverviewView(this);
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

  // Shows what the address names: the overview, a function, a file, a macro, or the empty
  // panel.
  show() {
    const g = this.graph;
    const r = route(g, location.hash.slice(1));
    const sections = { overview: 'overview', node: 'selected', file: 'file-view', macro: 'macro-view' };
    for (const [view, id] of Object.entries(sections)) $(id).hidden = r.view !== view;
    $('empty').hidden = r.view !== 'empty' && r.view !== 'missing';
    this.node = r.view === 'node' ? r.node : -1;
    const title = g.d.title;
    if (r.view === 'overview') {
      this.overview.show(r.grouping, r.names);
      return;
    }
    if (r.view === 'empty' || r.view === 'missing') {
      document.title = `${isolate(title)} — corvane-graph`;
      const heading = $('empty').querySelector('h2');
      const text = $('empty').querySelector('p');
      if (r.view === 'empty') {
        heading.textContent = 'No function selected';
        text.textContent =
          'Pick a root, or search for a function by any part of its name, or for a file.';
      } else {
        const what = {
          function: ['No such function', 'The graph has no function named “'],
          file: ['No such file', 'The graph has no file “'],
          macro: ['No such macro', 'The graph has no macro named “'],
        }[r.kind];
        heading.textContent = what[0];
        text.replaceChildren(what[1], isolated(r.name), '”.');
      }
      return;
    }
    if (r.view === 'file') {
      this.showFile(r.file);
      this.reveal($('file-view'));
      return;
    }
    if (r.view === 'macro') {
      showMacro(this, r.macro);
      this.reveal($('macro-view'));
      return;
    }
    const n = r.node;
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
      a.href = fileHash(g, g.fnFile[n]);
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
          a.href = hashOf(g, m);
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
    $('overview-link').href = overviewHash(this.graph.d.group ?? '');
    showSummary(this.graph);
    showRoots(this.graph);
    showUnused(this.graph);
    setUpSearch(this);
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
    graph.searchMacros();
  });
}

// The data stands after this script: it is read once the whole page is parsed, and the
// page says "Loading…" until then.
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
