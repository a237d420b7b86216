// The pieces the page's views are made of: elements holding names, paths, marks and the
// lines of calls, and lists laid out a batch at a time. Every name and path goes in as text.
import { hashOf } from './address.js';
import { balanced, isolate } from './text.js';

export const ROOT_BATCH = 200; // roots (or groups of roots) laid out per step

export const $ = (id) => document.getElementById(id);

// Makes an element with the given class and text.
export function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Returns an element of class `className` holding `text`, a name or a path, isolated.
export const isolated = (text, tag = 'span', className = 'iso') => el(tag, className, balanced(text));

// Returns the mark Corvane prints after a name: "()" when defined or a macro left as
// written, "(*)" when not.
export function markOf(graph, n) {
  return graph.isDefined(n) || graph.fact('undefMacro').has(n) ? '()' : '(*)';
}

// Returns a link to node `n`: its name and mark.
export function nodeLink(graph, n) {
  const a = isolated(graph.names[n], 'a', graph.isDefined(n) ? 'name' : 'name undef');
  a.href = hashOf(graph, n);
  const frag = document.createDocumentFragment();
  frag.append(a, el('span', 'mark', markOf(graph, n)));
  return frag;
}

// Returns "path:line" as an element that breaks only after a '/' or between lines, never
// inside a name or a number; the path is isolated from the lines after it.
export function siteText(path, lines, tag = 'span', className = 'site') {
  const span = el(tag, className);
  const text = el('span', 'iso');
  const parts = balanced(path).split('/');
  parts.forEach((part, i) => {
    text.append(i + 1 < parts.length ? `${part}/` : part);
    if (i + 1 < parts.length) text.append(el('wbr'));
  });
  span.append(text);
  if (lines.length > 0) span.append(el('span', 'lines', `:${lines.join(', ')}`));
  return span;
}

// Appends to `box` the lines of `call` ({lines, file, k}), each a link to the template's
// target when there is one, marked with the macro that made it and when a condition may
// exclude it.
// A line that is no link is one to click for the source in a tree (`className`
// 'call-line'), else only text.
export function appendCallLines(graph, box, call, className = 'call-line') {
  call.lines.forEach((line, i) => {
    if (i > 0) box.append(', ');
    const href = graph.linkTo(call.file, line);
    const a = el(href ? 'a' : 'span', href ? 'call-line' : className, String(line));
    if (href) a.href = href;
    a.cvLine = line;
    box.append(a);
    const via = graph.viaOf(call.k, i);
    if (via) box.append(' ', viaMark(via));
    if (graph.isConditional(call.k, i)) box.append(' ', el('span', 'cond', '(conditional)'));
  });
}

// Returns the mark of a call or a definition that macro `via` ({name, path, line}) made.
export function viaMark(via) {
  const mark = el('span', 'via', 'via ');
  mark.append(isolated(via.name));
  const name = isolate(via.name);
  mark.title = via.path
    ? `made by the macro ${name}, defined at ${isolate(via.path)}:${via.line}`
    : `made by the macro ${name}`;
  return mark;
}

export const staticBadge = () => el('span', 'badge', 'static');

export function countsTitle(up, down) {
  return `${up} caller${up === 1 ? '' : 's'}, ${down} callee${down === 1 ? '' : 's'}`;
}


// Lays out `items` into `list` by `batch` at a time, `button` showing more.
export function batched(list, button, items, make, batch = ROOT_BATCH) {
  let shown = 0;
  const more = () => {
    const to = Math.min(items.length, shown + batch);
    const frag = document.createDocumentFragment();
    for (let i = shown; i < to; i++) frag.append(make(items[i]));
    list.append(frag);
    shown = to;
    button.hidden = shown >= items.length;
    button.textContent = `Show more (${items.length - shown} left)`;
  };
  button.onclick = more;
  more();
}
