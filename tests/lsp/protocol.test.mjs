// The protocol, request by request, against the built server: exact answers on the bundled
// example and on fixtures, edits, watched files, progress, broken input and a dying client.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as lsp from 'vscode-languageserver-protocol/node';
import { RawClient, server, start, uriOf } from './client.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const calc = resolve(here, '../../examples/calc');
const fixtures = join(here, 'fixtures');

const range = (sl, sc, el, ec) => ({ start: { line: sl, character: sc }, end: { line: el, character: ec } });
// A range as "line:character-line:character", to write expectations compactly.
const short = (r) => `${r.start.line}:${r.start.character}-${r.end.line}:${r.end.character}`;
const calls = (list, key) =>
  list.map((c) => `${c[key].name}@${c[key].detail} ${c.fromRanges.map(short).join(' ')}`);

// Each test runs in a workspace of its own: a copy, which it may change.
function workspace(from) {
  const dir = mkdtempSync(join(tmpdir(), 'corvane-lsp-'));
  cpSync(from, dir, { recursive: true });
  return dir;
}

// Waits until `get` gives `expected` (an answer that comes once a reading in the background
// is in, or once the system reports a change), polling, then checks it.
async function until(get, expected) {
  for (let i = 0; i < 200; ++i) {
    if (JSON.stringify(await get()) === JSON.stringify(expected)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(await get(), expected);
}

async function item(conn, root, file, line, character) {
  const items = await conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
    textDocument: { uri: uriOf(join(root, file)) },
    position: { line, character },
  });
  assert.equal(items.length, 1);
  return items[0];
}

