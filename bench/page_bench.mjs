// The call graph page in headless chromium: time to the first paint ("Loading…") and to
// ready, the JS heap, search response, the time to open a tree node and the arrow keys with
// 25,000 rows open, the overview by each grouping, on a real page or on a generated graph of a given size; and, given the
// program and a list of sources, the time and memory of writing the page side by side with
// the JSON.
//
//   node bench/page_bench.mjs --page PAGE.html [--runs N]
//   node bench/page_bench.mjs --functions 40000 --calls 250000 [--runs N] [--keep DIR]
//   node bench/page_bench.mjs --write corvane-graph --files-from LIST [--cwd DIR] [--runs N]
//
// A generated graph is written as JSON (the schema of doc/corvane-graph-json.md) and made
// into a page with $CORVANE_MAKE_PAGE (build/default/tests/browser/corvane_make_page by
// default) or, when $CORVANE_GRAPH is set, not at all: give --page a page it made.
// Needs `npm ci` in tests/browser (playwright-core) and Debian's chromium.
import { execFileSync, spawnSync } from 'node:child_process';
import { createWriteStream, existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { launch } from '../tests/browser/browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { values: opt } = parseArgs({
  options: {
    page: { type: 'string' },
    functions: { type: 'string', default: '40000' },
    calls: { type: 'string', default: '250000' },
    runs: { type: 'string', default: '3' },
    keep: { type: 'string' },
    seed: { type: 'string', default: '1' },
    write: { type: 'string' },
    'files-from': { type: 'string' },
    cwd: { type: 'string' },
  },
});

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

// Writing: the program's JSON and its page of the same sources, one after the other, each
// under GNU time (wall seconds, peak resident memory), the medians of the runs.
if (opt.write) {
  const runs = Number(opt.runs);
  const out = mkdtempSync(join(tmpdir(), 'page-bench-write-'));
  const result = {};
  for (const format of ['json', 'html']) {
    const wall = [];
    const peak = [];
    for (let r = 0; r < runs; r++) {
      const run = spawnSync(
        '/usr/bin/time',
        ['-f', '%e %M', opt.write, '--format', format, '-o', join(out, `graph.${format}`),
          '--files-from', resolve(opt['files-from'])],
        { cwd: opt.cwd ?? process.cwd(), encoding: 'utf8', maxBuffer: 1 << 30 },
      );
      const last = run.stderr.trim().split('\n').pop().split(' ');
      wall.push(Number(last[0]));
      peak.push(Number(last[1]) / 1024);
    }
    const size = statSync(join(out, `graph.${format}`)).size / 1048576;
    result[format] = { wall: median(wall), peak: median(peak), size };
    console.log(
      `${format}: ${median(wall).toFixed(2)} s, peak ${median(peak).toFixed(0)} MB, ` +
        `${size.toFixed(1)} MiB (runs: ${wall.join(', ')} s)`,
    );
  }
  console.log(
    `page / JSON: time ${(result.html.wall / result.json.wall).toFixed(2)}, ` +
      `memory ${(result.html.peak / result.json.peak).toFixed(2)}`,
  );
  rmSync(out, { recursive: true, force: true });
  process.exit(0);
}

// A small fixed pseudo-random sequence, so that every run measures the same graph.
function random(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 4294967296;
  };
}

