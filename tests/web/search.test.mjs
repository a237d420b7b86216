// The search: any part of a string, whole ones first; names, macros and files together; and
// what the data tells of each macro.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { macroUses } from '../../web/macros.js';
import { SearchIndex, searchGraph } from '../../web/search.js';
import { graphOf, node } from './page_data.mjs';

test('a query finds any part of a string, ignoring case: whole, then start, then inside', () => {
  const index = new SearchIndex(['parse_expr', 'expr', 'Expression', 'x', 'my_expr', 'EXPR', 'a\nexpr']);
  assert.deepEqual(index.find('expr', 50), { nodes: [1, 5, 2, 0, 4, 6], total: 6 });
  assert.deepEqual(index.find('EXPR', 2), { nodes: [1, 5], total: 6 });
  assert.deepEqual(index.find('e_e', 50), { nodes: [0], total: 1 });
  assert.deepEqual(index.find('a expr', 50), { nodes: [6], total: 1 }); // a line end as a blank
  assert.deepEqual(index.find('', 50), { nodes: [], total: 0 });
  assert.deepEqual(index.find('exprx', 50), { nodes: [], total: 0 });
  // A match never runs from one string into the next.
  assert.deepEqual(index.find('xmy', 50), { nodes: [], total: 0 });
  assert.deepEqual(new SearchIndex([]).find('a', 5), { nodes: [], total: 0 });
});

const listed = (g, found) =>
  found.items.map((item) =>
    item.node !== undefined
      ? `name ${g.names[item.node]}`
      : item.macro !== undefined
        ? `macro ${g.fact('macros')[item.macro].name}`
        : `file ${g.paths[item.file]}`,
  );
const MAX = { names: 50, macros: 10, files: 10 };

test('names, then macros, then files; a whole name or macro first', () => {
  const g = graphOf('facts');
  assert.deepEqual(listed(g, searchGraph(g, 'wrap', MAX)), ['macro WRAP', 'file <i>wrap</i>.h']);
  assert.deepEqual(listed(g, searchGraph(g, 'h', MAX)), [
    'name helper',
    'name handler',
    'macro DEFINE_HANDLER',
    'file <i>wrap</i>.h',
  ]);
  assert.deepEqual(listed(g, searchGraph(g, 'handler', MAX)), ['name handler', 'macro DEFINE_HANDLER']);
  // LOG is a name left as written: listed as that name, not again as a macro.
  assert.deepEqual(listed(g, searchGraph(g, 'LOG', MAX)), ['name LOG']);
  assert.equal(searchGraph(g, 'h', MAX).total, 4);
  assert.equal(searchGraph(g, 'h', { names: 1, macros: 0, files: 0 }).total, 4);
  assert.deepEqual(listed(g, searchGraph(g, 'h', { names: 1, macros: 0, files: 0 })), ['name helper']);
  // Without macros in the data, names and files as before.
  const calc = graphOf('calc');
  assert.deepEqual(listed(calc, searchGraph(calc, 'eval', MAX)), ['name evaluate', 'file examples/calc/eval.c']);
});

test('a macro: where it is defined, what it expands to, what it defines, who uses it', () => {
  const g = graphOf('facts');
  const uses = macroUses(g);
  const byName = (name) => uses[g.findMacro(name)];
  const main = node(g, 'main');
  const wrap = byName('WRAP');
  assert.deepEqual([wrap.name, wrap.path, wrap.line], ['WRAP', '<i>wrap</i>.h', 2]);
  assert.deepEqual(wrap.calls, [{ caller: main, k: g.callIndex(main, node(g, 'helper')), lines: [3] }]);
  assert.deepEqual(wrap.targets, [{ node: node(g, 'helper'), lines: 1 }]);
  assert.deepEqual([wrap.defines, wrap.left], [[], -1]);
  const definer = byName('DEFINE_HANDLER');
  assert.deepEqual([definer.defines, definer.calls, definer.targets], [[node(g, 'handler')], [], []]);
  const log = byName('LOG');
  assert.equal(log.left, node(g, 'LOG'));
  assert.deepEqual(log.calls, [{ caller: main, k: g.callIndex(main, log.left), lines: [7] }]);
  assert.equal(g.findMacro('NONE'), -1);
  assert.deepEqual(macroUses(graphOf('calc')), []);
});