describe('the example', () => {
  let root;
  let s;
  before(async () => {
    root = workspace(calc);
    s = await start(root);
  });
  after(async () => {
    assert.equal(await s.stop(), 0);
    rmSync(root, { recursive: true });
  });
  const doc = (file) => ({ uri: uriOf(join(root, file)) });

  test('initialize names the capabilities', () => {
    const c = s.init.capabilities;
    assert.equal(c.positionEncoding, 'utf-16');
    assert.deepEqual(c.textDocumentSync, { openClose: true, change: 2 });
    for (const p of ['callHierarchyProvider', 'definitionProvider', 'referencesProvider',
                     'documentSymbolProvider', 'workspaceSymbolProvider']) {
      assert.equal(c[p], true, p);
    }
    assert.equal(s.init.serverInfo.name, 'corvane-graph');
  });

  test('prepareCallHierarchy on a definition and on a call', async () => {
    const onDefinition = await item(s.conn, root, 'main.c', 12, 6);
    assert.deepEqual(onDefinition, {
      name: 'main',
      kind: lsp.SymbolKind.Function,
      detail: 'main.c',
      uri: uriOf(join(root, 'main.c')),
      range: range(12, 4, 12, 8),
      selectionRange: range(12, 4, 12, 8),
    });
    // On the call of evaluate in main: its definition in eval.c.
    const onCall = await item(s.conn, root, 'main.c', 18, 12);
    assert.equal(onCall.uri, uriOf(join(root, 'eval.c')));
    assert.deepEqual(onCall.selectionRange, range(4, 4, 4, 12));
    // Nothing there: null.
    const none = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
      textDocument: doc('main.c'), position: { line: 0, character: 3 } });
    assert.equal(none, null);
  });

  test('incomingCalls and outgoingCalls with the call sites', async () => {
    const cases = [
      ['main.c', 12, 4, [], ['read_line@main.c 17:11-17:20', 'evaluate@eval.c 18:12-18:20',
                             'report_error@eval.c 19:12-19:24']],
      ['parse.c', 41, 5, ['evaluate@eval.c 8:13-8:23', 'parse_factor@parse.c 20:16-20:26'],
       ['parse_term@parse.c 43:17-43:27 48:33-48:43 49:33-49:43', 'skip_blanks@parse.c 46:8-46:19']],
      ['parse.c', 6, 12,
       ['parse_factor@parse.c 17:4-17:15 21:8-21:19', 'parse_term@parse.c 34:8-34:19',
        'parse_expr@parse.c 46:8-46:19'], []],
      // Recursion: dump_tree calls only itself.
      ['eval.c', 20, 5, ['dump_tree@eval.c 25:4-25:13 26:4-26:13'],
       ['dump_tree@eval.c 25:4-25:13 26:4-26:13']],
    ];
    for (const [file, line, character, incoming, outgoing] of cases) {
      const it = await item(s.conn, root, file, line, character);
      const inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: it });
      const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item: it });
      assert.deepEqual(calls(inc, 'from'), incoming, `incoming ${it.name}`);
      assert.deepEqual(calls(out, 'to'), outgoing, `outgoing ${it.name}`);
    }
  });

  test('definition of a call, references of a function', async () => {
    const definition = await s.conn.sendRequest(lsp.DefinitionRequest.type, {
      textDocument: doc('eval.c'), position: { line: 8, character: 20 } });
    assert.deepEqual(definition, { uri: uriOf(join(root, 'parse.c')), range: range(41, 5, 41, 15) });
    const refs = await s.conn.sendRequest(lsp.ReferencesRequest.type, {
      textDocument: doc('parse.c'), position: { line: 41, character: 5 },
      context: { includeDeclaration: false } });
    assert.deepEqual(refs, [
      { uri: uriOf(join(root, 'eval.c')), range: range(8, 13, 8, 23) },
      { uri: uriOf(join(root, 'parse.c')), range: range(20, 16, 20, 26) },
    ]);
    const withDeclaration = await s.conn.sendRequest(lsp.ReferencesRequest.type, {
      textDocument: doc('eval.c'), position: { line: 8, character: 13 },
      context: { includeDeclaration: true } });
    assert.equal(withDeclaration.length, 3);
    assert.deepEqual(withDeclaration[0], { uri: uriOf(join(root, 'parse.c')), range: range(41, 5, 41, 15) });
  });

  test('documentSymbol and workspace/symbol', async () => {
    const symbols = await s.conn.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: doc('parse.c') });
    assert.deepEqual(symbols.map((x) => `${x.name} ${short(x.selectionRange)} ${x.kind}`), [
      'skip_blanks 6:12-6:23 12', 'parse_factor 13:12-13:24 12', 'parse_term 29:12-29:22 12',
      'parse_expr 41:5-41:15 12']);
    // Prefix matches first, then the names that hold the query elsewhere; either case.
    const found = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'E' });
    assert.deepEqual(found.map((x) => x.name), [
      'evaluate', 'dump_tree', 'parse_expr', 'parse_factor', 'parse_term', 'read_line', 'report_error']);
    assert.deepEqual(found[0].location, { uri: uriOf(join(root, 'eval.c')), range: range(4, 4, 4, 12) });
    const substring = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'fact' });
    assert.deepEqual(substring.map((x) => x.name), ['parse_factor']);
  });

  test('an edit through didChange updates the answers, didClose restores the disk', async () => {
    const main = doc('main.c');
    const text = (await import('node:fs')).readFileSync(join(root, 'main.c'), 'utf8');
    await s.conn.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
      textDocument: { ...main, languageId: 'c', version: 1, text } });
    // Line 23 is "    exit(EXIT_SUCCESS);": a call of dump_tree goes before it.
    await s.conn.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
      textDocument: { ...main, version: 2 },
      contentChanges: [{ range: range(23, 4, 23, 4), text: 'dump_tree(0, 0);\n    ' }] });
    const dump = await item(s.conn, root, 'eval.c', 20, 5);
    let inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: dump });
    assert.deepEqual(s.logs.filter((m) => m.type === 1), []);
    assert.deepEqual(calls(inc, 'from'), ['dump_tree@eval.c 25:4-25:13 26:4-26:13', 'main@main.c 23:4-23:13']);
    // The call of evaluate comes out; the item made before the edit still names main.
    const mainItem = await item(s.conn, root, 'main.c', 12, 4);
    await s.conn.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
      textDocument: { ...main, version: 3 },
      contentChanges: [{ range: range(18, 12, 18, 20), text: 'other' }] });
    const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item: mainItem });
    assert.deepEqual(calls(out, 'to'), ['read_line@main.c 17:11-17:20', 'report_error@eval.c 19:12-19:24',
                                        'dump_tree@eval.c 23:4-23:13']);
    // A whole new text, without the #include lines: what a file includes and defines may
    // change every file that sees it, so the workspace is read again in the background and
    // the answer comes once it is in.
    await s.conn.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
      textDocument: { ...main, version: 4 }, contentChanges: [{ text: 'int main(void)\n{\n  evaluate();\n}\n' }] });
    const evaluate = await item(s.conn, root, 'eval.c', 4, 4);
    await until(async () => calls(await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type,
                                                           { item: evaluate }), 'from'),
                ['main@main.c 2:2-2:10']);
    await s.conn.sendNotification(lsp.DidCloseTextDocumentNotification.type, { textDocument: main });
    await until(async () => calls(await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type,
                                                           { item: evaluate }), 'from'),
                ['main@main.c 18:12-18:20']);
  });
});

