// The trees of callees and of callers below the selected function, as the WAI-ARIA tree
// pattern has them.
import { hashOf } from './address.js';
import {
  $,
  appendCallLines,
  countsTitle,
  el,
  markOf,
  siteText,
  staticBadge,
} from './elements.js';
import { balanced } from './text.js';

const CHILD_BATCH = 100; // tree children laid out per step
const BATCH_ROWS = 50; // tree rows the browser skips together while out of sight
const FILTER_FROM = 10; // a tree whose root has more children than this gets a filter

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

// One tree of callees or of callers below a root. Items are laid out when their parent
// opens, never before; an item whose node already stands on its path is marked as a
// recursion and does not open. Which items are open is kept in the history entry, so
// that Back and reload open them again.
export class Tree {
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
    link.href = hashOf(g, n);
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
        const hash = hashOf(this.graph, li.cvNode);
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
