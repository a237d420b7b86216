// The server against the command line: for every function of a workspace, the server's
// incoming and outgoing calls are the callers and calls of the batch run's JSON on the same
// tree, site for site; and after each of a series of edits, those of a fresh batch run on
// the edited tree.
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as lsp from 'vscode-languageserver-protocol/node';
import { start, uriOf } from './client.mjs';
import { same } from './compare.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// Writes a code base of `modules` modules (a .c and a .h each) over shared headers: macros
// of both kinds, statics of the same name in every module, static inlines in headers (some
// made two to a line by a macro, in both branches of an #ifdef), callbacks in initializers
// and as arguments, branches of #ifdef.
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
#define FLAG_FNS(name) static inline int test_##name(int x) { return clamp(x); } static inline int set_##name(int x) { return test_##name(x); }
#define FLAG_FNS_NONE(name) static inline int test_##name(int x) { return x; } static inline int set_##name(int x) { return clamp(x); }
#ifdef CONFIG_FLAGS
FLAG_FNS(dirty)
#else
FLAG_FNS_NONE(dirty)
#endif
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
    x = set_dirty(x);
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

  test('the server keeps an index and starts from it', async () => {
    const root = realpathSync(mkdtempSync(join(tmpdir(), 'corvane-kept-')));
    const index = join(root, '..', `${root.split('/').pop()}.index`);
    try {
      makeCodebase(root, 20);
      const complaints = (s) => s.logs.filter((m) => /reading the sources|not kept/.test(m.message));
      let s = await start(root, { index });
      await same(s, root);
      assert.equal(await s.stop(), 0);
      assert.ok(existsSync(index));
      // From the index, after a change made while no server ran.
      const path = join(root, 'm003/m003.c');
      writeFileSync(path, readFileSync(path, 'utf8').replace('return m003_twice(x);',
                                                             'return m003_twice(x) + m001_run(x);'));
      s = await start(root, { index });
      assert.deepEqual(complaints(s), []);
      await same(s, root);
      assert.equal(await s.stop(), 0);
      // From the index as it stands, nothing changed since: the saved graph answers; an
      // edit then reads the workspace, in the background.
      s = await start(root, { index });
      assert.deepEqual(complaints(s), []);
      await same(s, root);
      const edited = join(root, 'm004/m004.c');
      const text = readFileSync(edited, 'utf8').replace('return m004_twice(x);',
                                                         'return m004_twice(x) + m002_run(x);');
      const readings = s.readings();
      writeFileSync(edited, text);
      await s.conn.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
        textDocument: { uri: uriOf(edited), languageId: 'c', version: 1, text } });
      await s.reading(readings);
      await same(s, root);
      assert.equal(await s.stop(), 0);
      // A broken index is said so in the log, and the sources are read.
      writeFileSync(index, 'not an index');
      s = await start(root, { index });
      assert.match(complaints(s).map((m) => m.message).join('\n'), /reading the sources/);
      await same(s, root);
      assert.equal(await s.stop(), 0);
    } finally {
      rmSync(root, { recursive: true, force: true });
      rmSync(index, { force: true });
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

  test('the build configuration of the folder, as the command line reads it', async () => {
    const root = realpathSync(mkdtempSync(join(tmpdir(), 'corvane-build-')));
    try {
      cpSync(resolve(here, '../e2e/inputs/reader'), root, { recursive: true });
      // Every unit reads pre.h first, which turns old_path into new_path.
      writeFileSync(join(root, 'pre.h'), '#define old_path(x) new_path(x)\n');
      writeFileSync(join(root, 'compile_commands.json'), JSON.stringify([
        { directory: root, arguments: ['cc', '-DFAST', '-include', 'pre.h', '-c', 'main.c'],
          file: 'main.c' },
      ]));
      const s = await start(root);
      const json = await same(s, root);
      const start_ = json.functions.find((f) => f.name === 'start');
      assert.ok(start_.calls.some((c) => c.name === 'new_path'));
      assert.equal(await s.stop(), 0);
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});
