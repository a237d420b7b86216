// The address of what the page shows, in the fragment of its URL. Each name and path in it
// is URI-encoded, so a '@' in one is escaped and the first '@' separates:
//   (empty)        nothing selected, or the overview when the page was made with a grouping
//   @@grouping...  the overview: its grouping, then @group or @from@to
//   @path          a file
//   @:name         a macro (':' is escaped in a path, so no file's address starts so)
//   name           a function or an undefined name; name@path where the name is shared
// Pure: node's tests import it as the page does.

// Returns the text of an address fragment's part, or the part as it stands when it is no
// URI encoding.
export function decodeFragment(s) {
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

// Returns the address fragment of node `n` of `graph`: the name, and the file where the
// name is shared.
export function hashOf(graph, n) {
  const name = encodeURIComponent(graph.names[n]);
  return graph.shared.has(graph.names[n])
    ? `#${name}@${encodeURIComponent(graph.fileOf(n))}`
    : `#${name}`;
}

// Returns the address fragment of file `file` of `graph`: '@' and the path ('@' starts no
// name's fragment, where it is escaped).
export function fileHash(graph, file) {
  return `#@${encodeURIComponent(graph.paths[file])}`;
}

// Returns the address fragment of the macro named `name`.
export function macroHash(name) {
  return `#@:${encodeURIComponent(name)}`;
}

// Returns the address fragment of the overview by `grouping`, of its group `group` when
// given, and of the calls from that group into group `to` when given.
export function overviewHash(grouping, group, to) {
  const tail = to === undefined ? '' : `@${encodeURIComponent(to)}`;
  return group === undefined
    ? `#@@${grouping}`
    : `#@@${grouping}@${encodeURIComponent(group)}${tail}`;
}

// Returns what an address fragment (without its '#') names in `graph`: {node}, {file} or
// {macro} (an index of the graph's macros), or null.
export function fromHash(graph, fragment) {
  if (fragment.startsWith('@:')) {
    const macro = graph.findMacro(decodeFragment(fragment.slice(2)));
    if (macro >= 0) return { macro };
  }
  if (fragment.startsWith('@')) {
    const file = graph.findFile(decodeFragment(fragment.slice(1)));
    return file >= 0 ? { file } : null;
  }
  const whole = graph.find(decodeFragment(fragment));
  if (whole >= 0) return { node: whole };
  const at = fragment.indexOf('@');
  if (at < 0) return null;
  const first = graph.find(decodeFragment(fragment.slice(0, at)));
  if (first < 0) return null;
  const path = decodeFragment(fragment.slice(at + 1));
  return { node: graph.namesakes(first).find((n) => graph.fileOf(n) === path) ?? first };
}

// Returns the view that the fragment `fragment` (without its '#') asks of `graph`:
//   {view: 'overview', grouping, names}  the grouping ('' for the page's own) and the
//                                        names of a group, or of two for the calls between
//   {view: 'empty'}                      nothing selected
//   {view: 'node', node}, {view: 'file', file}, {view: 'macro', macro}
//   {view: 'missing', kind, name}        no such 'function', 'file' or 'macro' as `name`
export function route(graph, fragment) {
  if (fragment.startsWith('@@') || (fragment === '' && graph.d.group !== undefined)) {
    const parts = fragment.slice(2).split('@').map(decodeFragment);
    return { view: 'overview', grouping: parts[0], names: parts.slice(1) };
  }
  if (fragment === '') return { view: 'empty' };
  const target = fromHash(graph, fragment);
  if (target?.node !== undefined) return { view: 'node', node: target.node };
  if (target?.file !== undefined) return { view: 'file', file: target.file };
  if (target?.macro !== undefined) return { view: 'macro', macro: target.macro };
  const name = decodeFragment(fragment);
  if (name.startsWith('@:') && graph.fact('macros').length > 0)
    return { view: 'missing', kind: 'macro', name: name.slice(2) };
  if (name.startsWith('@')) return { view: 'missing', kind: 'file', name: name.slice(1) };
  return { view: 'missing', kind: 'function', name };
}
