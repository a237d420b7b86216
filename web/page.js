// The call graph page: reads the graph embedded in the page and lets the reader search it,
// pick a function and open its callees and callers one level at a time. Every name and path
// from the data goes into the document as text, never as markup.
'use strict';

(() => {
  const MAX_RESULTS = 50; // search results listed at once
  const CHILD_BATCH = 100; // tree children laid out per step
  const ROOT_BATCH = 200; // roots laid out per step

  const $ = (id) => document.getElementById(id);

  // Makes an element with the given class and text.
  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // ---- The graph ----------------------------------------------------------------------------

  // Nodes are numbers: 0 .. F-1 are the defined functions (their ids), F .. F+U-1 the names
  // no input defines (F + their index in `undefined`).
  class Graph {
    constructor(data) {
      if (data.schema !== 'corvane-graph' || data.version !== 1) {
        throw new Error('the embedded data is not a corvane-graph graph of version 1');
      }
      this.data = data;
      this.files = data.files;
      this.functions = data.functions;
      this.undefinedNames = data.undefined;
      this.F = data.functions.length;
      const count = this.F + data.undefined.length;
      this.names = new Array(count);
      for (let n = 0; n < this.F; n++) this.names[n] = data.functions[n].name;
      for (let u = 0; u < data.undefined.length; u++)
        this.names[this.F + u] = data.undefined[u].name;
      // The callers of each node, ascending, which the embedded data leaves out since the
      // calls give them: those of node n are callerIds[callerStart[n] .. callerStart[n+1]).
      // The call objects are read once, into `to`, the node each call goes to.
      let total = 0;
      for (const f of data.functions) total += f.calls.length;
      const to = new Int32Array(total);
      this.callerStart = new Int32Array(count + 1);
      let k = 0;
      for (const f of data.functions) {
        for (const c of f.calls) this.callerStart[(to[k++] = this.nodeOf(c)) + 1]++;
      }
      for (let n = 0; n < count; n++) this.callerStart[n + 1] += this.callerStart[n];
      this.callerIds = new Int32Array(total);
      const next = this.callerStart.slice(0, count);
      k = 0;
      for (let f = 0; f < this.F; f++) {
        const end = k + data.functions[f].calls.length;
        while (k < end) this.callerIds[next[to[k++]]++] = f;
      }
      // Names defined more than once; every other name stands for one node.
      this.shared = new Map(data.duplicates.map((d) => [d.name, d.functions]));
      this.index = new SearchIndex(this.names);
    }

    // Returns the node a call goes to; a call to a name no input defines has no `to`.
    nodeOf(call) {
      return call.to ?? this.F + call.undefined;
    }

    isDefined(n) {
      return n < this.F;
    }

    // Returns the path of the file that defines `n`, or '' for an undefined name.
    fileOf(n) {
      return n < this.F ? this.files[this.functions[n].file].path : '';
    }

    // Returns "path:line" of the definition of `n`, or '' for an undefined name.
    whereDefined(n) {
      return n < this.F ? `${this.fileOf(n)}:${this.functions[n].line}` : '';
    }

    // Returns [{node, lines}] for every distinct callee of `n`, in order of first call.
    callees(n) {
      if (n >= this.F) return [];
      return this.functions[n].calls.map((c) => ({
        node: this.nodeOf(c),
        lines: c.lines,
      }));
    }

    calleeCount(n) {
      return n < this.F ? this.functions[n].calls.length : 0;
    }

    // Returns the ids of the functions that call `n`, ascending.
    callers(n) {
      return Array.from(this.callerIds.subarray(this.callerStart[n], this.callerStart[n + 1]));
    }

    callerCount(n) {
      return this.callerStart[n + 1] - this.callerStart[n];
    }

    // Returns the lines at which function `caller` calls `n`.
    callLines(caller, n) {
      for (const c of this.functions[caller].calls) {
        if (this.nodeOf(c) === n) return c.lines;
      }
      return [];
    }

    // Returns every node that carries the same name as `n` (more than one for a name
    // defined in several files).
    namesakes(n) {
      return this.shared.get(this.names[n]) ?? [n];
    }

    // Returns the first node named `name`, or -1.
    find(name) {
      return this.names.indexOf(name);
    }

    // Returns the address fragment of `n`: the name, and the file where the name is shared.
    hashOf(n) {
      const name = encodeURIComponent(this.names[n]);
      return this.shared.has(this.names[n])
        ? `#${name}@${encodeURIComponent(this.fileOf(n))}`
        : `#${name}`;
    }

    // Returns the node an address fragment names (without its '#'), or -1.
    fromHash(fragment) {
      const decode = (s) => {
        try {
          return decodeURIComponent(s);
        } catch {
          return s;
        }
      };
      const whole = this.find(decode(fragment));
      if (whole >= 0) return whole;
      // '@' is escaped inside names and paths, so the first one is the separator.
      const at = fragment.indexOf('@');
      if (at < 0) return -1;
      const first = this.find(decode(fragment.slice(0, at)));
      if (first < 0) return -1;
      const path = decode(fragment.slice(at + 1));
      return this.namesakes(first).find((n) => this.fileOf(n) === path) ?? first;
    }
  }

  // Finds names by any part of them, ignoring case: all names, lower-cased, stand in one
  // string, one a line, so a query is one indexOf scan over it rather than one per name.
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

    // Returns {nodes, total}: up to `max` nodes whose name holds `query` (whole names first,
    // then names that begin with it, then the rest, each group in input order) and the number
    // of all the names that hold it.
    find(query, max) {
      const q = query.toLowerCase().replace(/\n/g, ' ');
      const exact = [];
      const prefix = [];
      const other = [];
      let total = 0;
      if (q === '') return { nodes: [], total };
      const starts = this.starts;
      let n = 0;
      let pos = this.text.indexOf(q, 1);
      while (pos >= 0) {
        while (starts[n + 1] <= pos) n++;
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

  // ---- Pieces of the page -------------------------------------------------------------------

  // Returns the mark Corvane prints after a name: "()" when defined, "(*)" when not.
  function markOf(graph, n) {
    return graph.isDefined(n) ? '()' : '(*)';
  }

  // Returns a link to node `n`: its name and mark.
  function nodeLink(graph, n) {
    const a = el('a', graph.isDefined(n) ? 'name' : 'name undef', graph.names[n]);
    a.href = graph.hashOf(n);
    const frag = document.createDocumentFragment();
    frag.append(a, el('span', 'mark', markOf(graph, n)));
    return frag;
  }

  function countsTitle(up, down) {
    return `${up} caller${up === 1 ? '' : 's'}, ${down} callee${down === 1 ? '' : 's'}`;
  }

  // The shape of every tree item, cloned for each: twisty, name, mark, recursion mark,
  // counts, call site; the parts an item does not need are removed from its copy.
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
      el('span', 'site'),
    );
    li.append(row);
    return li;
  })();

  // Returns "path:l1, l2" for calls made in `path` at `lines`.
  function site(path, lines) {
    return `${path}:${lines.join(', ')}`;
  }

  // Returns the text that says where the calls that join a tree item to its parent stand.
  function callSite(direction, call) {
    const where = site(call.file, call.lines);
    return direction === 'callees' ? `called at ${where}` : `calls it at ${where}`;
  }

  // ---- Trees (the WAI-ARIA tree pattern) ----------------------------------------------------

  // One tree of callees or of callers below a root. Items are laid out when their parent
  // opens, never before; an item whose node already stands on its path is marked as a
  // recursion and does not open.
  class Tree {
    constructor(graph, ul, direction) {
      this.graph = graph;
      this.ul = ul;
      this.direction = direction; // 'callees' or 'callers'
      this.current = null; // the item reached with Tab
      this.keepFocus = false; // whether the next tree laid out takes the focus
      ul.addEventListener('keydown', (e) => this.onKey(e));
      ul.addEventListener('click', (e) => this.onClick(e));
    }

    // Returns [{node, lines, file}] for the children of `n`; `lines` are the lines of the
    // calls that join them, in `file`.
    children(n) {
      const g = this.graph;
      if (this.direction === 'callees') {
        const file = g.fileOf(n);
        return g.callees(n).map((c) => ({ node: c.node, lines: c.lines, file }));
      }
      return g.callers(n).map((c) => ({ node: c, lines: g.callLines(c, n), file: g.fileOf(c) }));
    }

    childCount(n) {
      return this.direction === 'callees'
        ? this.graph.calleeCount(n)
        : this.graph.callerCount(n);
    }

    // Lays out the tree of `root`, its first level open.
    show(root) {
      $(`${this.ul.id}-none`).hidden = this.childCount(root) > 0;
      this.ul.replaceChildren();
      const item = this.makeItem(root, null, null);
      this.ul.append(item);
      item.tabIndex = 0;
      this.current = item;
      if (item.hasAttribute('aria-expanded')) this.expand(item);
      // A function picked from this tree by keyboard: the focus stays in the tree.
      if (this.keepFocus) item.focus();
      this.keepFocus = false;
    }

    makeItem(n, parent, call) {
      const g = this.graph;
      const li = ITEM.cloneNode(true);
      li.cvNode = n;
      li.cvParent = parent;
      const [, link, mark, rec, count, where] = li.firstChild.children;
      link.textContent = g.names[n];
      link.href = g.hashOf(n);
      mark.textContent = markOf(g, n);
      if (!g.isDefined(n)) link.classList.add('undef');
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
      if (call !== null) where.textContent = callSite(this.direction, call);
      else {
        where.previousSibling.remove();
        where.remove();
      }
      return li;
    }

    // Opens `li`, laying out its children the first time.
    expand(li) {
      if (li.getAttribute('aria-expanded') !== 'false') return;
      let group = li.querySelector(':scope > ul');
      if (group === null) {
        group = el('ul');
        group.setAttribute('role', 'group');
        li.append(group);
        li.cvChildren = this.children(li.cvNode);
        this.layOut(li, group, 0);
      }
      group.hidden = false;
      li.setAttribute('aria-expanded', 'true');
    }

    // Lays out the next batch of children of `li` from `from` on, with an item to show more.
    layOut(li, group, from) {
      const all = li.cvChildren;
      const to = Math.min(all.length, from + CHILD_BATCH);
      const frag = document.createDocumentFragment();
      for (let i = from; i < to; i++) frag.append(this.makeItem(all[i].node, li, all[i]));
      if (to < all.length) {
        const more = el('li', 'more', `Show more (${all.length - to} left)`);
        more.setAttribute('role', 'treeitem');
        more.tabIndex = -1;
        more.cvMore = { li, group, from: to };
        frag.append(more);
      }
      group.append(frag);
    }

    collapse(li) {
      if (li.getAttribute('aria-expanded') !== 'true') return;
      li.querySelector(':scope > ul').hidden = true;
      li.setAttribute('aria-expanded', 'false');
    }

    // Replaces a "show more" item with the next batch, keeping the focus in place.
    showMore(more) {
      const { li, group, from } = more.cvMore;
      const focused = document.activeElement === more;
      more.remove();
      this.layOut(li, group, from);
      if (focused) this.focus(group.children[from]);
    }

    // Returns the items that can be seen, in document order.
    visible() {
      const out = [];
      const walk = (ul) => {
        for (const li of ul.children) {
          out.push(li);
          if (li.getAttribute('aria-expanded') === 'true') walk(li.querySelector(':scope > ul'));
        }
      };
      walk(this.ul);
      return out;
    }

    // Moves the focus to `li`, the one item of the tree reached with Tab.
    focus(li) {
      if (!li) return;
      if (this.current) this.current.tabIndex = -1;
      this.current = li;
      li.tabIndex = 0;
      li.focus();
    }

    onKey(e) {
      const li = e.target.closest('[role=treeitem]');
      if (!li || e.altKey || e.ctrlKey || e.metaKey) return;
      const items = () => this.visible();
      const expanded = li.getAttribute('aria-expanded');
      switch (e.key) {
        case 'ArrowDown': {
          const all = items();
          this.focus(all[all.indexOf(li) + 1]);
          break;
        }
        case 'ArrowUp': {
          const all = items();
          this.focus(all[all.indexOf(li) - 1]);
          break;
        }
        case 'ArrowRight':
          if (li.cvMore) this.showMore(li);
          else if (expanded === 'false') this.expand(li);
          else if (expanded === 'true') this.focus(li.querySelector(':scope > ul > li'));
          break;
        case 'ArrowLeft':
          if (expanded === 'true') this.collapse(li);
          else this.focus(li.parentElement.closest('[role=treeitem]'));
          break;
        case 'Home':
          this.focus(items()[0]);
          break;
        case 'End': {
          const all = items();
          this.focus(all[all.length - 1]);
          break;
        }
        case 'Enter': {
          if (li.cvMore) {
            this.showMore(li);
            break;
          }
          const hash = this.graph.hashOf(li.cvNode);
          if (hash !== location.hash) {
            this.keepFocus = true;
            location.hash = hash;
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
        return;
      }
      if (e.target.closest('a')) return; // the name is a link to the function
      this.focus(li);
      const expanded = li.getAttribute('aria-expanded');
      if (expanded === 'false') this.expand(li);
      else if (expanded === 'true') this.collapse(li);
    }
  }

  // ---- The page -----------------------------------------------------------------------------

  function showSummary(graph) {
    const s = graph.data.summary;
    const plural = (k, one, many) => `${k.toLocaleString('en')} ${k === 1 ? one : many}`;
    $('summary').textContent = [
      plural(s.files, 'file scanned', 'files scanned'),
      plural(s.skipped, 'skipped', 'skipped'),
      plural(s.functions, 'function', 'functions'),
      plural(s.calls, 'call', 'calls'),
      plural(s.undefined, 'undefined name', 'undefined names'),
    ].join(' · ');
    const skipped = graph.files.filter((f) => f.status !== 'scanned');
    if (skipped.length > 0) {
      $('skipped-title').textContent = plural(skipped.length, 'file skipped', 'files skipped');
      const list = $('skipped-list');
      for (const f of skipped) {
        const li = el('li');
        li.append(el('span', 'path', f.path), `: ${f.reason ?? f.status}`);
        list.append(li);
      }
      $('skipped').hidden = false;
    }
    if (graph.data.generator) $('generator').textContent = `Made by ${graph.data.generator}.`;
  }

  function showRoots(graph) {
    const roots = graph.data.roots;
    const list = $('roots');
    const button = $('roots-more');
    $('roots-title').textContent = `Roots (${roots.length.toLocaleString('en')})`;
    let shown = 0;
    const more = () => {
      const to = Math.min(roots.length, shown + ROOT_BATCH);
      const frag = document.createDocumentFragment();
      for (let i = shown; i < to; i++) {
        const li = el('li');
        li.append(nodeLink(graph, roots[i]), ' ', el('span', 'site', graph.whereDefined(roots[i])));
        frag.append(li);
      }
      list.append(frag);
      shown = to;
      button.hidden = shown >= roots.length;
      button.textContent = `Show more (${roots.length - shown} left)`;
    };
    button.addEventListener('click', more);
    more();
  }

  // The search box: a combobox whose list holds the best matches.
  function setUpSearch(graph) {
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
    const pick = (n) => {
      close();
      location.hash = graph.hashOf(n);
    };

    input.addEventListener('input', () => {
      const { nodes, total } = graph.index.find(input.value, MAX_RESULTS);
      const frag = document.createDocumentFragment();
      nodes.forEach((n, i) => {
        const li = el('li');
        li.id = `result-${i}`;
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', 'false');
        li.cvNode = n;
        li.append(el('span', 'name', graph.names[n]), el('span', 'mark', markOf(graph, n)));
        if (graph.isDefined(n)) li.append(' ', el('span', 'site', graph.whereDefined(n)));
        frag.append(li);
      });
      active = -1;
      list.replaceChildren(frag);
      list.hidden = nodes.length === 0;
      input.setAttribute('aria-expanded', String(nodes.length > 0));
      input.removeAttribute('aria-activedescendant');
      if (input.value === '') count.textContent = '';
      else if (total === 0) count.textContent = 'No name matches.';
      else if (total === 1) count.textContent = '1 match.';
      else if (total <= nodes.length) count.textContent = `${total} matches.`;
      else
        count.textContent = `${total.toLocaleString('en')} matches; the first ${nodes.length} are listed.`;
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
        pick(list.children[Math.max(active, 0)].cvNode);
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
      if (li) pick(li.cvNode);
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

  // Shows the function the address names, or the empty panel.
  function showSelected(graph, callees, callers) {
    const fragment = location.hash.slice(1);
    const n = fragment === '' ? -1 : graph.fromHash(fragment);
    $('empty').hidden = n >= 0;
    $('selected').hidden = n < 0;
    if (n < 0) {
      document.title = 'corvane-graph';
      const heading = $('empty').querySelector('h2');
      const text = $('empty').querySelector('p');
      if (fragment === '') {
        heading.textContent = 'No function selected';
        text.textContent = 'Pick a root, or search for a function by any part of its name.';
      } else {
        let name = fragment;
        try {
          name = decodeURIComponent(fragment);
        } catch {
          // shown as it stands
        }
        heading.textContent = 'No such function';
        text.textContent = `The graph has no function named “${name}”.`;
      }
      return;
    }
    document.title = `${graph.names[n]} — corvane-graph`;
    $('sel-name').textContent = graph.names[n];
    $('sel-mark').textContent = markOf(graph, n);
    const hex = graph.isDefined(n)
      ? graph.functions[n].name_hex
      : graph.undefinedNames[n - graph.F].name_hex;
    $('sel-bytes').hidden = hex === undefined;
    $('sel-bytes').textContent =
      hex === undefined ? '' : `The name's bytes, in hexadecimal: ${hex}`;

    const where = $('sel-where');
    where.replaceChildren();
    const defs = graph.namesakes(n).filter((m) => graph.isDefined(m));
    if (!graph.isDefined(n)) {
      where.append(
        el(
          'p',
          '',
          'Defined in no input file: a library function, a macro, or a call through a pointer.',
        ),
      );
    } else if (defs.length === 1) {
      const p = el('p', 'definition', 'Defined at ');
      p.append(el('span', 'site', graph.whereDefined(n)));
      where.append(p);
    } else {
      where.append(
        el(
          'p',
          '',
          `Defined in ${defs.length} places; this is the one at ${graph.whereDefined(n)}:`,
        ),
      );
      const ul = el('ul', 'definitions');
      for (const m of defs) {
        const li = el('li');
        if (m === n) {
          li.append(el('strong', 'site', graph.whereDefined(m)), ' (shown)');
        } else {
          const a = el('a', 'site', graph.whereDefined(m));
          a.href = graph.hashOf(m);
          li.append(a);
        }
        ul.append(li);
      }
      where.append(ul);
    }
    const up = graph.callerCount(n);
    const down = graph.calleeCount(n);
    $('sel-counts').textContent =
      `Calls ${down} function${down === 1 ? '' : 's'}; called by ${up}.`;
    callees.show(n);
    callers.show(n);
  }

  function start() {
    let graph;
    try {
      const data = JSON.parse($('graph-data').textContent);
      performance.mark('corvane-parsed');
      graph = new Graph(data);
      performance.mark('corvane-indexed');
    } catch (err) {
      $('summary').textContent = `The graph could not be read: ${err.message}`;
      return;
    }
    showSummary(graph);
    showRoots(graph);
    setUpSearch(graph);
    const callees = new Tree(graph, $('callees'), 'callees');
    const callers = new Tree(graph, $('callers'), 'callers');
    window.addEventListener('hashchange', () => showSelected(graph, callees, callers));
    showSelected(graph, callees, callers);
    document.body.dataset.ready = 'true';
    performance.mark('corvane-ready');
  }

  start();
})();
