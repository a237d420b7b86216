// The server against the command line: for every function of a workspace, the server's
// incoming and outgoing calls are the callers and calls of the batch run's JSON on the same
// tree, site for site; and after each of a series of edits, those of a fresh batch run on
// the edited tree.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as lsp from 'vscode-languageserver-protocol/node';
import { server, start, uriOf } from './client.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// Returns the batch run's JSON of the tree at `root` (a real path), with call columns.
function batch(root, args = []) {
  const run = spawnSync(server, ['--format', 'json', '--locations', '--warn=none', ...args, root],
                        { encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// A site as "line:column", from 1.
const siteOf = (r) => `${r.start.line + 1}:${r.start.character + 1}`;
const bySite = (a, b) => {
  const [la, ca] = a.split(':').map(Number);
  const [lb, cb] = b.split(':').map(Number);
  return la - lb || ca - cb;
};

// Returns, for every function of `json`, its callers and callees with their sites, each as
// "id sites", sorted: what the server must answer.
function expected(json) {
  const incoming = json.functions.map(() => new Map());
  const outgoing = json.functions.map(() => new Map());
  for (const f of json.functions) {
    for (const call of f.calls) {
      if (call.to === null || call.to === undefined) continue;
      const sites = call.lines.map((line, i) => `${line}:${call.columns[i]}`);
      for (const [map, other] of [[outgoing[f.id], call.to], [incoming[call.to], f.id]]) {
        map.set(other, [...(map.get(other) ?? []), ...sites]);
      }
    }
  }
  const flat = (map) => [...map].map(([id, sites]) => `${id} ${sites.sort(bySite).join(' ')}`).sort();
  return { incoming: incoming.map(flat), outgoing: outgoing.map(flat) };
}

// Returns the same from the server, asking for every function of `json`'s files.
async function answered(s, json) {
  const ids = new Map();  // "uri line name" of a definition -> its id
  const byFile = json.files.map(() => []);
  for (const f of json.functions) byFile[f.file].push(f);
  const items = [];
  for (let file = 0; file < json.files.length; ++file) {
    if (json.files[file].status !== 'scanned') continue;
    const uri = uriOf(json.files[file].path);
    const symbols = await s.conn.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri } });
    assert.deepEqual(symbols.map((x) => `${x.name}:${x.selectionRange.start.line + 1}`),
                     byFile[file].map((f) => `${f.name}:${f.line}`), json.files[file].path);
    for (const [i, symbol] of symbols.entries()) {
      const key = `${uri} ${symbol.selectionRange.start.line} ${symbol.name}`;
      if (!ids.has(key)) ids.set(key, byFile[file][i].id);
      items.push([byFile[file][i].id, uri, symbol]);
    }
  }
  const idOf = (item) => {
    const id = ids.get(`${item.uri} ${item.selectionRange.start.line} ${item.name}`);
    assert.notEqual(id, undefined, JSON.stringify(item));
    return id;
  };
  const incoming = json.functions.map(() => []);
  const outgoing = json.functions.map(() => []);
  for (const [id, uri, symbol] of items) {
    const [item] = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
      textDocument: { uri }, position: symbol.selectionRange.start });
    assert.equal(idOf(item), id, `${symbol.name} in ${uri}`);
    const inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item });
    const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item });
    incoming[id] = inc.map((c) => `${idOf(c.from)} ${c.fromRanges.map(siteOf).sort(bySite).join(' ')}`).sort();
    outgoing[id] = out.map((c) => `${idOf(c.to)} ${c.fromRanges.map(siteOf).sort(bySite).join(' ')}`).sort();
  }
  return { incoming, outgoing };
}

// Checks that the server running on `root` answers what a fresh batch run on it gives.
async function same(s, root, args = []) {
  const json = batch(root, args);
  assert.ok(json.functions.length > 0);
  const want = expected(json);
  const got = await answered(s, json);
  for (const f of json.functions) {
    const what = `${f.name} (${json.files[f.file].path}:${f.line})`;
    assert.deepEqual(got.incoming[f.id], want.incoming[f.id], `incoming calls of ${what}`);
    assert.deepEqual(got.outgoing[f.id], want.outgoing[f.id], `outgoing calls of ${what}`);
  }
  return json;
}

