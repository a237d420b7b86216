// The page's address: what each view's fragment is, and what a fragment asks for.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileHash, fromHash, hashOf, macroHash, overviewHash, route } from '../../web/address.js';
import { graphOf, node } from './page_data.mjs';

test('every node and file has a fragment that names it again, shared names with their file', () => {
  for (const fixture of ['calc', 'hostile', 'facts']) {
    const g = graphOf(fixture);
    for (let n = 0; n < g.count; n++) {
      const hash = hashOf(g, n);
      assert.deepEqual(fromHash(g, hash.slice(1)), { node: n }, `${fixture}: ${hash}`);
    }
    for (let file = 0; file < g.paths.length; file++)
      assert.deepEqual(fromHash(g, fileHash(g, file).slice(1)), { file });
  }
  const g = graphOf('hostile');
  const inits = g.namesakes(node(g, 'init'));
  assert.deepEqual(
    inits.map((n) => hashOf(g, n)),
    ['#init@%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E.c', '#init@dir%231%2Fa%40b%2520c.c'],
  );
});

test('a fragment typed by hand is read as far as it names something', () => {
  const g = graphOf('hostile');
  const [first] = g.namesakes(node(g, 'init'));
  const cases = [
    ['init', { node: first }],
    ['init@no%2Fsuch.c', { node: first }], // a shared name in a file that is not: the first
    ['%E0%A4%A', null], // no URI encoding: taken as it stands, and no name is that
    ['nothing', null],
    ['@nothing.c', null],
    ['@dir%231%2Fa%40b%2520c.c', { file: g.findFile('dir#1/a@b%20c.c') }],
  ];
  for (const [fragment, expected] of cases) assert.deepEqual(fromHash(g, fragment), expected, fragment);
});

test('the route of a fragment: overview, nothing, a node, a file, a macro, or what is missing', () => {
  const g = graphOf('facts');
  const cases = [
    ['', { view: 'empty' }],
    ['@@', { view: 'overview', grouping: '', names: [] }],
    ['@@dir:2@src%2Fcore', { view: 'overview', grouping: 'dir:2', names: ['src/core'] }],
    ['@@file@a.c@b%40.c', { view: 'overview', grouping: 'file', names: ['a.c', 'b@.c'] }],
    ['main', { view: 'node', node: node(g, 'main') }],
    ['@m.c', { view: 'file', file: g.findFile('m.c') }],
    ['@:WRAP', { view: 'macro', macro: g.findMacro('WRAP') }],
    ['@:NONE', { view: 'missing', kind: 'macro', name: 'NONE' }],
    ['@x.c', { view: 'missing', kind: 'file', name: 'x.c' }],
    ['no%20such', { view: 'missing', kind: 'function', name: 'no such' }],
  ];
  for (const [fragment, expected] of cases) assert.deepEqual(route(g, fragment), expected, fragment);
  // A page made with a grouping opens on its overview.
  assert.deepEqual(route({ ...g, d: { ...g.d, group: 'file' } }, ''), {
    view: 'overview',
    grouping: '',
    names: [],
  });
  // Without macros, '@:' is a file's address as before.
  assert.deepEqual(route(graphOf('calc'), '@:x'), { view: 'missing', kind: 'file', name: ':x' });
});

test('the fragments of the overview and of a macro are escaped like the others', () => {
  assert.equal(overviewHash(''), '#@@');
  assert.equal(overviewHash('dir:1', 'src/a@b'), '#@@dir:1@src%2Fa%40b');
  assert.equal(overviewHash('file', 'a.c', 'b c.c'), '#@@file@a.c@b%20c.c');
  assert.equal(macroHash('A@B#'), '#@:A%40B%23');
});