describe('fixtures', () => {
  test('a name defined twice binds as the batch run binds it', async () => {
    const s = await start(join(fixtures, 'dup'));
    const root = join(fixtures, 'dup');
    const a = await item(s.conn, root, 'a.c', 0, 4);
    const b = await item(s.conn, root, 'b.c', 0, 11);
    const inA = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: a });
    const inB = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: b });
    assert.deepEqual(calls(inA, 'from'), ['from_c@c.c 2:11-2:17 2:22-2:28']);
    assert.deepEqual(calls(inB, 'from'), ['from_b@b.c 7:11-7:17']);
    const onCall = await item(s.conn, root, 'c.c', 2, 12);
    assert.equal(onCall.detail, 'a.c');
    assert.equal(await s.stop(), 0);
  });

  for (const [encodings, expected, sink2] of [
    [undefined, 'utf-16', '3:29-3:34'],
    [['utf-8', 'utf-16'], 'utf-8', '3:32-3:37'],
  ]) {
    test(`positions in ${expected} code units, CR LF line ends`, async () => {
      const root = join(fixtures, 'wide');
      const s = await start(root, { encodings });
      assert.equal(s.init.capabilities.positionEncoding, expected);
      const width = await item(s.conn, root, 'wide.c', 1, 4);
      const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item: width });
      assert.deepEqual(calls(out, 'to'), ['sink@wide.c 3:11-3:15', `sink2@wide.c ${sink2}`]);
      // The position of a request counts in the same units.
      const [line, character] = sink2.split('-')[0].split(':').map(Number);
      const [it] = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
        textDocument: { uri: uriOf(join(root, 'wide.c')) }, position: { line, character: character + 1 } });
      assert.equal(it.name, 'sink2');
      assert.equal(await s.stop(), 0);
    });
  }
});

describe('macros', () => {
  test('call hierarchy on a macro: the functions that invoke it, and what it calls', async () => {
    const root = resolve(here, '../e2e/inputs/reader');
    const s = await start(root);
    // On the invocation LOG("start") in main.c: the macro, then what the call binds to.
    const items = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
      textDocument: { uri: uriOf(join(root, 'main.c')) }, position: { line: 10, character: 5 } });
    assert.deepEqual(items.map((i) => `${i.name} ${i.kind} ${i.detail}`),
                     ['LOG 12 macro', 'log_write 12 lib/log.c']);
    assert.deepEqual(items[0].selectionRange, range(3, 8, 3, 11));
    assert.equal(items[0].uri, uriOf(join(root, 'lib/log.h')));
    const inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: items[0] });
    assert.deepEqual(calls(inc, 'from'), ['start@main.c 10:4-10:7']);
    const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item: items[0] });
    assert.deepEqual(calls(out, 'to'), ['log_write@lib/log.c 3:8-3:11']);
    // On the #define of an object-like macro.
    const [defined] = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
      textDocument: { uri: uriOf(join(root, 'lib/log.h')) }, position: { line: 5, character: 9 } });
    assert.equal(`${defined.name} ${defined.kind}`, 'xmalloc 14');
    const users = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: defined });
    assert.deepEqual(calls(users, 'from'), ['start@main.c 12:14-12:21']);
    // workspace/symbol finds the macros too, at their #define.
    const symbols = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'LOG' });
    assert.deepEqual(symbols.map((x) => `${x.name} ${x.kind} ${x.containerName ?? '-'}`),
                     ['LOG 12 macro', 'log_write 12 -']);
    assert.deepEqual(symbols[0].location, { uri: uriOf(join(root, 'lib/log.h')), range: range(3, 8, 3, 11) });
    assert.equal(await s.stop(), 0);
  });
});

