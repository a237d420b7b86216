// The overview's groups: a file's group, the groupings the address may name, and the graph
// aggregated into groups.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { groupOf, parseGrouping } from '../../web/grouping.js';
import { graphOf, node } from './page_data.mjs';

test('the group of a path, by file and by directory to a depth', () => {
  const file = { file: true, depth: Infinity };
  const dir = (depth) => ({ file: false, depth });
  const cases = [
    ['src/core/a.c', file, 'src/core/a.c'],
    ['./src//core/a.c', file, 'src/core/a.c'],
    ['/abs/x.c', file, '/abs/x.c'],
    ['src/core/a.c', dir(Infinity), 'src/core'],
    ['src/core/a.c', dir(1), 'src'],
    ['src/core/deep/a.c', dir(2), 'src/core'],
    ['a.c', dir(1), '.'],
    ['./a.c', dir(Infinity), '.'],
    ['/a.c', dir(1), '/'],
    ['a/./b.c', dir(Infinity), 'a/.'],
  ];
  for (const [path, by, group] of cases) assert.equal(groupOf(path, by), group, `${path} ${JSON.stringify(by)}`);
});

test('the groupings an address may name', () => {
  assert.deepEqual(parseGrouping('file'), { file: true, depth: Infinity, grouping: 'file' });
  assert.deepEqual(parseGrouping('dir'), { file: false, depth: Infinity, grouping: 'dir' });
  assert.deepEqual(parseGrouping('dir:12'), { file: false, depth: 12, grouping: 'dir:12' });
  for (const bad of ['', 'dir:0', 'dir:01', 'dir:-1', 'dir:1x', 'Dir', 'dir:1234567890'])
    assert.equal(parseGrouping(bad), null, bad);
});

test('the graph in groups: functions, calls inside, out and in, the pairs the most first', () => {
  const g = graphOf('groups');
  const ov = g.overview(parseGrouping('dir:2'));
  const row = (name) => {
    const k = ov.index.get(name);
    return [ov.functions[k], ov.inside[k], ov.out[k], ov.in[k]];
  };
  assert.deepEqual(
    ov.groups.map((k) => ov.names[k]),
    ['src/core', 'src/util', '<img src=x onerror=alert(1)>'],
  );
  assert.deepEqual(row('src/core'), [2, 2, 3, 1]); // printf, undefined, is not counted
  assert.deepEqual(row('src/util'), [2, 1, 0, 3]);
  assert.deepEqual(row('include'), [0, 0, 0, 0]);
  assert.deepEqual(
    ov.edges.map((e) => [ov.names[e.from], ov.names[e.to], e.calls]),
    [
      ['src/core', 'src/util', 2],
      ['src/core', '<img src=x onerror=alert(1)>', 1],
      ['<img src=x onerror=alert(1)>', 'src/core', 1],
      ['<img src=x onerror=alert(1)>', 'src/util', 1],
    ],
  );
  const calls = ov.callsBetween(ov.index.get('src/core'), ov.index.get('src/util'));
  assert.deepEqual(
    calls.map((c) => [g.names[c.caller], g.names[g.to[c.k]]]),
    [
      ['main', 'ustr'],
      ['helper', 'ustr'],
    ],
  );
  assert.equal(g.overview(parseGrouping('dir:2')), ov); // made once
  assert.equal(node(g, 'main') >= 0, true);
});

test('the grouping the overview opens with: the first depth of more than one group', () => {
  assert.equal(graphOf('groups').defaultGrouping(), 'dir:1');
  assert.equal(graphOf('calc').defaultGrouping(), 'file'); // one directory at every depth
});
