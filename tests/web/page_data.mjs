// The data the page writer embeds in a page, for the unit tests of the page's modules: the
// page of a graph given as JSON is made with the test tool of tests/browser
// ($CORVANE_MAKE_PAGE) in a temporary directory, and its graph's data read back.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Graph } from '../../web/graph.js';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), '..', 'browser', 'fixtures');

// Returns the page's data of fixture `name` (tests/browser/fixtures/<name>.json).
export function pageData(name) {
  const tool = process.env.CORVANE_MAKE_PAGE;
  if (!tool) throw new Error('CORVANE_MAKE_PAGE is not set');
  const dir = mkdtempSync(join(tmpdir(), 'corvane-web-'));
  try {
    const html = join(dir, 'page.html');
    execFileSync(tool, [join(fixtures, `${name}.json`), html], { stdio: 'inherit' });
    const page = readFileSync(html, 'utf8');
    const m = /<script type="application\/json" id="graph-data">(.*?)<\/script>/s.exec(page);
    return JSON.parse(m[1]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Returns the graph of fixture `name`, as the page reads it.
export const graphOf = (name) => new Graph(pageData(name));

// Returns the node named `name` in `graph`, failing when there is none.
export function node(graph, name) {
  const n = graph.find(name);
  if (n < 0) throw new Error(`no node ${name}`);
  return n;
}