// Writes a graph of `nFunctions` functions and about `nCalls` distinct caller-callee pairs
// to `path`, shaped like a kernel: names of a few words, a few hundred functions called from
// everywhere, a tenth of the calls to names no input defines.
async function generate(path, nFunctions, nCalls, seed) {
  const rand = random(seed);
  const words = (
    'alloc buf cache clear copy dev dir entry file flush free get handle inode init ' +
    'io irq journal lock map mount node page put queue read ref release sched set sync task ' +
    'timer update wait work write'
  ).split(' ');
  const word = () => words[Math.floor(rand() * words.length)];
  const nFiles = Math.ceil(nFunctions / 20);
  const nUndefined = Math.ceil(nFunctions / 8);
  const names = [];
  for (let i = 0; i < nFunctions; i++)
    names.push(`${word()}_${word()}_${word()}${i % 7 === 0 ? '' : i}`);
  const undefinedNames = [];
  for (let i = 0; i < nUndefined; i++) undefinedNames.push(`ext_${word()}_${i}`);
  // Callees drawn with a heavy head: a few functions are called by very many.
  const pick = (n) => Math.floor(n * rand() ** 3);
  const calls = new Array(nFunctions);
  const callers = Array.from({ length: nFunctions }, () => []);
  const undefCallers = Array.from({ length: nUndefined }, () => []);
  const perFunction = nCalls / nFunctions;
  let total = 0;
  for (let f = 0; f < nFunctions; f++) {
    const k = Math.max(0, Math.round(perFunction * 2 * rand()));
    const seen = new Set();
    const list = [];
    let line = 10 + (f % 20) * 40;
    for (let j = 0; j < k; j++) {
      const undef = rand() < 0.1;
      const target = undef ? pick(nUndefined) : pick(nFunctions);
      const key = undef ? -1 - target : target;
      if (seen.has(key)) continue;
      seen.add(key);
      const lines = [];
      for (let r = 1 + Math.floor(rand() * 2); r > 0; r--)
        lines.push((line += 1 + Math.floor(rand() * 3)));
      list.push(
        undef
          ? { name: undefinedNames[target], to: null, undefined: target, lines }
          : { name: names[target], to: target, lines },
      );
      (undef ? undefCallers[target] : callers[target]).push(f);
      total++;
    }
    calls[f] = list;
  }
  const usedUndefined = undefCallers.filter((c) => c.length > 0).length;
  const out = createWriteStream(path);
  const write = (s) => (out.write(s) ? null : new Promise((r) => out.once('drain', r)));
  await write('{\n  "schema": "corvane-graph",\n  "version": 1,\n  "generator": "page_bench",\n');
  await write('  "options": {"line_comments": true, "encoding": "bytes"},\n  "files": [\n');
  for (let i = 0; i < nFiles; i++) {
    await write(
      `    {"path": "fs/part${i % 97}/file${i}.c", "status": "scanned", "lines": 900}${i + 1 < nFiles ? ',' : ''}\n`,
    );
  }
  await write('  ],\n  "functions": [\n');
  for (let f = 0; f < nFunctions; f++) {
    const fn = {
      id: f,
      name: names[f],
      file: Math.floor(f / 20),
      line: 10 + (f % 20) * 40,
      calls: calls[f],
      callers: callers[f],
    };
    await write(`    ${JSON.stringify(fn)}${f + 1 < nFunctions ? ',' : ''}\n`);
  }
  await write('  ],\n  "undefined": [\n');
  for (let u = 0; u < nUndefined; u++) {
    await write(
      `    ${JSON.stringify({ id: u, name: undefinedNames[u], callers: undefCallers[u] })}${u + 1 < nUndefined ? ',' : ''}\n`,
    );
  }
  const roots = [];
  for (let f = 0; f < nFunctions; f++) if (callers[f].every((c) => c === f)) roots.push(f);
  await write(`  ],\n  "roots": ${JSON.stringify(roots)},\n  "duplicates": [],\n`);
  await write(
    `  "summary": {"files": ${nFiles}, "skipped": 0, "functions": ${nFunctions}, "calls": ${total}, "undefined": ${usedUndefined}}\n}\n`,
  );
  await new Promise((r) => out.end(r));
  return { functions: nFunctions, calls: total };
}


let pagePath = opt.page;
let scratch = null;
let shape = null;
if (!pagePath) {
  scratch = opt.keep ?? mkdtempSync(join(tmpdir(), 'page-bench-'));
  const json = join(scratch, 'graph.json');
  pagePath = join(scratch, 'graph.html');
  shape = await generate(json, Number(opt.functions), Number(opt.calls), Number(opt.seed));
  const tool =
    process.env.CORVANE_MAKE_PAGE ?? join(root, 'build/default/tests/browser/corvane_make_page');
  if (!existsSync(tool)) throw new Error(`no ${tool}: build the default preset first`);
  execFileSync(tool, [json, pagePath]);
}