// Writes a code base of `modules` modules (a .c and a .h each) over shared headers: macros
// of both kinds, statics of the same name in every module, static inlines in headers,
// callbacks in initializers and as arguments, branches of #ifdef.
function makeCodebase(dir, modules) {
  const write = (path, text) => {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), text);
  };
  write('include/common.h', `#ifndef COMMON_H
#define COMMON_H
#define LOG(msg) log_write(__FILE__, msg)
#define CHECK(x) do { if (!(x)) fail_check(#x); } while (0)
#define alloc_buf xmalloc
void log_write(const char *file, const char *msg);
void fail_check(const char *what);
void *xmalloc(unsigned long n);
void subscribe(int (*fn)(int));
static inline int clamp(int v) { return v < 0 ? 0 : v; }
typedef int (*handler_fn)(int);
#endif
`);
  write('lib/log.c', `#include <stdio.h>
#include <stdlib.h>
#include "../include/common.h"

void log_write(const char *file, const char *msg)
{
    fprintf(stderr, "%s: %s\\n", file, msg);
}

void fail_check(const char *what)
{
    LOG(what);
    abort();
}

void *xmalloc(unsigned long n)
{
    void *p = malloc(n);
    CHECK(p != 0);
    return p;
}

void subscribe(int (*fn)(int))
{
    fn(clamp(0));
}
`);
  for (let k = 0; k < modules; ++k) {
    const up = k.toString().padStart(3, '0');
    const m = `m${up}`;
    const prev = k > 0 ? `m${(k - 1).toString().padStart(3, '0')}` : null;
    write(`${m}/${m}.h`, `#ifndef ${m.toUpperCase()}_H
#define ${m.toUpperCase()}_H
#include "../include/common.h"
int ${m}_run(int x);
int ${m}_step_impl(int x);
static inline int ${m}_twice(int x) { return clamp(x) * 2; }
#define ${m.toUpperCase()}_STEP(x) ${m}_step_impl(x)
#endif
`);
    write(`${m}/${m}.c`, `#include "${m}.h"
${prev ? `#include "../${prev}/${prev}.h"\n` : ''}
static int helper(int x) { return x + ${k}; }

static int on_event(int v) { return helper(v); }

static handler_fn handlers[] = { on_event };

int ${m}_step_impl(int x)
{
    CHECK(x >= 0);
    return ${m}_twice(x);
}

int ${m}_run(int x)
{
    char *p = alloc_buf(16);
    LOG("run");
#ifdef FEATURE_${k % 3}
    x = helper(x);
#else
    x = ${m.toUpperCase()}_STEP(x);
#endif
    ${prev ? `x += ${prev}_run(x);` : 'x += 1;'}
    subscribe(on_event);
    return handlers[0](x) + (p != 0);
}
`);
  }
  const last = `m${(modules - 1).toString().padStart(3, '0')}`;
  write('main.c', `#include "${last}/${last}.h"

int main(void)
{
    return ${last}_run(1);
}
`);
}

describe('the server answers what the batch run writes', () => {
  for (const [what, from] of [['the bundled example', resolve(here, '../../examples/calc')],
                              ['the reader fixture', resolve(here, '../e2e/inputs/reader')]]) {
    test(what, async () => {
      const root = realpathSync(from);
      const s = await start(root);
      const json = await same(s, root);
      if (what === 'the reader fixture') {
        // A name in parentheses and an old-style definition are functions too.
        assert.ok(json.functions.some((f) => f.name === 'start'));
        assert.ok(json.functions.some((f) => f.name === 'main'));
      }
      assert.equal(await s.stop(), 0);
    });
  }

  test('a code base of 200 modules, and after each of a series of edits', async () => {
    const root = realpathSync(mkdtempSync(join(tmpdir(), 'corvane-differential-')));
    try {
      makeCodebase(root, 200);
      const s = await start(root, { watch: true });
      await same(s, root);

      // A call added in a .c, in the editor: the file is read again alone.
      const path = join(root, 'm005/m005.c');
      const before = (await import('node:fs')).readFileSync(path, 'utf8');
      const uri = uriOf(path);
      await s.conn.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
        textDocument: { uri, languageId: 'c', version: 1, text: before } });
      const after = before.replace('return m005_twice(x);', 'return m005_twice(x) + m002_run(x);');
      writeFileSync(path, after);
      await s.conn.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
        textDocument: { uri, version: 2 }, contentChanges: [{ text: after }] });
      await same(s, root);

      // A macro changed in a header that every module includes: all are read again.
      let readings = s.readings();
      writeFileSync(join(root, 'include/common.h'),
                    (await import('node:fs')).readFileSync(join(root, 'include/common.h'), 'utf8')
                      .replace('#define alloc_buf xmalloc', '#define alloc_buf xcalloc')
                      .replace('void *xmalloc(unsigned long n);',
                               'void *xmalloc(unsigned long n);\nvoid *xcalloc(unsigned long n);'));
      writeFileSync(join(root, 'lib/calloc.c'),
                    '#include "../include/common.h"\n\nvoid *xcalloc(unsigned long n)\n{\n    return xmalloc(n);\n}\n');
      await s.conn.sendNotification(lsp.DidChangeWatchedFilesNotification.type, {
        changes: [{ uri: uriOf(join(root, 'include/common.h')), type: lsp.FileChangeType.Changed },
                  { uri: uriOf(join(root, 'lib/calloc.c')), type: lsp.FileChangeType.Created }] });
      await s.reading(readings);
      await same(s, root);

      // A file deleted.
      readings = s.readings();
      rmSync(join(root, 'm007/m007.c'));
      await s.conn.sendNotification(lsp.DidChangeWatchedFilesNotification.type, {
        changes: [{ uri: uriOf(join(root, 'm007/m007.c')), type: lsp.FileChangeType.Deleted }] });
      await s.reading(readings);
      await same(s, root);
      assert.equal(await s.stop(), 0);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });

  test('the options of the workspace file and of the client', async () => {
    const root = realpathSync(mkdtempSync(join(tmpdir(), 'corvane-options-')));
    try {
      cpSync(resolve(here, '../e2e/inputs/reader'), root, { recursive: true });
      writeFileSync(join(root, '.corvane-graph'), '# how this tree is read\n-D FAST\n');
      let s = await start(root);
      await same(s, root, ['-DFAST']);
      assert.equal(await s.stop(), 0);
      s = await start(root, { args: ['--scan=classic'] });
      await same(s, root, ['-DFAST', '--scan=classic']);
      assert.equal(await s.stop(), 0);
      // Options that would write or choose output are refused, and the client told.
      writeFileSync(join(root, '.corvane-graph'), '-o out.json\n');
      s = await start(root);
      assert.match(s.messages.map((m) => m.message).join('\n'), /'-o' is not an option of reading/);
      await same(s, root);
      assert.equal(await s.stop(), 0);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
