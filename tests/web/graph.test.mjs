// The graph as the page reads it from the data the writer embeds: calls, callers, lines and
// the facts beyond the calls.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Graph } from '../../web/graph.js';
import { graphOf, node, pageData } from './page_data.mjs';

const names = (g, nodes) => [...nodes].map((n) => g.names[n]);

test('calls and callers of the example, with their lines', () => {
  const g = graphOf('calc');
  const factor = node(g, 'parse_factor');
  assert.deepEqual(
    g.callees(factor).map((c) => [g.names[c.node], c.lines]),
    [
      ['skip_blanks', [18, 22]],
      ['parse_expr', [21]],
      ['strtol', [27]],
    ],
  );
  assert.deepEqual(names(g, g.callers(node(g, 'skip_blanks'))), ['parse_factor', 'parse_term', 'parse_expr']);
  assert.equal(g.callerCount(node(g, 'printf')), 2);
  assert.deepEqual(g.callLines(node(g, 'parse_term'), factor), [32, 36, 37]);
  assert.deepEqual(g.callLines(factor, node(g, 'main')), []);
  assert.equal(g.isDefined(node(g, 'strtol')), false);
  assert.equal(g.fileOf(node(g, 'strtol')), '');
  assert.equal(g.fileOf(node(g, 'main')), 'examples/calc/main.c');
  assert.deepEqual(names(g, g.roots), ['main']);
  assert.deepEqual(names(g, g.functionsOf(g.findFile('examples/calc/eval.c'))), [
    'evaluate',
    'report_error',
    'dump_tree',
  ]);
  assert.equal(g.findFile('eval.c'), -1);
  assert.equal(g.find('no_such'), -1);
});

test('the facts beyond the calls: macros, static, conditional, indirect calls, references', () => {
  const g = graphOf('facts');
  const main = node(g, 'main');
  const helper = node(g, 'helper');
  const handler = node(g, 'handler');
  const k = g.callIndex(main, helper);
  assert.deepEqual(g.linesOf(main, k), [3, 4]);
  assert.deepEqual(g.viaOf(k, 0), { name: 'WRAP', path: '<i>wrap</i>.h', line: 2 });
  assert.equal(g.viaOf(k, 1), undefined);
  assert.deepEqual([g.isConditional(k, 0), g.isConditional(k, 1)], [false, true]);
  assert.equal(g.isStatic(helper), true);
  assert.equal(g.isStatic(main), false);
  assert.equal(g.fact('conditional')[handler], 1);
  assert.equal(g.fact('fnVia').get(handler).name, 'DEFINE_HANDLER');
  assert.equal(g.fact('undefMacro').get(node(g, 'LOG')).line, 5);
  assert.deepEqual(g.fact('indirect').get(main), [{ name: 'read', lines: [5] }]);
  assert.deepEqual(g.fact('referrers').get(handler), [main]);
  assert.equal(g.fact('unowned').get(handler), 1);
});

test('a page without the facts reads none', () => {
  const g = graphOf('calc');
  assert.equal(g.isStatic(node(g, 'main')), false);
  assert.equal(g.viaOf(0, 0), undefined);
  assert.equal(g.isConditional(0, 0), false);
  assert.deepEqual(g.fact('macros'), []);
  assert.equal(g.fact('indirect').size, 0);
});

test('data of another kind is refused', () => {
  const d = pageData('calc');
  assert.throws(() => new Graph({ ...d, version: 1 }), /not the data of a corvane-graph page/);
  assert.throws(() => new Graph({ ...d, schema: 'corvane-graph' }), /not the data/);
});

test('a link template is filled with each value URI-encoded; a refused one links nothing', () => {
  const d = pageData('calc');
  const g = new Graph({ ...d, link: 'vscode://file/{abspath}:{line}?p={path}' });
  const file = g.findFile('examples/calc/main.c');
  assert.equal(g.linkTo(file, 13), 'vscode://file/examples/calc/main.c:13?p=examples/calc/main.c');
  assert.equal(g.linkTo(-1, 1), null);
  const refused = new Graph({ ...d, link: 'javascript:alert(1)' });
  assert.equal(refused.linkRefused, true);
  assert.equal(refused.linkTo(file, 1), null);
});
