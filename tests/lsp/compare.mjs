// The server's call hierarchy against the batch run's JSON: the callers and callees of every
// function, site for site, as both give them. Used by the differential test and by
// bench/lsp_compare.mjs on real trees.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import * as lsp from 'vscode-languageserver-protocol/node';
import { server, uriOf } from './client.mjs';

// Returns the batch run's JSON of the tree at `root` (a real path), with call columns.
export function batch(root, args = []) {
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
export function expected(json) {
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
export async function answered(s, json) {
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
    // Definitions that one macro invocation makes share its place: each is an item there.
    const items = await s.conn.sendRequest(lsp.CallHierarchyPrepareRequest.type, {
      textDocument: { uri }, position: symbol.selectionRange.start });
    const item = items.find((i) => i.name === symbol.name);
    assert.equal(idOf(item), id, `${symbol.name} in ${uri}`);
    const inc = await s.conn.sendRequest(lsp.CallHierarchyIncomingCallsRequest.type, { item });
    const out = await s.conn.sendRequest(lsp.CallHierarchyOutgoingCallsRequest.type, { item });
    incoming[id] = inc.map((c) => `${idOf(c.from)} ${c.fromRanges.map(siteOf).sort(bySite).join(' ')}`).sort();
    outgoing[id] = out.map((c) => `${idOf(c.to)} ${c.fromRanges.map(siteOf).sort(bySite).join(' ')}`).sort();
  }
  return { incoming, outgoing };
}

// Returns the batch run's JSON of `root` and the functions whose incoming or outgoing calls
// the server running on it answers otherwise, each with both answers.
export async function compare(s, root, args = []) {
  const json = batch(root, args);
  const want = expected(json);
  const got = await answered(s, json);
  const differing = [];
  for (const f of json.functions) {
    const what = `${f.name} (${json.files[f.file].path}:${f.line})`;
    for (const side of ['incoming', 'outgoing']) {
      if (JSON.stringify(got[side][f.id]) !== JSON.stringify(want[side][f.id])) {
        differing.push({ what: `${side} calls of ${what}`, got: got[side][f.id], want: want[side][f.id] });
      }
    }
  }
  return { json, differing };
}

// Checks that the server running on `root` answers what a fresh batch run on it gives.
export async function same(s, root, args = []) {
  const { json, differing } = await compare(s, root, args);
  assert.ok(json.functions.length > 0);
  for (const d of differing) assert.deepEqual(d.got, d.want, d.what);
  return json;
}