describe('live', () => {
  test('indexing reports its progress', async () => {
    const s = await start(calc, { progress: true });
    const kinds = s.progressValues.map((v) => v.kind);
    assert.equal(kinds[0], 'begin');
    assert.equal(kinds.at(-1), 'end');
    assert.ok(kinds.includes('report'));
    assert.equal(s.progressValues.at(-2).percentage, 100);
    assert.equal(await s.stop(), 0);
  });

  test('watched files rescanned when the client says they changed', async () => {
    const root = workspace(calc);
    const s = await start(root, { watch: true });
    assert.deepEqual(s.registrations.map((r) => r.method), ['workspace/didChangeWatchedFiles']);
    writeFileSync(join(root, 'extra.c'), 'int extra(void)\n{\n    return evaluate(0, 0);\n}\n');
    await s.conn.sendNotification(lsp.DidChangeWatchedFilesNotification.type, {
      changes: [{ uri: uriOf(join(root, 'extra.c')), type: lsp.FileChangeType.Created }] });
    const evaluate = await item(s.conn, root, 'eval.c', 4, 4);
    let inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: evaluate });
    assert.deepEqual(calls(inc, 'from'), ['extra@extra.c 2:11-2:19', 'main@main.c 18:12-18:20']);
    rmSync(join(root, 'extra.c'));
    await s.conn.sendNotification(lsp.DidChangeWatchedFilesNotification.type, {
      changes: [{ uri: uriOf(join(root, 'extra.c')), type: lsp.FileChangeType.Deleted }] });
    inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: evaluate });
    assert.deepEqual(calls(inc, 'from'), ['main@main.c 18:12-18:20']);
    assert.equal(await s.stop(), 0);
    rmSync(root, { recursive: true });
  });
});

describe('watching', () => {
  test('without the client watching, the server watches the folders itself', async () => {
    const root = workspace(calc);
    const s = await start(root);
    assert.deepEqual(s.registrations, []);
    const evaluate = await item(s.conn, root, 'eval.c', 4, 4);
    const incoming = async () =>
      calls(await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item: evaluate }), 'from');
    // Polled: the system reports the change a little later.
    const until = async (expected) => {
      for (let i = 0; i < 100; ++i) {
        if (JSON.stringify(await incoming()) === JSON.stringify(expected)) return;
        await new Promise((r) => setTimeout(r, 50));
      }
      assert.deepEqual(await incoming(), expected);
    };
    mkdirSync(join(root, 'sub'));
    writeFileSync(join(root, 'sub', 'extra.c'), 'int extra(void)\n{\n    return evaluate(0, 0);\n}\n');
    await until(['main@main.c 18:12-18:20', 'extra@sub/extra.c 2:11-2:19']);
    // A link to a file outside the workspace is not read.
    const outside = mkdtempSync(join(tmpdir(), 'corvane-outside-'));
    writeFileSync(join(outside, 'secret.c'), 'int secret(void) { evaluate(); }\n');
    symlinkSync(join(outside, 'secret.c'), join(root, 'link.c'));
    rmSync(join(root, 'sub', 'extra.c'));
    await until(['main@main.c 18:12-18:20']);
    const secret = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'secret' });
    assert.deepEqual(secret, []);
    assert.equal(await s.stop(), 0);
    rmSync(root, { recursive: true });
    rmSync(outside, { recursive: true });
  });
});

