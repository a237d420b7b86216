// The search box: a combobox whose list holds the best matches of names, macros and files.
import { fileHash, hashOf, macroHash } from './address.js';
import { $, el, isolated, markOf, siteText } from './elements.js';
import { searchGraph } from './search.js';
import { plural } from './text.js';

const MAX_RESULTS = 50; // names listed at once in the search results
const MAX_MACROS = 10; // macros listed at once in the search results
const MAX_FILES = 10; // files listed at once in the search results

// The search box: a combobox whose list holds the best matches, names, macros and files
// (see searchGraph).
export function setUpSearch(page) {
  const g = page.graph;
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
  const pick = (li) => {
    close();
    if (li.cvFile !== undefined) page.go(fileHash(g, li.cvFile));
    else if (li.cvMacro !== undefined) page.go(macroHash(g.fact('macros')[li.cvMacro].name));
    else page.go(hashOf(g, li.cvNode));
  };

  input.addEventListener('input', () => {
    const found = searchGraph(g, input.value, {
      names: MAX_RESULTS,
      macros: MAX_MACROS,
      files: MAX_FILES,
    });
    const frag = document.createDocumentFragment();
    let i = 0;
    const option = () => {
      const li = el('li');
      li.id = `result-${i++}`;
      li.setAttribute('role', 'option');
      li.setAttribute('aria-selected', 'false');
      return li;
    };
    for (const item of found.items) {
      const li = option();
      if (item.node !== undefined) {
        const n = item.node;
        li.cvNode = n;
        li.append(isolated(g.names[n], 'span', 'name'), el('span', 'mark', markOf(g, n)));
        if (g.isDefined(n)) li.append(' ', siteText(g.fileOf(n), [g.fnLine[n]]));
      } else if (item.macro !== undefined) {
        const macro = g.fact('macros')[item.macro];
        li.cvMacro = item.macro;
        li.classList.add('macro');
        li.append(isolated(macro.name, 'span', 'name'), ' ', el('span', 'muted', 'macro'));
        if (macro.path) li.append(' ', siteText(macro.path, [macro.line]));
      } else {
        const file = item.file;
        li.cvFile = file;
        li.classList.add('file');
        const k = g.fileStart[file + 1] - g.fileStart[file];
        li.append(
          siteText(g.paths[file], [], 'span', 'path'),
          ' ',
          el('span', 'muted', `file, ${plural(k, 'function', 'functions')}`),
        );
      }
      frag.append(li);
    }
    active = -1;
    list.replaceChildren(frag);
    const shown = found.items.length;
    const total = found.total;
    list.hidden = shown === 0;
    input.setAttribute('aria-expanded', String(shown > 0));
    input.removeAttribute('aria-activedescendant');
    if (input.value === '') count.textContent = '';
    else if (total === 0) count.textContent = 'No name matches.';
    else if (total === 1) count.textContent = '1 match.';
    else if (total <= shown) count.textContent = `${total} matches.`;
    else
      count.textContent = `${total.toLocaleString('en')} matches; the first ${shown} are listed.`;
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
      pick(list.children[Math.max(active, 0)]);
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
    if (li) pick(li);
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
