// Compares corvane-graph --lsp with the command line on a real tree: for every function of
// the tree, the server's incoming and outgoing calls against the batch JSON's callers and
// calls, site for site. Prints the counts and a sample of what differs; exits 1 when any does.
// Usage: CORVANE_GRAPH=build/default/corvane-graph node bench/lsp_compare.mjs DIR [OPTION...]
// (needs `npm ci` in tests/lsp, whose client library it uses).
import { realpathSync } from 'node:fs';
import { start } from '../tests/lsp/client.mjs';
import { compare } from '../tests/lsp/compare.mjs';

const [dir, ...args] = process.argv.slice(2);
if (!dir || !process.env.CORVANE_GRAPH) {
  console.error('usage: CORVANE_GRAPH=PATH node bench/lsp_compare.mjs DIR [OPTION...]');
  process.exit(2);
}
const root = realpathSync(dir);
const began = Date.now();
const s = await start(root, { args });
const { json, differing } = await compare(s, root, args);
await s.stop();
const sites = () => json.functions.reduce((n, f) => n + f.calls.filter((c) => c.to !== null && c.to !== undefined)
  .reduce((m, c) => m + c.lines.length, 0), 0);
console.log(`${root}: ${json.files.length} files, ${json.functions.length} functions, ` +
            `${sites()} call sites bound; ${json.functions.length * 2 - differing.length} of ` +
            `${json.functions.length * 2} answers (incoming and outgoing) the same as the ` +
            `command line's, ${differing.length} differ (${((Date.now() - began) / 1000).toFixed(1)} s)`);
for (const d of differing.slice(0, 10)) {
  console.log(`  ${d.what}\n    server:       ${JSON.stringify(d.got)}\n    command line: ${JSON.stringify(d.want)}`);
}
process.exit(differing.length === 0 ? 0 : 1);