describe('errors', () => {
  test('an unknown method, bad params and a file outside the workspace', async () => {
    const s = await start(calc);
    await assert.rejects(s.conn.sendRequest('corvane/nothing', {}), { code: lsp.ErrorCodes.MethodNotFound });
    await assert.rejects(s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, { textDocument: {} }),
                         { code: lsp.ErrorCodes.InvalidParams });
    for (const outside of [join(calc, '..', '..', 'README.md'), '/etc/passwd', join(calc, '..')]) {
      await assert.rejects(s.conn.sendRequest(lsp.DocumentSymbolRequest.type, {
        textDocument: { uri: uriOf(outside) } }), { code: lsp.ErrorCodes.InvalidParams }, outside);
    }
    // Written out by hand: a URI library would take the dots away before they are sent.
    for (const uri of [`${uriOf(calc)}/../../README.md`, `${uriOf(calc)}/%2E%2E/%2E%2E/README.md`,
                       'https://example.com/a.c', 'file://elsewhere/etc/passwd']) {
      await assert.rejects(s.conn.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri } }),
                           { code: lsp.ErrorCodes.InvalidParams }, uri);
    }
    // The server goes on.
    const symbols = await s.conn.sendRequest(lsp.DocumentSymbolRequest.type, {
      textDocument: { uri: uriOf(join(calc, 'main.c')) } });
    assert.equal(symbols.length, 2);
    assert.equal(await s.stop(), 0);
  });

  test('a folder that does not exist is told; one past the bounds is read in part and told', async () => {
    const gone = join(tmpdir(), 'corvane-no-such-folder');
    let s = await start(gone);
    assert.match(s.messages.map((m) => m.message).join('\n'), /the workspace folder .*corvane-no-such-folder is not read: No such file/);
    assert.equal(await s.stop(), 0);
    s = await start(calc, { options: { maxFiles: 2 } });
    assert.match(s.messages.map((m) => m.message).join('\n'), /only part of .* is read: it holds more than 2 C files/);
    assert.match(s.logs.map((m) => m.message).join('\n'), /reading 2 files/);
    const symbols = await s.conn.sendRequest(lsp.DocumentSymbolRequest.type, {
      textDocument: { uri: uriOf(join(calc, 'parse.c')) } });
    assert.deepEqual(symbols, []);
    assert.equal(await s.stop(), 0);
  });

  test('malformed frames and JSON get error responses and the server goes on', async () => {
    const c = new RawClient();
    c.send({ jsonrpc: '2.0', id: 1, method: 'textDocument/documentSymbol', params: {} });
    assert.equal((await c.next()).error.code, -32002);  // not initialized
    const cases = [
      ['Content-Length: 5\r\n\r\n{"a":', -32700],
      ['Content-Length: 2\r\n\r\n[]', -32600],
      ['Content-Length: 3\r\n\r\n\xff\xfe1', -32700],
      ['Content-Length: nine\r\n\r\n', -32700],
      ['Content-Type: x\r\n\r\n', -32700],
      ['Content-Length: 30\r\n\r\n{"jsonrpc":"1.0","id":7,"m":1}', -32600],
    ];
    // Nesting deep enough to exhaust a recursive parser's stack.
    const deep = '['.repeat(1000000) + ']'.repeat(1000000);
    cases.push([`Content-Length: ${deep.length}\r\n\r\n${deep}`, -32600]);
    for (const [bytes, code] of cases) {
      c.write(Buffer.from(bytes, 'latin1'));
      const answer = await c.next();
      assert.equal(answer.error.code, code, JSON.stringify(bytes));
    }
    c.send({ jsonrpc: '2.0', id: 2, method: 'initialize',
             params: { processId: null, rootUri: uriOf(calc), capabilities: {} } });
    assert.equal((await c.next((m) => m.id === 2)).result.capabilities.callHierarchyProvider, true);
    c.send({ jsonrpc: '2.0', id: 3, method: 'initialize', params: { capabilities: {} } });
    assert.equal((await c.next((m) => m.id === 3)).error.code, -32600);
    // Exit without shutdown: status 1.
    c.send({ jsonrpc: '2.0', method: 'exit' });
    const [code] = await c.exited;
    assert.equal(code, 1);
  });

  test('after a broken header the next well-formed one is read', async () => {
    const c = new RawClient();
    c.send({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { rootUri: uriOf(calc), capabilities: {} } });
    await c.next((m) => m.id === 1);
    const body = (id) => JSON.stringify({ jsonrpc: '2.0', id, method: 'workspace/symbol', params: { query: 'main' } });
    // Each broken header is refused with one error, its message is passed over, and the
    // request that follows it at once is answered.
    const broken = {
      'LF-only line ends': (b) => `Content-Length: ${b.length}\n\n${b}`,
      'no Content-Length': (b) => `Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n${b}`,
      'two Content-Length fields': (b) => `Content-Length: ${b.length}\r\nContent-Length: ${b.length}\r\n\r\n${b}`,
    };
    let id = 10;
    for (const [why, make] of Object.entries(broken)) {
      const lost = id++;
      const next = id++;
      const good = body(next);
      c.write(Buffer.from(make(body(lost)) + `Content-Length: ${good.length}\r\n\r\n${good}`));
      const refused = await c.next((m) => m.id === null);
      assert.equal(refused.error.code, -32700, why);
      const answer = await c.next((m) => m.id === next);
      assert.ok(Array.isArray(answer.result), why);
      assert.equal(c.messages.some((m) => m.id === lost), false, why);
    }
    c.send({ jsonrpc: '2.0', id: 2, method: 'shutdown' });
    await c.next((m) => m.id === 2);
    c.send({ jsonrpc: '2.0', method: 'exit' });
    assert.equal((await c.exited)[0], 0);
    assert.deepEqual(c.messages, []);
  });

  test('a request cancelled before it is answered is answered RequestCancelled', async () => {
    const root = workspace(calc);
    const s = await start(root);
    try {
      // A large document keeps the server busy while the request and its cancellation come.
      const text = Array.from({ length: 100000 }, (_, i) => `int f${i}(void) { g${i}(); }\n`).join('');
      s.conn.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
        textDocument: { uri: uriOf(join(root, 'big.c')), languageId: 'c', version: 1, text } });
      const source = new lsp.CancellationTokenSource();
      source.cancel();
      const cancelled = s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'main' }, source.token);
      await assert.rejects(cancelled, { code: lsp.LSPErrorCodes.RequestCancelled });
      // The next one is answered, and a cancellation of a request answered already is
      // passed over.
      const later = new lsp.CancellationTokenSource();
      const symbols = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'main' }, later.token);
      assert.deepEqual(symbols.map((x) => x.name), ['main']);
      later.cancel();
      const again = await s.conn.sendRequest(lsp.WorkspaceSymbolRequest.type, { query: 'f99999' });
      assert.deepEqual(again.map((x) => x.name), ['f99999']);
      assert.equal(await s.stop(), 0);
    } finally {
      rmSync(root, { recursive: true });
    }
  });

  test('after shutdown requests are refused', async () => {
    const c = new RawClient();
    c.send({ jsonrpc: '2.0', id: 1, method: 'initialize', params: { rootUri: uriOf(calc), capabilities: {} } });
    await c.next((m) => m.id === 1);
    c.send({ jsonrpc: '2.0', id: 2, method: 'shutdown' });
    assert.equal((await c.next((m) => m.id === 2)).result, null);
    c.send({ jsonrpc: '2.0', id: 3, method: 'workspace/symbol', params: { query: '' } });
    assert.equal((await c.next((m) => m.id === 3)).error.code, -32600);
    c.send({ jsonrpc: '2.0', method: 'exit' });
    assert.equal((await c.exited)[0], 0);
  });

  test('--lsp stands alone on the command line', () => {
    const run = spawnSync(server, ['--lsp', 'examples/calc'], { encoding: 'utf8' });
    assert.equal(run.status, 2);
    assert.match(run.stderr, /--lsp takes no other arguments/);
    assert.equal(run.stdout, '');
  });

  test('a client that dies ends the server', async () => {
    // A client of its own starts the server and is killed; the server sees its input end.
    const script = `const c = require('node:child_process').spawn(process.argv[1], ['--lsp'],
      { stdio: ['pipe', 'pipe', 'ignore'] }); console.log(c.pid); setInterval(() => {}, 1000);`;
    const client = spawn(process.execPath, ['-e', script, server], { stdio: ['ignore', 'pipe', 'inherit'] });
    const pid = Number(await new Promise((resolve) => client.stdout.once('data', (d) => resolve(String(d)))));
    client.kill('SIGKILL');
    const alive = () => { try { process.kill(pid, 0); return true; } catch { return false; } };
    for (let i = 0; i < 100 && alive(); ++i) await new Promise((r) => setTimeout(r, 50));
    assert.equal(alive(), false);
  });
});