const browser = await launch();
try {
  const url = pathToFileURL(resolve(pagePath)).href;
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const ready = [];
  const paint = [];
  const heap = [];
  const steps = []; // [data arrived and parsed, graph indexed] of each run, from navigation
  for (let r = 0; r < Number(opt.runs); r++) {
    await page.goto('about:blank');
    await page.goto(url, { timeout: 600000 });
    await page.waitForSelector('body[data-ready="true"]', { timeout: 600000 });
    const marks = await page.evaluate(() =>
      ['corvane-parsed', 'corvane-indexed', 'corvane-ready'].map(
        (name) => performance.getEntriesByName(name)[0].startTime,
      ),
    );
    ready.push(marks[2]);
    steps.push(marks);
    paint.push(
      await page.evaluate(
        () => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN,
      ),
    );
    const client = await context.newCDPSession(page);
    await client.send('HeapProfiler.collectGarbage');
    const { usedSize } = await client.send('Runtime.getHeapUsage');
    heap.push(usedSize / 1048576);
    await client.detach();
  }
  const count = await page.evaluate(() => {
    const g = JSON.parse(document.getElementById('graph-data').textContent);
    return { functions: g.summary.functions, calls: g.summary.calls };
  });

  // Search: the time from a keystroke's input event to the result list laid out, query by
  // query as a user types them.
  const queries = [
    'i',
    'in',
    'ino',
    'inod',
    'inode',
    'inode_',
    'e',
    'er',
    'wr',
    'write_page',
    'zzzz',
  ];
  const search = [];
  for (let r = 0; r < Number(opt.runs); r++) {
    for (const q of queries) {
      search.push(
        await page.evaluate((text) => {
          const input = document.getElementById('search');
          const t0 = performance.now();
          input.value = text;
          input.dispatchEvent(new Event('input'));
          void document.getElementById('results').offsetHeight; // force the layout
          return performance.now() - t0;
        }, q),
      );
    }
  }

  // Open: select the functions with the most callees and the most callers, then time opening
  // each child item of their trees (laying out its children, up to a batch of 200).
  const open = await page.evaluate(async () => {
    const g = JSON.parse(document.getElementById('graph-data').textContent);
    // The data's columns (see web/decode.js): base64 digits of five bits, lowest first.
    const column = (text) => {
      const a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
      const out = [];
      let v = 0;
      let shift = 0;
      for (const c of text) {
        const d = a.indexOf(c);
        v |= (d & 31) << shift;
        if (d < 32) {
          out.push(v);
          v = 0;
          shift = 0;
        } else shift += 5;
      }
      return out;
    };
    g.to = column(g.to);
    g.nCalls = column(g.nCalls);
    const perFile = column(g.fileFunctions);
    g.fnFile = perFile.flatMap((k, i) => Array(k).fill(i));
    // The embedded data leaves the callers out: count them from the calls.
    const F = g.summary.functions;
    const callerCount = new Array(F).fill(0);
    for (const to of g.to) if (to < F) callerCount[to]++;
    let most = 0;
    let mostCalled = 0;
    for (let i = 0; i < F; i++) {
      if (g.nCalls[i] > g.nCalls[most]) most = i;
      if (callerCount[i] > callerCount[mostCalled]) mostCalled = i;
    }
    const hashOf = (n) => {
      const shared = g.duplicates.some((ids) => ids.includes(n));
      return `#${encodeURIComponent(g.names[n])}${shared ? `@${encodeURIComponent(g.paths[g.fnFile[n]])}` : ''}`;
    };
    const times = [];
    for (const [n, tree] of [
      [most, 'callees'],
      [mostCalled, 'callers'],
      [mostCalled, 'callees'],
    ]) {
      location.hash = hashOf(n);
      await new Promise((r) => setTimeout(r, 50));
      const items = [
        ...document.querySelectorAll(`#${tree} > li > ul > .batch > li[aria-expanded="false"]`),
      ].slice(0, 30);
      for (const li of items) {
        const t0 = performance.now();
        li.querySelector('.twisty').click();
        void document.getElementById(tree).offsetHeight;
        times.push(performance.now() - t0);
      }
    }
    // The biggest single step: the callers of the most called function, laid out afresh.
    location.hash = '#';
    await new Promise((r) => setTimeout(r, 50));
    const t0 = performance.now();
    location.hash = hashOf(mostCalled);
    await new Promise((r) => requestAnimationFrame(() => r()));
    const select = performance.now() - t0;

    // The arrow keys with 25,000 rows open: the callers of the most called function shown
    // in full (and, while short of 25,000, the callers of the callers), then Down and Up
    // through the tree, each key timed from its event to its handler's end.
    const tree = document.getElementById('callers');
    const rows = () => tree.querySelectorAll('[role=treeitem]').length;
    const showAll = () => {
      for (let more = tree.querySelector('.more'); more; more = tree.querySelector('.more'))
        more.click();
    };
    showAll();
    for (const li of tree.querySelectorAll(':scope > li > ul > .batch > li[aria-expanded="false"]')) {
      if (rows() >= 25000) break;
      li.querySelector('.twisty').click();
    }
    showAll();
    const open = rows();
    // Each key as a person presses them: after the frame that showed the last one. Timed
    // are its handler (from the event to the focus moved) and the whole way to the end of
    // the next frame's work (style, layout, the scroll to the focused row, paint).
    const keys = [];
    const frames = [];
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    tree.querySelector('[role=treeitem]').focus();
    await frame();
    await frame();
    const sequence = [...Array(300).fill('ArrowDown'), 'End', ...Array(300).fill('ArrowUp'), 'Home'];
    for (const key of sequence) {
      const t = performance.now();
      document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
      keys.push(performance.now() - t);
      await frame();
      frames.push(performance.now() - t);
    }
    const slowest = keys
      .map((t, i) => `${sequence[i]} ${t.toFixed(1)} ms`)
      .filter((_, i) => keys[i] >= 5);
    return { times, select, callers: callerCount[mostCalled], open, keys, frames, slowest };
  });

  // The overview: each grouping opened, from the address changed to the next frame: the
  // first time (the groups counted) and again (laid out only).
  const overview = await page.evaluate(async () => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const out = [];
    for (const grouping of ['dir:1', 'dir:2', 'dir', 'file']) {
      const times = [];
      for (let i = 0; i < 2; i++) {
        location.hash = '#no-such-name-here';
        await frame();
        const t0 = performance.now();
        location.hash = `#@@${grouping}`;
        await frame();
        times.push(performance.now() - t0);
      }
      out.push({ grouping, times, note: document.getElementById('ov-note').textContent });
    }
    return out;
  });

  const bytes = statSync(pagePath).size;
  console.log(`page: ${pagePath}${shape ? ' (generated)' : ''}`);
  console.log(`graph: ${count.functions} functions, ${count.calls} calls`);
  console.log(
    `size: ${(bytes / 1048576).toFixed(1)} MiB, ${(bytes / count.functions).toFixed(0)} bytes per function`,
  );
  console.log(`first paint: median ${fmt(median(paint))} (runs: ${paint.map(fmt).join(', ')})`);
  console.log(`ready: median ${fmt(median(ready))} (runs: ${ready.map(fmt).join(', ')})`);
  console.log(`JS heap after ready: median ${median(heap).toFixed(1)} MiB`);
  console.log(
    `  of which: data read and parsed ${fmt(median(steps.map((m) => m[0])))}, ` +
      `indexed ${fmt(median(steps.map((m) => m[1] - m[0])))}, ` +
      `first view ${fmt(median(steps.map((m) => m[2] - m[1])))} (medians)`,
  );
  console.log(
    `search: median ${fmt(median(search))}, worst ${fmt(Math.max(...search))} (${search.length} queries)`,
  );
  console.log(
    `open a node: median ${fmt(median(open.times))}, worst ${fmt(Math.max(...open.times))} (${open.times.length} nodes)`,
  );
  console.log(`select the most called function (${open.callers} callers): ${fmt(open.select)}`);
  console.log(
    `arrow keys with ${open.open} rows open: median ${fmt(median(open.keys))}, worst ${fmt(Math.max(...open.keys))} (${open.keys.length} keys); ` +
      `to the frame that shows the key: median ${fmt(median(open.frames))}, worst ${fmt(Math.max(...open.frames))}`,
  );
  console.log(`  keys of 5 ms or more: ${open.slowest.join(', ') || 'none'}`);
  for (const o of overview) {
    const [groups, pairs] = o.note.match(/\d[\d,]*/g) ?? ['?', '?'];
    console.log(
      `overview by ${o.grouping}: ${fmt(o.times[0])}, again ${fmt(o.times[1])} (${groups} groups, ${pairs} pairs)`,
    );
  }
  await context.close();
} finally {
  await browser.close();
  if (scratch && !opt.keep) rmSync(scratch, { recursive: true, force: true });
}
